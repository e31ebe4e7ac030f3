"""A whole turn on the real binary with real clicks: Start sets the ball hopping, Stop hides
it, and after a pick and "Vyhodnoť" exactly one ball shows, light red, with exactly one
result label, the one that fits the pick."""

import time

import driver
from driver import centre, design

COLUMNS = 7


START = design(2280, 240, 855, 375)
STOP = design(3240, 240, 855, 375)
EVALUATE = design(4440, 240, 1095, 615)
RESULT_FRAME = design(5760, 240, 1935, 615)
SCORE = design(3360, 720, 855, 495)
PICTURE = design(720, 2640, 5100, 3375)
PATCHES = {6: design(1920, 4800, 255, 255), 7: design(2640, 3960, 255, 255),
           8: design(4200, 4680, 975, 855)}


def cup(column):
    return design(720 + 960 * column, 1320, 615, 495)


def ball(column):
    return design(960 + 960 * column, 1440, 255, 255)


def option(column):
    # The last option button stands a little left of its column.
    return design(6600 if column == COLUMNS - 1 else 960 + 960 * column, 2040, 255, 255)


def region(image, rect):
    x, y, width, height = rect
    return image.crop((x, y, x + width, y + height))


def same(image, reference, rect):
    return region(image, rect).tobytes() == region(reference, rect).tobytes()


def count(image, rect, test):
    return sum(1 for pixel in region(image, rect).getdata() if test(pixel))


def light_red(pixel):  # the evaluated ball's outline, &H008080FF
    red, green, blue = pixel
    return red >= 240 and 110 <= green <= 150 and 110 <= blue <= 150


def green(pixel):  # "SPRÁVNĚ", &H0000C000
    red, green_, blue = pixel
    return green_ >= 150 and red <= 80 and blue <= 80


def dark_red(pixel):  # "ŠPATNĚ", &H000000C0
    red, green_, blue = pixel
    return 150 <= red <= 230 and green_ <= 80 and blue <= 80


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
    """Which result labels show: "SPRÁVNĚ", "ŠPATNĚ"."""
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
    driver.check(right != wrong, "SPRÁVNĚ shown: %s, ŠPATNĚ shown: %s" % (right, wrong))
    driver.check(right == (column == picked),
                 "picked %d, ball in %d, yet %s" % (picked, column,
                                                    "SPRÁVNĚ" if right else "ŠPATNĚ"))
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
