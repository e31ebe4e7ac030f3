"""The mouse on the picture, by WebDriver's pointer actions: a press on the shown picture let go
off it, a press off it let go on it, a click on the part of Image1 not yet revealed and a click
on each patch over the shown picture all leave the game going (the ball hops on); a click on
the shown part ends it."""

import browser
from browser import form1

PICTURE = browser.element_id("Image1")


def picture_point(session, x, y):
    """A point of the picture, x and y px from its top-left, in viewport px."""
    left, top, _, _ = session.fixture.rect(PICTURE)
    return session.form_point(left + x, top + y)


def check_goes_on(session, what):
    session.expect(not session.ended(), "%s ended the game" % what)
    session.watch_balls()
    session.wait("the ball to hop on after %s" % what,
                 lambda: len(session.ball_log()) >= 2)


def check_ends(session, what):
    session.wait("%s to end the game (data-ended=1)" % what, session.ended)


def test(context):
    point = form1.GAME["pixelsPerPoint"]
    height = form1.pixels("Image1")[3]
    with context.session() as session:
        score = session.turn(browser.right, 0)
        shown = session.box(PICTURE)[2]
        session.expect(abs(shown - point * score) < 0.5, "at %d point the picture shows %g px"
                       % (score, shown))
        session.start()
        on_picture = picture_point(session, point / 2, height / 2)
        off_picture = picture_point(session, point * 6, height / 2)
        found = session.cursor_at(*off_picture)
        session.expect(found and found[0] == "Form1", "the picture's part not yet revealed is "
                       "not the form's background: %s lies there" % found)
        session.drag(on_picture, off_picture)
        check_goes_on(session, "a press on the picture let go off it")
        session.drag(off_picture, on_picture)
        check_goes_on(session, "a press off the picture let go on it")
        session.click_at(*off_picture)
        check_goes_on(session, "a click on the picture's part not yet revealed")
        session.click_at(*on_picture)
        check_ends(session, "a click on the shown picture")

    with context.session() as session:
        session.answer_cheat(browser.CHEAT_CODES["whole picture"])
        session.wait("the patches to show", lambda: session.shown("Label8"))
        session.start()
        for patch in ("Label6", "Label7", "Label8"):
            x, y = session.centre(patch)
            found = session.cursor_at(x, y)
            session.expect(found and found[0] == patch, "#%s is not in front at its middle: %s "
                           "lies there" % (patch, found))
            session.click(patch)
            check_goes_on(session, "a click on the patch #%s" % patch)
        session.click_at(*picture_point(session, 8, 8))
        check_ends(session, "a click on the whole picture")


if __name__ == "__main__":
    browser.main(test)
