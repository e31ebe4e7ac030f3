"""The keyboard, by WebDriver's keys: every arrow key from every option, each from an option
picked by a click, moves the pick exactly one option on or back, wrapping at both ends (the
checked radio, the pick box and one change event each); Space and Enter press every command
button; Space picks a focused option and Enter does not; a disabled control takes the focus
from no script, and neither key does anything then."""

import time

import browser
from browser import Keys

# The arrows and the way each moves the pick, as a browser moves through a radio group.
ARROWS = [("Left", Keys.ARROW_LEFT, -1), ("Right", Keys.ARROW_RIGHT, 1),
          ("Up", Keys.ARROW_UP, -1), ("Down", Keys.ARROW_DOWN, 1)]
KEYS = [("Space", Keys.SPACE), ("Enter", Keys.ENTER)]

# The picks the page is told of: every change event on the form, in order.
WATCH_CHANGES = """
window.__testChanges = [];
if (!window.__testChangeListener) {
    window.__testChangeListener = e => __testChanges.push(e.target.id);
    document.addEventListener('change', __testChangeListener, true);
}
"""


def option(column):
    return "Option1_%d" % column


def checked(session):
    return session.js("return [...document.querySelectorAll('#Form1 input[type=radio]:checked')]"
                      ".map(e => e.id)")


def check_pick(session, column, changes, when):
    session.expect(checked(session) == [option(column)], "%s the checked options are %s, not "
                   "#%s" % (when, checked(session), option(column)))
    session.expect(session.text("Text1") == str(column), "%s the pick box holds %r, not %d"
                   % (when, session.text("Text1"), column))
    found = session.js("return window.__testChanges")
    session.expect(found == changes, "%s the page was told of the picks %s, not %s"
                   % (when, found, changes))


def focus(session, element_id):
    session.js("document.getElementById(arguments[0]).focus()", element_id)
    session.expect(session.active() == element_id, "#%s does not take the focus"
                   % element_id)


def check_arrows(session):
    columns = session.fixture.columns
    session.start()
    session.stop()
    session.js(WATCH_CHANGES)
    for start in range(columns):
        for name, key, step in ARROWS:
            when = "%s from #%s:" % (name, option(start))
            session.js(WATCH_CHANGES)
            was = checked(session) == [option(start)]
            session.click(option(start))
            check_pick(session, start, [] if was else [option(start)],
                       "after a click on #%s" % option(start))
            session.js(WATCH_CHANGES)
            session.keys(key)
            target = (start + step) % columns
            # A key's events are handled before WebDriver's action returns.
            check_pick(session, target, [option(target)], when)
            session.expect(session.active() == option(target), "%s the focus is on #%s, not "
                           "#%s" % (when, session.active(), option(target)))


def press(session, element_id, key):
    focus(session, element_id)
    session.keys(key)


def check_buttons(session, key_name, key):
    """One turn with every button but Konec pressed by the one key."""
    when = "%s on" % key_name
    press(session, "Command1", key)
    session.wait("%s Start to set the ball hopping" % when,
                 lambda: len(session.shown_balls()) == 1)
    session.expect(not session.shown("Label9"), "the rule shows while the ball hops")
    press(session, "Command6", key)
    session.wait("%s ? to show the rule" % when, lambda: session.shown("Label9"))
    time.sleep(2 * browser.TICK)
    session.watch_balls()
    press(session, "Command2", key)
    session.wait("%s Stop to hide the ball" % when, lambda: session.shown_balls() == [])
    column = [entry["shown"] for entry in session.ball_log() if entry["shown"]][-1][0]
    session.pick(column)
    press(session, "Command4", key)
    session.wait("%s Vyhodnoť to show the result" % when, lambda: session.shown("Label3"))
    press(session, "Command5", key)
    session.wait("%s Cheat to open the input box" % when,
                 lambda: "inputBox" in session.open_dialogs())
    session.keys(Keys.ESCAPE)
    session.close_error_box()


def check_option_keys(session):
    session.start()
    session.stop()
    session.js(WATCH_CHANGES)
    focus(session, option(2))
    session.keys(Keys.SPACE)
    check_pick(session, 2, [option(2)], "after Space on #%s" % option(2))
    session.js(WATCH_CHANGES)
    focus(session, option(4))
    session.keys(Keys.ENTER)
    check_pick(session, 2, [], "after Enter on #%s" % option(4))
    session.keys(Keys.SPACE)
    check_pick(session, 4, [option(4)], "after Enter and then Space on #%s" % option(4))


def check_disabled(session):
    """At start Stop, Vyhodnoť and the options are disabled: no script gives them the focus, and
    Space and Enter then reach nothing."""
    before = session.form_state()
    for key in browser.form1.READY["disabled"]:
        element_id = browser.element_id(key)
        session.js("document.activeElement.blur(); document.getElementById(arguments[0]).focus()",
                   element_id)
        session.expect(session.active() != element_id, "the disabled #%s took the focus"
                       % element_id)
        session.keys(Keys.SPACE, Keys.ENTER)
    # A key on a button acts at once, and a tick would have come by now.
    time.sleep(2 * browser.TICK)
    after = session.form_state()
    changed = sorted(k for k in before["controls"] if before["controls"][k] != after["controls"][k])
    session.expect(not changed and after["dialogs"] == [],
                   "keys after focusing disabled controls changed %s, opened %s"
                   % (changed, after["dialogs"]))


def test(context):
    with context.session() as session:
        check_disabled(session)
        check_arrows(session)
    for key_name, key in KEYS:
        with context.session() as session:
            try:
                check_buttons(session, key_name, key)
                check_option_keys(session)
                press(session, "Command3", key)
                session.wait("%s on Konec to end the game" % key_name, session.ended)
            except browser.Failure as failure:
                raise browser.Failure("%s: %s" % (key_name, failure))


if __name__ == "__main__":
    browser.main(test)
