"""The mouse on the picture under Wine. The pointer the system shows, moved there as a player's
mouse moves (SetCursorPos, read back with GetCursorInfo), is the no-drop cursor over the shown
part of the picture and the arrow elsewhere: over the part of the picture's place not yet
revealed, over the background, over a patch lying on the picture. A click on the part not yet
revealed, a press on the shown part released off it (on the background, or on the part not yet
revealed), and a click on a patch leave the game running; a click on the shown part ends it
with status 0. One point shows the picture's first 17 px; "40404" all of it with the
patches."""

import time

import winedriver
from winedriver import COMMANDS, HELP, PATCHES, PICTURE, Failure, check, form1, rect

PIXELS_PER_POINT = form1.GAME["pixelsPerPoint"]
NO_DROP = form1.control("Image1")["cursor"]
ARROW = "arrow"


def expect_pointer(session, point, wanted, what, timeout=10):
    """Moves the mouse to a point and waits for the pointer the game sets there. Each call
    wants another pointer than the one before it, so that a pointer left from the last place
    cannot pass for the new one."""
    seen = []
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        seen.append(session.pointer(*point))
        if seen[-1] == wanted:
            return
        time.sleep(0.1)
    raise Failure("the pointer over %s at %s px is %s, not the %s cursor"
                             % (what, point, seen[-1], wanted))


def help_shown(session):
    state = session.probe()
    check(state, "the window is gone: the game ended (status %s)" % session.game.poll())
    return winedriver.shown(winedriver.item_at(session.accessible(), state, HELP))


def goes_on(session, what):
    """The game still runs after what was done: "?", clicked after it, shows the help text
    (the mouse's input is taken in order, so the click before it was taken first), and Start
    hides it again."""
    for button, shown in ((6, True), (1, False)):
        session.press(COMMANDS[button])
        deadline = time.monotonic() + 15
        while True:
            status = session.game.poll()
            check(status is None, "%s ended the game (status %s)" % (what, status))
            if help_shown(session) == shown:
                break
            check(time.monotonic() < deadline,
                  "after %s, %s did not %s the help text" % (
                      what, form1.CAPTIONS[button], "show" if shown else "hide"))
            time.sleep(0.1)


def drag(session, start, end):
    """A press at one point of the client area and its release at another."""
    left, top = session.client_origin()
    session.xdotool("mousemove", str(left + start[0]), str(top + start[1]), "mousedown", "1",
                    "mousemove", str(left + end[0]), str(top + end[1]), "mouseup", "1")


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        session.play_right_turn()
        x, y, width, height = rect(PICTURE)
        middle = y + height // 2
        edge = x + PIXELS_PER_POINT  # the first column of the picture not yet revealed
        shown = (x + 5, middle)
        last_shown = (edge - 1, middle)
        unrevealed = (edge, middle)
        far = (x + width - 5, middle)
        background = (x - 10, middle)

        expect_pointer(session, shown, NO_DROP, "the shown picture")
        expect_pointer(session, unrevealed, ARROW, "the picture's first column not revealed")
        expect_pointer(session, last_shown, NO_DROP, "the picture's last column shown")
        expect_pointer(session, background, ARROW, "the background beside the picture")
        expect_pointer(session, shown, NO_DROP, "the shown picture")
        expect_pointer(session, far, ARROW, "the far end of the picture's place")

        for point, what in ((unrevealed, "a click on the first column not revealed"),
                            (far, "a click on the far end of the picture's place")):
            session.click(*point)
            goes_on(session, what)
        for end, what in ((background, "the background"), (unrevealed, "the part not revealed")):
            drag(session, shown, end)
            goes_on(session, "a press on the shown picture released on %s" % what)

        session.cheat(form1.TEXTS["codes"]["showAll"])
        for number, patch in PATCHES.items():
            px, py, pw, ph = rect(patch)
            centre = (px + pw // 2, py + ph // 2)
            expect_pointer(session, (px - 3, py + ph // 2), NO_DROP,
                           "the picture beside Label%d" % number)
            expect_pointer(session, centre, ARROW, "the patch Label%d" % number)
            session.click(*centre)
            goes_on(session, "a click on the patch Label%d" % number)

        session.click(*far)
        status = session.wait_exit()
        check(status == 0, "a click on the shown picture ended the game with status %s" % status)


if __name__ == "__main__":
    winedriver.main(test)
