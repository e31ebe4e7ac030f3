"""Play to MAX by real clicks, the ball's column read from the position box that cheat 381
shows: a wrong turn first (the score below 0 uncovers nothing), then every turn right. After
each, the picture shows 17 px a point from its left edge, the patches come at 5, 8 and 15
points and stay, and at 20 the score reads MAX and Start takes no more clicks."""

import time

import browser

# The patch each score brings, and from which score it shows.
PATCHES = {patch: int(score) for score, patch in browser.form1.GAME["patchAt"].items()}


def check_picture(session, score):
    fixture = session.fixture
    width = fixture.point_width() * max(score, 0)
    rect = fixture.rect("Image1")
    box = session.box("Image1")
    session.expect(abs(box[2] - width) <= 0.25,
                   "at %d points the picture shows %g px, not %g (17 px a point)"
                   % (score, box[2], width))
    if width:
        session.check_box("Image1", [rect[0], rect[1], width, rect[3]])
    for patch, from_score in PATCHES.items():
        session.expect(session.shown(patch) == (score >= from_score),
                       "at %d points #%s %s" % (score, patch,
                                                "shows" if score < from_score else "is hidden"))
        if score >= from_score:
            session.check_box(patch)


def test(context):
    fixture = context.fixture
    with context.session() as session:
        session.answer_cheat(browser.CHEAT_CODES["position boxes"])
        session.wait("the position boxes to show", lambda: session.shown("Text2"))

        score = 0
        right_from_now = False
        while score < fixture.max_score:
            session.start()
            time.sleep(2 * browser.TICK)
            column = session.stop()
            told = session.text("Text2")
            session.expect(told == str(column), "the ball hid in column %d, the position box "
                           "says %r" % (column, told))
            picked = int(told) if right_from_now else browser.wrong(int(told))
            right_from_now = True
            session.pick(picked)
            session.evaluate()
            score = session.check_result(picked, column, score)
            check_picture(session, score)

        session.expect(session.score() == "MAX", "at 20 points the score reads %r"
                       % session.score())
        session.watch_balls()
        session.click("Command1")
        time.sleep(4 * browser.TICK)
        log = session.ball_log()
        session.expect(len(log) == 1, "a click on Start at MAX set the ball hopping: %s" % log)
        session.expect(not session.enabled("Command1"), "Start is still enabled at MAX")
        session.expect(not session.enabled("Command2") and not session.enabled("Command4"),
                       "Stop or Vyhodnoť is enabled after MAX")


if __name__ == "__main__":
    browser.main(test)
