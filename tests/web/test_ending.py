"""How the game ends, and a turn by the keyboard alone.

Konec, or a click on the shown picture, ends the game: the page closes a window that a script
opened, and otherwise marks itself ended (data-ended), says so in Czech, stops the hops and
takes no more input. A click on a patch over the picture, or where no picture shows yet, ends
nothing. By keys alone: Tab goes the order of form1.json with one stop for the options, Enter and
Space press buttons, the arrows move the pick, and after Vyhodnoť the focus is on Start."""

import time

import browser
from browser import Keys

SETTLE = 5 * browser.TICK  # for a click that must not end the game to show that it did not


def check_ended(session):
    session.wait("the page to say the game has ended (data-ended=1)", session.ended)
    session.wait("#ended to show", lambda: session.shown("ended"))
    said = session.text("ended")
    session.expect(said.startswith("Hra skončila"), "#ended says %r" % said)
    role = session.js("return document.getElementById('ended').getAttribute('role')")
    session.expect(role == "status", "#ended has role %r, not status" % role)
    session.watch_balls()
    time.sleep(SETTLE)
    log = session.ball_log()
    session.expect(len(log) == 1, "the ball hopped on after the end: %s" % log)
    session.expect(session.intervals() == 0, "%d intervals run on after the end"
                   % session.intervals())
    check_inert(session)


# Every kind of event a script can send the form's elements, sent to each of them.
DISPATCH = """
for (const e of document.getElementById('Form1').querySelectorAll('[id]')) {
    e.click();
    for (const type of ['mousedown', 'mouseup', 'click'])
        e.dispatchEvent(new MouseEvent(type, {bubbles: true, cancelable: true}));
    for (const type of ['input', 'change'])
        e.dispatchEvent(new Event(type, {bubbles: true}));
    for (const key of [' ', 'Enter', 'ArrowRight'])
        e.dispatchEvent(new KeyboardEvent('keydown', {key, bubbles: true, cancelable: true}));
}
"""


def check_inert(session):
    """After the end no click, key, tick or script-sent event changes anything on the form,
    opens a box or says a word."""
    before = session.form_state()
    session.expect(before["intervals"] == 0, "%d intervals run after the end"
                   % before["intervals"])
    for element_id in ["Command%d" % n for n in range(1, 7)] + ["Option1_3", "Label8"]:
        if session.shown(element_id):
            session.click(element_id)
    session.click_at(*picture_point(session, "Image1"))
    # Nor does the keyboard reach the form any more: Tab stops at none of its controls, which
    # would otherwise look live and take keys that do nothing.
    for press in range(1, 6):
        session.keys(Keys.TAB)
        focused = session.js("const e = document.activeElement;"
                             "return e && e.closest('#Form1') ? e.id || e.tagName : null;")
        session.expect(focused is None, "after the end, Tab %d put the focus on #%s of the form"
                       % (press, focused))
    session.keys(Keys.TAB, Keys.SPACE, Keys.ENTER, Keys.ARROW_RIGHT, Keys.ARROW_DOWN)
    session.js(DISPATCH)
    time.sleep(SETTLE)
    after = session.form_state()
    changed = sorted(k for k in before["controls"] if before["controls"][k] != after["controls"][k])
    session.expect(not changed, "input after the end changed %s: %s became %s"
                   % (changed, [before["controls"][k] for k in changed],
                      [after["controls"][k] for k in changed]))
    for key in ("status", "said", "dialogs", "intervals"):
        session.expect(after[key] == before[key], "input after the end changed the page's %s "
                       "from %r to %r" % (key, before[key], after[key]))


def picture_point(session, element_id):
    """A point inside the picture's rectangle, off its patches, in viewport px."""
    left, top = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                           "return [r.left, r.top]")
    x, y, _, _ = session.fixture.rect(element_id)
    return left + x + 8, top + y + 8


def end_by_konec(session):
    session.click("Command3")


def end_by_konec_hopping(session):
    session.start()
    session.click("Command3")


def end_by_konec_picking(session):
    # The options enabled: the state where a pick sent to the form would have something to do.
    session.start()
    session.stop()
    session.click("Command3")


def end_by_picture(session):
    session.answer_cheat(browser.CHEAT_CODES["whole picture"])
    session.click_at(*picture_point(session, "Image1"))


def end_by_picture_hopping(session):
    session.answer_cheat(browser.CHEAT_CODES["whole picture"])
    session.start()
    session.click_at(*picture_point(session, "Image1"))


ENDINGS = [("Konec", end_by_konec), ("Konec while hopping", end_by_konec_hopping),
           ("Konec after Stop", end_by_konec_picking),
           ("the picture", end_by_picture), ("the picture while hopping", end_by_picture_hopping)]


def no_end_on_patch(session):
    session.answer_cheat(browser.CHEAT_CODES["whole picture"])
    session.click("Label8")


def no_end_without_picture(session):
    session.click_at(*picture_point(session, "Image1"))


NOT_ENDINGS = [("a patch over the picture", no_end_on_patch),
               ("where no picture shows yet", no_end_without_picture)]


