"""The real binary through the accessibility bus, as a screen reader or switch access meets it:
the tree in the ready state, one turn by accessible actions alone and one by keyboard following
the AT-SPI focus, each ending in the result the pick and the ball call for, told by a
notification and a renamed score; the cheat box and its error box; Konec."""

import re

import atspi_session
import driver
import test_turn
from atspi_session import Desktop, Role
from driver import form1

BUTTONS = tuple(form1.spoken_name(name) or form1.caption(name)
                for name in ("Command1", "Command2", "Command3", "Command4", "Command5",
                             "Command6"))
START, STOP, KONEC, EVALUATE, CHEAT, HELP = BUTTONS
READY_ENABLED = {form1.spoken_name(name) or form1.caption(name)
                 for name in form1.READY["enabled"]}
OPTIONS = tuple(form1.spoken_name("Option1", column) for column in range(form1.COLUMNS))
BALLS = tuple(form1.spoken_name("Shape2", column) for column in range(form1.COLUMNS))
RESULTS = {form1.result_text(True): 1, form1.result_text(False): -1}
PROMPT = form1.TEXTS["cheatPromptBefore"]
CODES = form1.TEXTS["codes"]
SHOWS_TEXT_BOXES = CODES["showBoxes"]
WRONG_CODE = "5O9"
# The text box the code 381 shows holds the game's picked column, from 0; hidden or not, a
# client reads it, and so knows the game took a pick.
PICKED_BOX = form1.spoken_name("Text1")
OK_BUTTON, CANCEL_BUTTON = "OK", "Zrušit"  # Qt's own words in Czech
CHEAT_TITLE, ERROR_TITLE = form1.TEXTS["cheatTitle"], form1.TEXTS["errorTitle"]


def score_text(score):
    return form1.result_description(score)


def score_of_label(name):
    """The score a score label's name shows: "3" or "Body: 3"."""
    match = re.fullmatch(r"(?:%s )?(-?\d+|%s)" % (re.escape(form1.TEXTS["scoreCaption"]),
                                                  re.escape(form1.TEXTS["max"])), name)
    return match.group(1) if match else None


def usable(node):
    return node.enabled and node.sensitive


def check_ready(desk):
    nodes = desk.tree()
    print("The accessible tree in the ready state:")
    print(atspi_session.render(nodes))

    windows = [node for node in nodes if node.depth == 1]
    driver.check([(node.role, node.name) for node in windows] == [(Role.FRAME, "Kuzmerka")],
                 "the application's top-levels are %s, not one frame 'Kuzmerka'"
                 % [str(node) for node in windows])
    for name in BUTTONS:
        hits = [node for node in nodes if node.role == Role.PUSH_BUTTON and node.name == name]
        driver.check(len(hits) == 1, "%d push buttons named %r" % (len(hits), name))
        driver.check(usable(hits[0]) == (name in READY_ENABLED),
                     "push button %r is %s in the ready state" % (
                         name, "enabled" if usable(hits[0]) else "disabled"))
        driver.check(hits[0].enabled == hits[0].sensitive,
                     "push button %r: enabled %s but sensitive %s" % (
                         name, hits[0].enabled, hits[0].sensitive))
    for name in OPTIONS:
        hits = [node for node in nodes if node.role == Role.RADIO_BUTTON and node.name == name]
        driver.check(len(hits) == 1, "%d radio buttons named %r" % (len(hits), name))
        driver.check(hits[0].description, "radio button %r has no description" % name)
        driver.check(not hits[0].enabled and not hits[0].sensitive,
                     "radio button %r is enabled in the ready state" % name)
    focused = [node for node in nodes if node.focused]
    driver.check([(node.role, node.name) for node in focused] == [(Role.PUSH_BUTTON, START)],
                 "in the ready state the focus is on %s, not on Start"
                 % ([str(node) for node in focused] or "nothing"))
    showing = [str(node) for node in nodes if node.name in RESULTS and node.showing]
    driver.check(not showing, "a result shows in the ready state: %s" % showing)
    scores = [node for node in nodes if node.role == Role.LABEL and score_of_label(node.name)]
    driver.check([score_of_label(node.name) for node in scores] == [form1.READY["Label1"]],
                 "the labels showing a score are %s, not one showing 0"
                 % [str(node) for node in scores])


