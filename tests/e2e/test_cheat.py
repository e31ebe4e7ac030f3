"""The cheat dialog of the real binary, typed into with xdotool: every text that is not a code,
typed to the letter (spaces, full-width digits, nothing at all), brings the error box and
changes nothing on the screen; after "40404" a click on a cover patch leaves the game going
and a click on the picture ends it with status 0."""

import driver
from driver import form1
from play import answer_cheat, close_error_box, map_characters, went_on
from test_turn import drawn, wait_for

LABEL8 = driver.middle("Label8")
PICTURE = tuple(corner + 10 for corner in driver.rect("Image1")[:2])
CODES = form1.TEXTS["codes"]
# Start has the focus at first, Cheat once it was clicked; each draws it its own way.
FOCUSED = (driver.rect("Command1"), driver.rect("Command5"))


def without_focus(image):
    """The window with the buttons that take the focus here blanked out."""
    image = image.copy()
    for x, y, width, height in FOCUSED:
        image.paste((0, 0, 0), (x, y, x + width, y + height))
    return image


def test(binary):
    with driver.Session(binary) as session:
        map_characters(session, form1.TEXTS["notCodes"])
        session.start()
        reference = without_focus(wait_for(session, drawn, "the window is drawn"))
        session.click(*PICTURE)
        went_on(session, "a click where no picture shows")
        # went_on cancelled the cheat box, which is no code either.
        driver.check(without_focus(wait_for(session, drawn, "the window is drawn"))
                     .tobytes() == reference.tobytes(), "a cancelled cheat changed the window")
        for text in form1.TEXTS["notCodes"]:
            answer_cheat(session, text)
            try:
                close_error_box(session)
            except driver.Failure as failure:
                raise driver.Failure("after typing %r: %s" % (text, failure)) from None
            shown = without_focus(wait_for(session, drawn, "the window is drawn after %r" % text))
            driver.check(shown.tobytes() == reference.tobytes(),
                         "typing %r changed the window" % text)
        session.click(*PICTURE)
        went_on(session, "a click where no picture shows, after the wrong codes")

        answer_cheat(session, CODES["showAll"])
        session.click(*LABEL8)
        went_on(session, "a click on the cover patch Label8")
        session.click(*PICTURE)
        status = session.wait_exit()
        driver.check(status == 0, "a click on the picture ended the game with status %d" % status)


if __name__ == "__main__":
    driver.main(test)
