"""The reward picture under the real X pointer, moved and pressed with xdotool on Xvfb: the
pointer the X server shows is the slashed circle over the shown picture and the arrow
elsewhere (where the picture is not shown yet, beside it, over a button or a patch); only a click on the shown picture
ends the game, with status 0, and neither a press there released off it, nor a press off it
released there, nor a click where it is not shown yet, nor a click on a patch does.

Whether the game went on after a press is read from the game itself: it must then answer the
next click, on Cheat, which it could not after ending."""

import time

import driver
import xcursor
from driver import centre, form1, rect
from play import WAIT, answer_cheat, went_on
from test_turn import EVALUATE, START, STOP, check_evaluation, drawn, evaluated, option, wait_for
from test_turn_max import shown_picture_width

TURN_LIMIT = 15  # turns to score the first point; the ball stays put between turns
PICTURE = rect("Image1")
PATCHES = [rect(name) for name in sorted(form1.GAME["patchAt"].values())]


def inside(point, area):
    x, y = point
    left, top, width, height = area
    return left <= x < left + width and top <= y < top + height


def off_patches(point):
    driver.check(not any(inside(point, patch) for patch in PATCHES),
                 "the point %s chosen beside the patches lies on one" % (point,))
    return point


def score_a_point(session, pointer, ready):
    """Plays turns until the score is 1; the ball stays where it was shown, as Stop comes
    before the first hop."""
    ball = form1.GAME["firstBallColumn"]
    score = 0
    for turn in range(1, TURN_LIMIT + 1):
        # Stop follows Start at once, in one go of the mouse.
        session.xdotool(*pointer.to(centre(START)), "click", "1",
                        *pointer.to(centre(STOP), start=centre(START)), "click", "1")
        before = session.grab()
        session.click(*centre(option(ball)))
        session.click(*centre(EVALUATE))
        image = wait_for(session, lambda shot: shot.tobytes() != before.tobytes()
                         and evaluated(ready)(shot), "turn %d is evaluated" % turn)
        picked = ball
        ball, right = check_evaluation(image, ready, picked)
        score += 1 if right else -1
        if score == 1:
            return image
    raise driver.Failure("no point after %d turns" % TURN_LIMIT)


class Pointer:
    def __init__(self, session):
        self.session = session
        xcursor.check_extension(session)
        self.shapes = xcursor.Shapes()

    def to(self, point, start=None):
        """xdotool's words that move the pointer to a point of the window, from start or from
        where it is; none when it is there already, where a synchronous move would wait for
        it to move until xdotool gives up."""
        left, top, _, _ = self.session.geometry()
        if start is None:
            here = self.session.x.screen().root.query_pointer()
            start = (here.root_x - left, here.root_y - top)
        if start == point:
            return []
        target = (left + point[0], top + point[1])
        return ["mousemove", "--sync", str(target[0]), str(target[1])]

    def move(self, point):
        words = self.to(point)
        if words:
            self.session.xdotool(*words)

    def check(self, point, shape, where):
        """Moves the pointer to point and waits for the server to show shape there."""
        self.move(point)
        deadline = time.monotonic() + WAIT
        while True:
            seen = self.shapes.name(xcursor.shown(self.session))
            if seen == shape:
                return
            if time.monotonic() > deadline:
                raise driver.Failure("over %s the X server shows %s, not the %s pointer"
                                     % (where, seen, shape))
            time.sleep(0.05)

    def press(self, start, end, what):
        """A press at start and a release at end, moving there with the button down."""
        self.session.xdotool(*self.to(start), "mousedown", "1", *self.to(end, start=start),
                             "mouseup", "1")
        went_on(self.session, what)


def test(binary):
    shape_over_picture = form1.control("Image1")["cursor"]
    with driver.Session(binary, extra_env=xcursor.ENVIRONMENT) as session:
        session.start()
        pointer = Pointer(session)
        ready = wait_for(session, drawn, "the window is drawn")
        middle = off_patches(centre(PICTURE))
        pointer.press(middle, middle, "a click on the picture's place while none of it shows")

        image = score_a_point(session, pointer, ready)
        shown = shown_picture_width(image, ready)
        driver.check(shown == form1.GAME["pixelsPerPoint"],
                     "at 1 point %d px of the picture show" % shown)
        x, y, width, height = PICTURE
        on_shown = off_patches((x + shown // 2, y + height // 2))
        unrevealed = off_patches((x + shown + (width - shown) // 2, y + height // 2))
        off_picture = (x // 2, y + height // 2)
        driver.check(not inside(off_picture, PICTURE), "the point off the picture is on it")

        # Each place is reached from the shown picture, so the server must change the pointer
        # on the way, which it does only once the game has seen the pointer move.
        for point, where in ((unrevealed, "the picture's part not yet shown"),
                             (off_picture, "the window beside the picture"),
                             (centre(START), "Start")):
            pointer.check(on_shown, shape_over_picture, "the shown picture")
            pointer.check(point, "arrow", where)

        for start, end, what in (
                (unrevealed, unrevealed, "a click on the picture's part not yet shown"),
                (on_shown, off_picture, "a press on the shown picture released beside it"),
                (on_shown, unrevealed,
                 "a press on the shown picture released on its part not yet shown"),
                (off_picture, on_shown, "a press beside the picture released on it")):
            pointer.press(start, end, what)

        # The whole picture with its patches over it.
        answer_cheat(session, form1.TEXTS["codes"]["showAll"])
        for patch, name in zip(PATCHES, sorted(form1.GAME["patchAt"].values())):
            pointer.check(unrevealed, shape_over_picture, "the whole picture shown by a cheat")
            pointer.check(centre(patch), "arrow", "the patch %s" % name)
            pointer.press(centre(patch), centre(patch), "a click on the patch %s" % name)

        pointer.move(on_shown)
        session.xdotool("click", "1")
        status = session.wait_exit()
        driver.check(status == 0, "a click on the shown picture ended the game with status %d"
                     % status)


if __name__ == "__main__":
    driver.main(test)