def button(desk, name):
    return desk.find("push button %r" % name, role=Role.PUSH_BUTTON, name=name)


def wait_options(desk):
    for name in OPTIONS:
        desk.wait_usable(Role.RADIO_BUTTON, name)


def box(desk, name):
    return desk.find("the text box %r" % name, role=Role.TEXT, depth=2, name=name).text()


def wait_picked(desk, option):
    column = str(OPTIONS.index(option))
    atspi_session.wait_until(lambda: box(desk, PICKED_BOX) == column,
                             "the game taking the pick of %r (its box reading %s)"
                             % (option, column))


def balls_showing(desk):
    """The columns, from 0, whose ball shows, as the balls' showing states tell a client."""
    return [BALLS.index(node.name) for node in desk.tree()
            if node.name in BALLS and node.showing]


def check_ball_hidden(desk):
    atspi_session.wait_until(lambda: not balls_showing(desk), "Stop hiding the ball")


def highlighted_columns(image):
    """The columns whose ball the drawn window shows in the evaluated ball's light red."""
    return [column for column in range(len(BALLS))
            if test_turn.count(image, test_turn.ball(column), test_turn.light_red) >= 10]


def revealed_ball(desk):
    """The column, from 0, of the ball Vyhodnoť shows: the one ball whose state is showing,
    and the one drawn light red in the window."""
    showing = balls_showing(desk)
    driver.check(len(showing) == 1, "after Vyhodnoť the balls showing are in columns %s"
                 % showing)
    drawn = atspi_session.wait_until(lambda: highlighted_columns(desk.session.grab()),
                                     "the window drawing the evaluated ball")
    driver.check(drawn == showing, "the window draws the evaluated ball in columns %s, but "
                 "the ball showing to a client is in column %d" % (drawn, showing[0]))
    return showing[0]


def check_outcome(desk, mark, score, picked):
    """After Vyhodnoť with the option of column picked (from 0): the result the pick and the
    revealed ball call for shows as a notification with the new score, the score label's
    name follows, and the focus comes back to Start. Returns the new score."""
    events = desk.events
    shown = events.wait(mark, lambda event: event.type == "object:state-changed:showing"
                        and event.detail1 == 1 and event.role == Role.NOTIFICATION
                        and event.name in RESULTS,
                        "a notification 'SPRÁVNĚ' or 'ŠPATNĚ' showing after Vyhodnoť")
    ball = revealed_ball(desk)
    result = form1.result_text(ball == picked)
    driver.check(shown.name == result, "the game showed %r for a pick of column %d with the "
                 "ball shown in column %d" % (shown.name, picked, ball))
    new_score = score + RESULTS[shown.name]
    driver.check(shown.description == score_text(new_score),
                 "the notification %r came with the description %r, after a score of %d "
                 "it should be %r" % (shown.name, shown.description, score,
                                      score_text(new_score)))
    renamed = events.wait(mark, lambda event:
                          event.type == "object:property-change:accessible-name"
                          and event.role == Role.LABEL and score_of_label(event.name) is not None,
                          "the score label's name changing after Vyhodnoť")
    driver.check(score_of_label(renamed.name) == str(new_score),
                 "the score label is now named %r after %r from a score of %d"
                 % (renamed.name, shown.name, score))

    nodes = desk.tree()
    results = [node for node in nodes if node.name in RESULTS and node.showing]
    driver.check([(node.role, node.name, node.description) for node in results]
                 == [(Role.NOTIFICATION, shown.name, score_text(new_score))],
                 "after Vyhodnoť the results showing are %s" % [
                     "%s (%r)" % (node, node.description) for node in results])
    scores = [score_of_label(node.name) for node in nodes
              if node.role == Role.LABEL and score_of_label(node.name)]
    driver.check(scores == [str(new_score)],
                 "after Vyhodnoť the score labels show %s, not %d" % (scores, new_score))

    desk.wait_usable(Role.PUSH_BUTTON, START)
    events.wait(mark, lambda event: event.type == "object:state-changed:focused"
                and event.detail1 == 1 and event.name == START,
                "the focus moving to Start after Vyhodnoť")
    desk.find("the focused state on Start after Vyhodnoť", role=Role.PUSH_BUTTON, name=START,
              focused=True)
    return new_score, shown.name


