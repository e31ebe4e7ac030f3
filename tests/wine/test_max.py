"""To MAX under Wine: cheat 381 shows the two boxes, then twenty right turns by real clicks.
After each, the picture shows 17 px a point from its left edge and no more; the patches cover
it from 5, 8 and 15 points on (and not the point before: at 14 the picture already reaches
into the third patch's place); at 20 the score reads "MAX", Start stays disabled and the whole
picture shows."""

import winedriver
from winedriver import form1
from winedriver import PATCHES, PICTURE, SCORE, check, rect, region

PIXELS_PER_POINT = form1.GAME["pixelsPerPoint"]
MAX_SCORE = form1.MAX_SCORE
# The patch (by its label's number) that each score milestone shows.
MILESTONES = {int(name[len("Label"):]): int(score)
              for score, name in form1.GAME["patchAt"].items()}


def shown_part(box, score):
    """The part of a rectangle that lies over the shown part of the picture."""
    x, y, width, height = box
    pic_x = rect(PICTURE)[0]
    right = min(x + width, pic_x + PIXELS_PER_POINT * score)
    return (x, y, right - x, height) if right > x else None


def uniform(image, box, colour):
    return all(pixel == colour for pixel in region(image, box).getdata())


def check_picture(image, score, face):
    x, y, width, height = rect(PICTURE)
    edge = x + PIXELS_PER_POINT * score
    column = lambda at: [image.getpixel((at, row)) for row in range(y, y + height)]
    if score > 0:
        drawn = sum(1 for pixel in column(edge - 1) if pixel != face)
        check(drawn > height // 2, "score %d: the picture's last column (x %d) is not drawn"
              % (score, edge - 1))
    if score < MAX_SCORE:
        stray = sum(1 for pixel in column(edge) if pixel != face)
        check(stray == 0, "score %d: the picture shows beyond x %d" % (score, edge))


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        state = session.cheat("381")
        check(session.text_box(state, 1)["visible"] and session.text_box(state, 2)["visible"],
              "cheat 381 did not show Text1 and Text2")
        face = None
        for score in range(1, MAX_SCORE + 1):
            state = session.play_right_turn()
            image = session.grab()
            face = face or image.getpixel((rect(PICTURE)[0] + form1.GAME["picturePixels"][0] + 5,
                                           rect(PICTURE)[1] + 5))
            check_picture(image, score, face)
            for patch, milestone in MILESTONES.items():
                part = shown_part(rect(PATCHES[patch]), score)
                if part is None:
                    continue
                covered = uniform(image, part, face)
                check(covered == (score >= milestone),
                      "score %d: Label%d %s" % (score, patch,
                                                 "covers the picture" if covered else
                                                 "does not cover the picture"))
            check(session.command(state, 1)["enabled"] == (score < MAX_SCORE),
                  "score %d: Start enabled is %s" % (score, session.command(state, 1)["enabled"]))
        tree = session.accessible()
        check(winedriver.item_at(tree, state, SCORE)["name"] == form1.TEXTS["max"],
              "the score reads %r, not %r" % (winedriver.item_at(tree, state, SCORE)["name"],
                                              form1.TEXTS["max"]))
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
