"""What the page draws, read from screenshots: the evaluated ball's light red outline about
3 px thick, and the hopping ball's window-text outline 1 px thick once the next Start sets it
going; the no-drop pointer over the shown picture, and none over the form's background, a
patch or the picture's part not yet revealed."""

import browser
from browser import form1

# VB's no-drop pointer is a circle with a slash: CSS calls that one not-allowed (CSS's no-drop
# is an arrow or a hand with a small circle beside it).
CURSORS = {"no-drop": "not-allowed"}
THICK = {3: (2, 3, 4), 1: (1, 2)}  # a ring's width and what anti-aliasing lets it measure


def ball_pictures(session):
    """Every ball's rectangle in form1.json as drawn in one screenshot, by column (a hidden
    ball has no box of its own to read)."""
    rects = [form1.pixels("Shape2", c) for c in range(session.fixture.columns)]
    left, top = session.form_point(rects[0][0], rects[0][1])
    right = max(r[0] + r[2] for r in rects)
    bottom = max(r[1] + r[3] for r in rects)
    strip = session.screenshot(left, top, right - rects[0][0], bottom - rects[0][1])
    return [strip.crop(r[0] - rects[0][0], r[1] - rects[0][1], r[2], r[3]) for r in rects]


def check_ring(session, picture, outline, what):
    expected = browser.rgb(session.resolve_colour(browser.css_colour(outline["borderColour"])))
    face = browser.rgb(session.resolve_colour(browser.css_colour(form1.FORM["backColour"])))
    sides = picture.ring(expected, face)
    allowed = THICK[outline["borderWidth"]]
    session.expect(all(side in allowed for side in sides),
                   "%s's outline is drawn %s px thick (left, right, top, bottom), not %d px of "
                   "%s" % (what, sides, outline["borderWidth"], expected))
    nearest = picture.nearest(expected)
    session.expect(browser.distance(nearest, expected) <= 8, "%s's outline is drawn nowhere in "
                   "%s: its nearest pixel is %s" % (what, expected, nearest))


# How far two screenshots of the same drawing may differ: the cups' anti-aliased edges come out
# up to about 20 apart from one raster to the next; a ball's outline is 100 or more off the face.
ALIKE = 40


def same(picture, reference):
    """Whether two pictures of a box are drawn alike."""
    return all(browser.distance(p, q) <= ALIKE for row, other in zip(picture.rows, reference.rows)
               for p, q in zip(row, other))


def differences(picture, reference):
    """Where two pictures of a box differ: a few (x, y, drawn, reference)."""
    return [(x, y, p, q) for y, (row, other) in enumerate(zip(picture.rows, reference.rows))
            for x, (p, q) in enumerate(zip(row, other)) if browser.distance(p, q) > ALIKE][:4]


def check_outlines(session):
    # The balls' boxes with no ball shown: the cups' rings cross their corners.
    empty = ball_pictures(session)
    session.turn(browser.right, 0)
    column = session.shown_balls()[0]
    pictures = ball_pictures(session)
    check_ring(session, pictures[column], form1.GAME["evaluatedBall"],
               "the evaluated ball #Shape2_%d" % column)
    others = [c for c, p in enumerate(pictures) if c != column and not same(p, empty[c])]
    session.expect(not others, "after Vyhodnoť something is drawn in the hidden balls' boxes %s"
                   % others)

    session.start()
    hopping = session.resolve_colour(browser.css_colour(form1.GAME["hoppingBall"]["borderColour"]))
    session.wait("the first hop to show a ball in %s" % hopping,
                 lambda: session.ball_colour(session.shown_balls()[0]) == hopping)
    pictures = ball_pictures(session)
    drawn = [c for c, p in enumerate(pictures) if not same(p, empty[c])]
    session.expect(len(drawn) == 1, "while the ball hops one ball's box should be drawn in, "
                   "not those of %s: %s" % (drawn, [differences(pictures[c], empty[c])
                                                    for c in drawn]))
    check_ring(session, pictures[drawn[0]], form1.GAME["hoppingBall"],
               "the hopping ball #Shape2_%d" % drawn[0])


def check_cursor(session):
    expected = CURSORS[form1.control("Image1")["cursor"]]
    left, top, width, height = form1.pixels("Image1")
    session.turn(browser.right, 0)
    point = form1.GAME["pixelsPerPoint"]
    cases = [("the shown picture", (left + point / 2, top + height / 2), "Image1", True),
             ("the picture's part not yet revealed", (left + width / 2, top + height / 2),
              "Form1", False),
             ("the form's background", (left / 2, top + height / 2), "Form1", False)]
    for patch in ("Label6", "Label7", "Label8"):
        x, y, w, h = form1.pixels(patch)
        cases.append(("the patch #%s" % patch, (x + w / 2, y + h / 2), patch, False))
    # The patches come with 40404, which shows the whole picture: they go last.
    for what, (x, y), owner, no_drop in cases:
        if owner.startswith("Label") and not session.shown(owner):
            session.answer_cheat(browser.CHEAT_CODES["whole picture"])
            session.wait("the patches to show", lambda: session.shown("Label8"))
        found = session.cursor_at(*session.form_point(x, y))
        session.expect(found and found[0] == owner, "over %s lies %s, not #%s"
                       % (what, found, owner))
        session.expect((found[1] == expected) == no_drop, "over %s the pointer is %r, %s"
                       % (what, found[1], "not %r (a circle with a slash)" % expected if no_drop
                          else "the picture's own"))


def test(context):
    with context.session() as session:
        check_outlines(session)
    with context.session() as session:
        check_cursor(session)


if __name__ == "__main__":
    browser.main(test)