def turn_by_actions(desk, score, first=OPTIONS[3], pick=OPTIONS[5]):
    button(desk, START).do("Press")
    desk.wait_usable(Role.PUSH_BUTTON, STOP)
    button(desk, STOP).do("Press")
    wait_options(desk)
    check_ball_hidden(desk)
    desk.wait_usable(Role.PUSH_BUTTON, START, usable=False)
    desk.wait_usable(Role.PUSH_BUTTON, EVALUATE, usable=False)

    for name in OPTIONS:
        actions = desk.find("radio button %r" % name, role=Role.RADIO_BUTTON,
                            name=name).actions()
        driver.check("Toggle" in actions, "radio button %r offers %s, no Toggle"
                     % (name, actions))
    # A second pick moves the first: each selection reaches the game.
    for option in (first, pick):
        desk.find("radio button %r" % option, role=Role.RADIO_BUTTON, name=option).do("Toggle")
        desk.find("radio button %r checked by its Toggle action" % option,
                  role=Role.RADIO_BUTTON, name=option, checked=True)
        wait_picked(desk, option)
    driver.check(not desk.find("radio button %r" % first, role=Role.RADIO_BUTTON,
                               name=first).checked,
                 "radio button %r stays checked after %r was picked" % (first, pick))
    evaluate = desk.wait_usable(Role.PUSH_BUTTON, EVALUATE)

    mark = desk.events.mark()
    evaluate.do("Press")
    return check_outcome(desk, mark, score, OPTIONS.index(pick))


def space_on(desk, name):
    desk.tab_to(lambda node: node.name == name, name)
    desk.key("space")


def turn_by_keyboard(desk, score):
    # A desktop's window manager gives the window the focus; a bare server does not.
    desk.session.xdotool("windowfocus", "--sync", str(desk.session.window))
    space_on(desk, START)
    desk.wait_usable(Role.PUSH_BUTTON, STOP)
    space_on(desk, STOP)
    wait_options(desk)
    check_ball_hidden(desk)

    option = desk.tab_to(lambda node: node.role == Role.RADIO_BUTTON and node.name in OPTIONS,
                         "an option")
    desk.key("space")
    desk.find("radio button %r checked by Space" % option.name, role=Role.RADIO_BUTTON,
              name=option.name, checked=True)
    wait_picked(desk, option.name)
    desk.wait_usable(Role.PUSH_BUTTON, EVALUATE)

    desk.tab_to(lambda node: node.name == EVALUATE, EVALUATE)
    mark = desk.events.mark()
    desk.key("space")
    return check_outcome(desk, mark, score, OPTIONS.index(option.name))


def top_level(desk, title, role):
    return desk.find("a %s titled %r" % (atspi_session.role_name(role), title), depth=1,
                     name=title, role=role)


def subtree(desk, top):
    nodes = desk.tree()
    start = next(index for index, node in enumerate(nodes)
                 if node.depth == 1 and node.name == top.name and node.role == top.role)
    inside = []
    for node in nodes[start + 1:]:
        if node.depth <= 1:
            break
        inside.append(node)
    return inside


def gone(desk, title):
    atspi_session.wait_until(
        lambda: not [node for node in desk.tree() if node.depth == 1 and node.name == title],
        "the box %r closing" % title)


def open_cheat_box(desk):
    button(desk, CHEAT).do("Press")
    box = top_level(desk, CHEAT_TITLE, Role.DIALOG)
    inside = subtree(desk, box)
    fields = [node for node in inside
              if node.offers("EditableText")]
    driver.check(len(fields) == 1, "the cheat box has %d text fields: %s"
                 % (len(fields), [str(node) for node in fields]))
    field = fields[0]
    labels = [target.get_name() for relation in field.accessible.get_relation_set()
              if relation.get_relation_type() == atspi_session.Atspi.RelationType.LABELLED_BY
              for target in (relation.get_target(i) for i in range(relation.get_n_targets()))]
    driver.check(field.name.startswith(PROMPT) or any(
        label.startswith(PROMPT) for label in labels),
        "the cheat box's text field is named %r and labelled by %s, not by the prompt %r…"
        % (field.name, labels, PROMPT))
    for name in (OK_BUTTON, CANCEL_BUTTON):
        hits = [node for node in inside if node.role == Role.PUSH_BUTTON and node.name == name]
        driver.check(len(hits) == 1, "the cheat box has %d push buttons named %r: %s"
                     % (len(hits), name, [str(node) for node in inside
                                          if node.role == Role.PUSH_BUTTON]))
    return box, field


