"""A whole turn on the real binary with real clicks: Start sets the ball hopping, Stop hides
it, and after a pick and "Vyhodnoť" exactly one ball shows, light red, with exactly one
result label, the one that fits the pick."""

import time

import driver
from driver import centre, form1, rect

COLUMNS = form1.COLUMNS


START = rect("Command1")
STOP = rect("Command2")
EVALUATE = rect("Command4")
RESULT_FRAME = rect("Shape3")
SCORE = rect("Label1")
PICTURE = rect("Image1")
PATCHES = {int(name[len("Label"):]): rect(name) for name in form1.GAME["patchAt"].values()}


def cup(column):
    return rect("Shape1", column)


def ball(column):
    return rect("Shape2", column)


def option(column):
    return rect("Option1", column)


def region(image, rect):
    x, y, width, height = rect
    return image.crop((x, y, x + width, y + height))


def same(image, reference, rect):
    return region(image, rect).tobytes() == region(reference, rect).tobytes()


def count(image, rect, test):
    return sum(1 for pixel in region(image, rect).getdata() if test(pixel))


def near(colour, tolerance):
    """Whether a pixel is within tolerance of a colour of the fixture in every channel: the
    core of a line or a letter is drawn in the colour itself, its edges are blended."""
    reference = form1.colour_rgb(colour)
    return lambda pixel: all(abs(a - b) <= tolerance for a, b in zip(pixel, reference))


light_red = near(form1.GAME["evaluatedBall"]["borderColour"], 20)
green = near(form1.control("Label3")["foreColour"], 40)
dark_red = near(form1.control("Label2")["foreColour"], 40)


def dark(pixel):  # the cups' outlines, in the window-text colour
    return max(pixel) <= 60


def drawn(image):
    """Whether the window has been painted: every cup's outline shows."""
    return all(count(image, cup(column), dark) >= 100 for column in range(COLUMNS))


# Pixels of a result label's letters; far fewer would be noise.
RESULT_PIXELS = 40


def shown_balls(image, ready):
    """The columns whose ball shows: where the cup no longer looks as it did at start-up."""
    return [column for column in range(COLUMNS) if not same(image, ready, ball(column))]


def results(image):
    """Whether the right and the wrong result label show."""
    return (count(image, RESULT_FRAME, green) >= RESULT_PIXELS,
            count(image, RESULT_FRAME, dark_red) >= RESULT_PIXELS)


def wait_for(session, condition, what, timeout=10):
    """The first grab for which condition holds, once the window has stopped changing."""
    deadline = time.monotonic() + timeout
    previous = None
    while time.monotonic() < deadline:
        image = session.grab()
        if condition(image) and previous is not None and image.tobytes() == previous.tobytes():
            return image
        previous = image
        time.sleep(0.05)
    raise driver.Failure("timed out waiting until " + what)


def evaluated(ready):
    return lambda image: len(shown_balls(image, ready)) == 1 and any(results(image))


def check_evaluation(image, ready, picked):
    """The one ball shown, light red, and the one result label; True for a right pick."""
    balls = shown_balls(image, ready)
    driver.check(len(balls) == 1, "balls shown after Vyhodnoť: %s" % balls)
    column = balls[0]
    driver.check(count(image, ball(column), light_red) >= 10,
                 "the ball in column %d is not light red" % column)
    for other in range(COLUMNS):
        driver.check(other == column or count(image, ball(other), light_red) == 0,
                     "light red in column %d" % other)
    right, wrong = results(image)
    driver.check(right != wrong, "%s shown: %s, %s shown: %s"
                 % (form1.result_text(True), right, form1.result_text(False), wrong))
    driver.check(right == (column == picked),
                 "picked %d, ball in %d, yet %s" % (picked, column,
                                                    form1.result_text(right)))
    return column, right


PICK = 3


def test(binary):
    with driver.Session(binary) as session:
        session.start()
        ready = wait_for(session, drawn, "the window is drawn")
        driver.check(not any(results(ready)), "a result label shows at start-up")

        session.click(*centre(START))
        seen = set()
        deadline = time.monotonic() + 10
        while len(seen) < 2 and time.monotonic() < deadline:
            seen.update(shown_balls(session.grab(), ready))
        driver.check(len(seen) >= 2, "the ball did not hop: seen in %s" % sorted(seen))

        session.click(*centre(STOP))
        wait_for(session, lambda image: not shown_balls(image, ready), "Stop hides the ball")

        session.click(*centre(option(PICK)))
        session.click(*centre(EVALUATE))
        image = wait_for(session, evaluated(ready), "Vyhodnoť shows a ball and a result")
        check_evaluation(image, ready, PICK)


if __name__ == "__main__":
    driver.main(test)