def check_window_closes(context):
    """A window that the game's own page opened by script: Konec closes it."""
    with context.session() as session:
        first = session.window()
        session.js("window.open(arguments[0], '_blank')", session.server.url)
        session.wait("the script's window to open", lambda: len(session.windows()) == 2)
        second = [h for h in session.windows() if h != first][0]
        session.switch_window(second)
        session.wait_ready()
        session.click("Command3")
        session.wait("Konec to close the window the script opened",
                     lambda: session.windows() == [first])
        session.switch_window(first)
        session.expect(not session.ended(), "ending the second window ended the first")


def tab_walk(session, count):
    stops = []
    for _ in range(count):
        session.keys(Keys.TAB)
        stops.append(session.active())
    return stops


def tab_walk_back(session, count):
    stops = []
    for _ in range(count):
        session.shift_tab()
        stops.append(session.active())
    return stops


def check_keyboard_turn(context):
    fixture = context.fixture
    with context.session() as session:
        # At start only these take the focus, the first of them has it: the rest is disabled
        # or hidden.
        enabled = {browser.element_id(k) for k in browser.form1.READY["enabled"]}
        expected = [s for s in fixture.tab_stops if s in enabled]
        session.expect(session.active() == expected[0], "at start #%s has the focus, not #%s"
                       % (session.active(), expected[0]))
        found = [session.active()] + tab_walk(session, len(expected) - 1)
        session.expect(found == expected, "Tab from the page's start visits %s, form1.json's "
                       "order %s" % (found, expected))
        session.shift_tab()
        back = [session.active()] + tab_walk_back(session, len(expected) - 2)
        session.expect(back == expected[-2::-1], "Shift+Tab visits %s, form1.json's order back "
                       "%s" % (back, expected[-2::-1]))
        session.expect(session.active() == "Command1", "Shift+Tab leaves #%s focused, not Start"
                       % session.active())
        session.keys(Keys.ENTER)
        session.wait("the ball to hop after Enter on Start",
                     lambda: len(session.shown_balls()) == 1)
        time.sleep(3 * browser.TICK)
        session.keys(Keys.TAB)
        session.expect(session.active() == "Command2", "Tab after Start reaches #%s, not Stop"
                       % session.active())
        session.watch_balls()
        session.keys(Keys.SPACE)
        session.wait("every ball to hide after Space on Stop", lambda: session.shown_balls() == [])
        shown = [entry["shown"] for entry in session.ball_log() if entry["shown"]]
        column = shown[-1][0]
        session.expect(session.active() == "Command2", "after Stop the focus went to #%s; Stop "
                       "still takes it" % session.active())

        # One stop for the whole group, entered at its first option; Space picks it, each
        # arrow moves the pick on.
        session.keys(Keys.TAB, Keys.TAB)
        session.expect(session.active() == "Option1_0", "two Tabs after Stop reach #%s, not the "
                       "first option" % session.active())
        session.keys(Keys.SPACE)
        session.wait("Space to pick the first option",
                     lambda: session.js("return document.getElementById('Option1_0').checked"))
        for step in range(column):
            session.keys(Keys.ARROW_RIGHT)
            target = "Option1_%d" % (step + 1)
            session.wait("the right arrow to pick #%s" % target,
                         lambda: session.js("return document.getElementById(arguments[0])"
                                            ".checked", target))
            session.expect(session.text("Text1") == str(step + 1),
                           "the pick box holds %r after the arrow to %s"
                           % (session.text("Text1"), target))
        session.keys(Keys.TAB)
        session.expect(session.active() == "Command4", "Tab after the options reaches #%s, not "
                       "Vyhodnoť" % session.active())
        session.keys(Keys.ENTER)
        session.wait("a ball to show after Enter on Vyhodnoť",
                     lambda: len(session.shown_balls()) == 1)
        session.check_result(column, column, 0)
        session.wait("the focus to go to Start after Vyhodnoť",
                     lambda: session.active() == "Command1")

        # The next turn from there, Shift+Tab back into the group to its last option.
        session.keys(Keys.SPACE)
        session.wait("the ball to hop after Space on Start",
                     lambda: len(session.shown_balls()) == 1)
        session.keys(Keys.TAB)
        session.watch_balls()
        session.keys(Keys.ENTER)
        session.wait("every ball to hide after Enter on Stop", lambda: session.shown_balls() == [])
        session.keys(Keys.TAB, Keys.TAB)
        session.expect(session.active() == "Option1_0", "Tab reaches #%s, not the first option"
                       % session.active())
        session.keys(Keys.ARROW_LEFT)
        session.wait("the left arrow from the first option to pick the last",
                     lambda: session.js("return document.getElementById('Option1_6').checked"))
        session.keys(Keys.TAB, Keys.ENTER)
        session.wait("a ball to show after Vyhodnoť", lambda: len(session.shown_balls()) == 1)
        session.wait("the focus to go to Start", lambda: session.active() == "Command1")


def test(context):
    for name, end in ENDINGS:
        with context.session() as session:
            try:
                end(session)
                check_ended(session)
            except browser.Failure as failure:
                raise browser.Failure("ending by %s: %s" % (name, failure))
    for name, action in NOT_ENDINGS:
        with context.session() as session:
            try:
                action(session)
                time.sleep(SETTLE)
                session.expect(not session.ended() and not session.shown("ended"),
                               "a click %s ended the game" % name)
                session.start()
            except browser.Failure as failure:
                raise browser.Failure("a click %s: %s" % (name, failure))
    check_window_closes(context)
    check_keyboard_turn(context)


if __name__ == "__main__":
    browser.main(test)