def press_in(desk, top, name):
    hits = [node for node in subtree(desk, top) if node.role == Role.PUSH_BUTTON
            and node.name == name]
    driver.check(len(hits) == 1, "%s has %d push buttons named %r" % (top, len(hits), name))
    hits[0].do("Press")


def text_boxes_showing(desk):
    return [node for node in desk.tree() if node.role == Role.TEXT and node.depth == 2
            and node.showing]


def cheat_by_accessibility(desk):
    driver.check(not text_boxes_showing(desk), "a text box of the window shows before a cheat")

    box, field = open_cheat_box(desk)
    driver.check(atspi_session.Atspi.EditableText.insert_text(field.accessible, 0, WRONG_CODE,
                                                              len(WRONG_CODE)),
                 "EditableText refused to insert into the cheat box's field")
    driver.check(field.text() == WRONG_CODE,
                 "the cheat box's field reads %r after inserting %r" % (field.text(),
                                                                        WRONG_CODE))
    press_in(desk, box, OK_BUTTON)
    error = desk.find("the error box %r after a wrong code" % ERROR_TITLE, depth=1,
                      name=ERROR_TITLE)
    driver.check(error.role in (Role.DIALOG, Role.ALERT),
                 "the error box 'Cheat!' has the role %r" % atspi_session.role_name(error.role))
    messages = [node.name for node in subtree(desk, error)]
    driver.check(form1.TEXTS["errorText"] in messages,
                 "the error box 'Cheat!' says %s" % messages)
    press_in(desk, error, OK_BUTTON)
    gone(desk, ERROR_TITLE)
    driver.check(not text_boxes_showing(desk), "a wrong code showed the text boxes")

    box, field = open_cheat_box(desk)
    # Typed as keys this time, into the window that has the focus.
    dialog_window = atspi_session.wait_until(
        lambda: desk.session.xdotool("search", "--all", "--onlyvisible", "--pid", str(desk.pid),
                                     "--name", "^Cheat$", check_status=False).split(),
        "the cheat box's X window mapping")[0]
    desk.session.xdotool("windowfocus", "--sync", dialog_window)
    desk.session.xdotool("type", "--delay", "20", SHOWS_TEXT_BOXES)
    atspi_session.wait_until(lambda: desk.find("the cheat box's field", depth=2,
                                               role=field.role, name=field.name).text()
                             == SHOWS_TEXT_BOXES,
                             "the cheat box's field reading %r after typing it"
                             % SHOWS_TEXT_BOXES)
    press_in(desk, box, OK_BUTTON)
    gone(desk, CHEAT_TITLE)
    shown = atspi_session.wait_until(lambda: len(text_boxes_showing(desk)) == 2 and
                                     text_boxes_showing(desk),
                                     "the two text boxes showing after the code %r"
                                     % SHOWS_TEXT_BOXES)
    print("After %s: %s" % (SHOWS_TEXT_BOXES, ", ".join(
        "%s reading %r" % (node, node.text()) for node in shown)))


def test(binary):
    with Desktop(binary) as desk:
        desk.start_game()
        desk.session.xdotool("windowfocus", "--sync", str(desk.session.window))
        desk.find("the focus on Start in the ready state", role=Role.PUSH_BUTTON, name=START,
                  focused=True)
        check_ready(desk)

        score, result = turn_by_actions(desk, 0)
        print("A turn by actions: %s, score %d" % (result, score))
        score, result = turn_by_keyboard(desk, score)
        print("A turn by keyboard: %s, score %d" % (result, score))
        cheat_by_accessibility(desk)

        button(desk, KONEC).do("Press")
        status = desk.session.wait_exit()
        driver.check(status == 0, "Konec ended the game with status %d" % status)


if __name__ == "__main__":
    driver.main(test)
