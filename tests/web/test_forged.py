"""What a page script does to the form, against the game: a control enabled by script and then
clicked, a forged change event on an option, a radio checked by script and then clicked, a
text box's value set by script. After the event, taken or refused, the page shows the game's
state again: the check mark on the option that the pick box names, every control enabled as
the game has it, each box reading the game's number. The pick box (shown by the code 381)
is the game's own word for what it holds, and Vyhodnoť's result is judged against it."""

import time

import browser
from browser import form1

CODES = browser.CHEAT_CODES

# The page's script, as a browser extension or another script on the page may run it.
ENABLE = "document.getElementById(arguments[0]).disabled = false"
FORGE_CHANGE = "document.getElementById(arguments[0]).dispatchEvent(new Event('change'))"
CHECK = "document.getElementById(arguments[0]).checked = true"
SET_VALUE = "document.getElementById(arguments[0]).value = arguments[1]"

# state the game is in, the control a script enables and then clicks, and what its click
# would have done had the game taken it.
REFUSED_CLICKS = [
    ("ready", "Command2", "Stop stopped a ball that is not hopping"),
    ("ready", "Command4", "Vyhodnoť judged before any pick"),
    ("ready", "Option1_3", "a pick was taken before Stop"),
    ("hopping", "Option1_2", "a pick was taken while the ball hops"),
    ("hopping", "Command4", "Vyhodnoť judged while the ball hops"),
    ("stopped", "Command4", "Vyhodnoť judged before the pick"),
    ("picked", "Command1", "Start started before the pick was judged"),
]


def checked(session):
    return session.js("const c = document.querySelector('#Form1 input[type=radio]:checked');"
                      " return c ? c.id : null")


def ready(session):
    session.answer_cheat(CODES["position boxes"])
    session.wait("the pick and ball boxes to show after %s" % CODES["position boxes"],
                 lambda: session.shown("Text1") and session.shown("Text2"))


def hopping(session):
    ready(session)
    session.start()


def stopped(session):
    hopping(session)
    return session.stop()


def picked(session):
    column = stopped(session)
    session.pick(column)
    return column


STATES = {"ready": ready, "hopping": hopping, "stopped": stopped, "picked": picked}


def check_shows_game(session, what):
    """Every option and command button as the game has them, read from what the game says
    elsewhere: the pick box names the checked option, and enabling follows the state."""
    pick = session.text("Text1")
    expected = "Option1_%s" % pick if pick not in ("", None) else None
    found = checked(session)
    session.expect(found == expected, "after %s #%s is checked, where the pick box reads %r"
                   % (what, found, pick))


def check_refused_click(context, state, element, fault):
    with context.session() as session:
        STATES[state](session)
        session.frames()
        before = session.form_state()
        session.expect(not before["controls"][element][0] or before["controls"][element][1],
                       "#%s is enabled in the state %s already" % (element, state))
        session.js(ENABLE, element)
        session.click(element)
        session.frames()
        after = session.form_state()
        # Start's ticks move the ball and its box while hopping; the rest holds still.
        moving = {"Text2"} | {"Shape2_%d" % c for c in range(form1.COLUMNS)}
        changed = sorted(k for k in before["controls"] if k not in moving
                         and before["controls"][k] != after["controls"][k])
        session.expect(not changed, "in the state %s a click on #%s enabled by script was "
                       "taken (%s) or left on screen: %s changed: %s"
                       % (state, element, fault, changed,
                          {k: (before["controls"][k], after["controls"][k]) for k in changed}))
        session.expect(not session.enabled(element), "#%s stayed enabled after the game "
                       "refused its click in the state %s" % (element, state))


def check_forged_change(context):
    """A change event on another option than the one clicked: the check mark goes where the
    game's pick goes, and Vyhodnoť judges what the page shows."""
    with context.session() as session:
        column = picked(session)
        other = browser.wrong(column)
        session.js(FORGE_CHANGE, "Option1_%d" % other)
        session.frames()
        check_shows_game(session, "a change forged on #Option1_%d" % other)
        session.evaluate()
        right = checked(session) == "Option1_%d" % column
        word = form1.result_text(right)
        session.expect(session.shown("Label3" if right else "Label2"),
                       "#%s is checked, the ball in column %d, and %r is not shown"
                       % (checked(session), column, word))


def check_checked_by_script(context):
    """A radio checked by script sends no change; a click on it then is the player's pick."""
    with context.session() as session:
        column = stopped(session)
        session.pick(browser.wrong(column))
        session.js(CHECK, "Option1_%d" % column)
        session.click("Option1_%d" % column)
        session.frames()
        check_shows_game(session, "a click on #Option1_%d checked by script" % column)
        session.expect(session.text("Text1") == str(column), "a click on #Option1_%d, checked "
                       "by script, left the pick box at %r" % (column, session.text("Text1")))
        session.evaluate()
        # A new game's first turn: the score was 0.
        session.check_result(column, column, 0)


def check_value_by_script(context):
    """A box's value set by script reads the game's number again after the next event: a
    tick while hopping, a click on "?" when not."""
    with context.session() as session:
        hopping(session)
        session.js(SET_VALUE, "Text2", "x")
        time.sleep(2 * browser.TICK)
        session.expect(session.js("return document.getElementById('Text2').value") != "x",
                       "the ball's box kept the value a script set while the ball hopped")
        column = session.stop()
        session.expect(session.text("Text2") == str(column), "the ball's box reads %r, the "
                       "ball hid in column %d" % (session.text("Text2"), column))
        for box in ("Text1", "Text2"):
            game = session.text(box)
            session.js(SET_VALUE, box, "x")
            session.click("Command6")
            session.frames()
            session.expect(session.text(box) == game, "#%s reads %r after a click on \"?\", "
                           "set to 'x' by script; the game has %r"
                           % (box, session.text(box), game))


def test(context):
    for state, element, fault in REFUSED_CLICKS:
        check_refused_click(context, state, element, fault)
    check_forged_change(context)
    check_checked_by_script(context)
    check_value_by_script(context)


if __name__ == "__main__":
    browser.main(test)
