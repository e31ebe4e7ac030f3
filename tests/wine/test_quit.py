"""Each way out under Wine ends the program with status 0: "Konec" after "?" showed the help
text again (also while the ball hops), a click on the shown picture (and not a click on a patch
lying over it, nor on the picture's place while it is 0 px wide), and the window's close, also
while the cheat's input box is open."""

import time

import winedriver
from winedriver import COMMANDS, HELP, PATCHES, PICTURE, check, rect


def ends(session, what, timeout=20):
    status = session.wait_exit(timeout)
    check(status == 0, "%s ended the game with status %s" % (what, status))


def still_running(session, what):
    time.sleep(1.0)
    check(session.game.poll() is None, "%s ended the game" % what)


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        # "?" while the ball hops shows the help text again and leaves the timer running.
        session.start()
        session.press(COMMANDS[1])
        state = session.probe()
        tree = session.accessible()
        check(not winedriver.shown(winedriver.item_at(tree, state, HELP)), "Start left the help")
        session.press(COMMANDS[6])
        tree = session.accessible()
        check(winedriver.shown(winedriver.item_at(tree, state, HELP)), "? did not show the help")
        hops = session.probe("watch", str(session.text_box(state, 2)["id"]), "900")["changes"]
        check(len(hops) >= 2, "the ball stopped hopping after ?: %s" % hops)
        session.press(COMMANDS[3])
        ends(session, "Konec")

        # The picture at width 0 takes no click; shown, it ends the game, but not through a
        # patch lying over it.
        session.start()
        session.press(PICTURE)
        still_running(session, "a click where the picture is 0 px wide")
        session.cheat("40404")
        session.press(PATCHES[8])
        still_running(session, "a click on a patch over the picture")
        x, y, _, _ = rect(PICTURE)
        session.click(x + 5, y + 5)
        ends(session, "a click on the picture")

        # The window's close, as Windows tools send it; also while the cheat's box is open.
        session.start()
        session.probe("close")
        ends(session, "WM_CLOSE")
        session.start()
        session.press(COMMANDS[5])
        session.open_box("Cheat", "the input box")
        session.probe("close")
        ends(session, "WM_CLOSE while the input box is open")


if __name__ == "__main__":
    winedriver.main(test)
