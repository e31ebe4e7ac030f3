"""The game under Wine by the keyboard. Tab and Shift+Tab go along form1.json's tab order, both
ways round, and stop only on a control that is enabled and shown, so that no disabled control
takes the focus, nor a Space or Enter with it. Space and Enter each press every command button
("Start", "Stop", "Vyhodnoť", "Cheat", "?", "Konec"), and Space picks the option that has the
focus. The arrows, from a fixed option picked by a click, for every option and every arrow:
Right and Down move the focus and the pick to the next option, Left and Up to the one before,
round from the last to the first and from the first to the last, one option a key, with that
option alone selected and Text1 (which follows every pick, hidden or not) holding it."""

import winedriver
from winedriver import HELP, check, form1

TAB_ORDER = form1.FIXTURE["tabOrder"]
# The step each arrow moves the pick by, as in a Windows group of radio buttons.
ARROWS = [("Right", 1), ("Down", 1), ("Left", -1), ("Up", -1)]


def design_of(key):
    """A tab stop's design rectangle: "Command2", "Option1(3)", "Text1"."""
    row = form1.by_key(key)
    return tuple(row["rect"])


def focused(session, state):
    """The key of the child control with the focus, or None."""
    rects = {tuple(winedriver.rect(design_of(key))): key for key in TAB_ORDER}
    keys = [rects.get(tuple(c["rect"])) for c in state["children"] if c["focused"]]
    return keys[0] if len(keys) == 1 else None


def next_stop(session, state, key, forward):
    """Where Tab (or Shift+Tab) from key must go: the next stop of the tab order, round at its
    ends, that is enabled and shown as the window now has its controls."""
    controls = {k: session.control(state, design_of(k)) for k in TAB_ORDER}
    takes = {k for k, c in controls.items() if c["enabled"] and c["visible"]}
    at = TAB_ORDER.index(key)
    for step in range(1, len(TAB_ORDER) + 1):
        candidate = TAB_ORDER[(at + (step if forward else -step)) % len(TAB_ORDER)]
        if candidate in takes:
            return candidate
    raise winedriver.Failure("no control takes the focus")


def expect_focus(session, key, what):
    return session.wait_for(lambda s: focused(session, s) == key,
                            "the focus on %s (%s)" % (key, what), timeout=5)


def tab_to(session, key, forward=True):
    """Tabs along the order to key, checking each stop on the way; the state at the end."""
    state = session.probe()
    for _ in range(len(TAB_ORDER)):
        here = focused(session, state)
        check(here is not None, "no control has the focus: %s" % state["children"])
        if here == key:
            return state
        wanted = next_stop(session, state, here, forward)
        session.key("Tab" if forward else "shift+Tab")
        state = expect_focus(session, wanted, "%s from %s" % (
            "Tab" if forward else "Shift+Tab", here))
    raise winedriver.Failure("%s never took the focus" % key)


def help_shown(session):
    state = session.probe()
    return winedriver.shown(winedriver.item_at(session.accessible(), state, HELP))


def expect_pick(session, column, what):
    """Option column alone selected, with the focus, and Text1 holding it."""
    def picked(s):
        return (session.text_box(s, 1)["text"] == str(column)
                and [session.option_button(s, c)["checked"] for c in range(form1.COLUMNS)]
                == [int(c == column) for c in range(form1.COLUMNS)]
                and focused(session, s) == form1.key("Option1", column))
    return session.wait_for(picked, "%s: option %d alone picked, with the focus" % (
        what, column), timeout=5)


def press(session, key, design):
    """Space or Enter on a command button: it must have the focus first."""
    tab_to(session, design)
    session.key(key)


def key_to_box(session, title, key):
    """A key to the box with this title: without a window manager nobody gives it the
    keyboard, so xdotool does, as for the window."""
    found = session.xdotool("search", "--onlyvisible", "--name", "^%s$" % title).split()
    check(found, "the box %r has no X window" % title)
    session.xdotool("windowfocus", "--sync", found[0])
    session.key(key)


def turn(session, key):
    """A turn with one key, Space or Enter, on Start, Stop and "?", and Space on an option."""
    press(session, key, "Command1")
    session.wait_for(lambda s: session.command(s, 2)["enabled"], "%s on Start" % key)
    check(not help_shown(session), "%s on Start left the help text shown" % key)
    press(session, key, "Command2")
    state = session.wait_for(lambda s: session.option_button(s, 0)["enabled"],
                             "%s on Stop" % key)
    check(not session.command(state, 1)["enabled"], "Start enabled after Stop")
    # Shift+Tab from Stop passes the disabled Start by, round to "?", which takes the key.
    tab_to(session, "Command6", forward=False)
    session.key(key)
    session.wait_for(lambda s: help_shown(session), "%s on ? showing the help text" % key)
    check(not session.command(session.probe(), 1)["enabled"], "%s on ? enabled Start" % key)
    # Into the options, none of them picked yet: the first takes the focus, Space picks it.
    tab_to(session, form1.key("Option1", 0))
    session.key("space")
    expect_pick(session, 0, "Space on the first option")
    return state


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        session.focus_window()
        expect_focus(session, form1.READY["focus"], "when the window opens")
        turn(session, "space")

        # Every arrow from every option, each from an option picked by a click.
        for origin in range(form1.COLUMNS):
            for arrow, step in ARROWS:
                session.press(winedriver.option(origin))
                expect_pick(session, origin, "a click on option %d" % origin)
                session.key(arrow)
                target = (origin + step) % form1.COLUMNS
                expect_pick(session, target, "%s from option %d" % (arrow, origin))

        press(session, "space", "Command4")
        state = expect_focus(session, "Command1", "Start after the evaluation")
        check(not session.command(state, 4)["enabled"], "Space on Vyhodnoť did not evaluate")

        turn(session, "Return")
        press(session, "Return", "Command4")
        expect_focus(session, "Command1", "Start after Enter on Vyhodnoť")
        tree = session.accessible()
        check(winedriver.item_at(tree, session.probe(), winedriver.SCORE)["name"]
              in (form1.shown_score(score) for score in (-2, 0, 2)),
              "two turns evaluated by Space and Enter did not score twice")

        # The cheat's box by Space and by Enter; Esc cancels it, Enter closes the error box.
        for key in ("space", "Return"):
            press(session, key, "Command5")
            session.open_box(winedriver.CHEAT_TITLE, "%s on Cheat" % key)
            key_to_box(session, winedriver.CHEAT_TITLE, "Escape")
            session.open_box(winedriver.ERROR_TITLE, "the error box after Esc")
            key_to_box(session, winedriver.ERROR_TITLE, "Return")
            session.wait_for(lambda s: not s.get("box"), "Enter closing the error box")
            expect_focus(session, "Command5", "Cheat after its boxes")

        press(session, "space", "Command3")
        status = session.wait_exit()
        check(status == 0, "Space on Konec ended the game with status %s" % status)
        session.start()
        session.focus_window()
        expect_focus(session, form1.READY["focus"], "when the window opens again")
        press(session, "Return", "Command3")
        status = session.wait_exit()
        check(status == 0, "Enter on Konec ended the game with status %s" % status)


if __name__ == "__main__":
    winedriver.main(test)
