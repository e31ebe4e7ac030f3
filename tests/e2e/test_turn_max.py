"""Plays the real binary to "MAX" with real clicks, reading the ball from the screen: the
picture grows by 17 px a point, the patches appear at 5, 8 and 15 points, and at 20 the
score's caption changes and Start no longer starts a turn.

Set KUZMERKA_E2E_SHOTS to a directory to keep a screenshot of each milestone there."""

import os
import time

import driver
from driver import centre, form1
from test_turn import (EVALUATE, PATCHES, PICTURE, SCORE, START, STOP, check_evaluation,
                       drawn, evaluated, option, region, same, wait_for)

PIXELS_PER_POINT = form1.GAME["pixelsPerPoint"]
MAX_SCORE = form1.MAX_SCORE
# The score at which each patch shows, by the patch's label number.
PATCH_AT = {int(name[len("Label"):]): int(score)
            for score, name in form1.GAME["patchAt"].items()}
MILESTONES = tuple(sorted(PATCH_AT.values())) + (MAX_SCORE,)
# Turns in which the ball really hops before Stop; the rest are played faster than a hop.
HOPPING_TURNS = (3, 10)
TURN_LIMIT = 80
# Sky at the top of the picture: no pixel of that row is near the window's background.
PICTURE_ROW = PICTURE[1] + 2


def shown_picture_width(image, ready):
    """How many pixels of the picture show, counted from its left edge."""
    x, _, width, _ = PICTURE
    shown = 0
    while shown < width:
        here = image.getpixel((x + shown, PICTURE_ROW))
        before = ready.getpixel((x + shown, PICTURE_ROW))
        if max(abs(a - b) for a, b in zip(here, before)) < 40:
            break
        shown += 1
    return shown


def score_red(pixel):  # the score's caption, &H000000FF
    red, green, blue = pixel
    return red >= 200 and green <= 80 and blue <= 80


def text_width(image, rect):
    """The width of the score's red letters."""
    letters = region(image, rect)
    xs = [x for x in range(letters.width) for y in range(letters.height)
          if score_red(letters.getpixel((x, y)))]
    return max(xs) - min(xs) + 1 if xs else 0


def check_rewards(image, ready, score):
    points = max(score, 0)
    width = shown_picture_width(image, ready)
    driver.check(width == points * PIXELS_PER_POINT,
                 "at %d points %d px of the picture show" % (score, width))
    # A patch is seen only where the picture would show through it: it has the background's
    # colour there. Each lies over the picture from the milestone on.
    for number, milestone in PATCH_AT.items():
        if score >= milestone:
            driver.check(same(image, ready, PATCHES[number]),
                         "at %d points Label%d does not cover the picture" % (score, number))
    # A point short of Label8 the picture already reaches into its area.
    if score == PATCH_AT[8] - 1:
        driver.check(not same(image, ready, PATCHES[8]),
                     "at %d points the picture does not reach into Label8's area" % score)


def save(image, score):
    directory = os.environ.get("KUZMERKA_E2E_SHOTS")
    if directory:
        image.save(os.path.join(directory, "score-%02d.png" % score))


def test(binary):
    with driver.Session(binary) as session:
        session.start()
        ready = wait_for(session, drawn, "the window is drawn")
        left, top, _, _ = session.geometry()

        def at(rect):
            x, y = centre(rect)
            return str(left + x), str(top + y)

        ball = 1  # where the start-up puts it, hidden
        score = 0
        score_width = {}
        turn = 0
        while score < MAX_SCORE:
            turn += 1
            driver.check(turn <= TURN_LIMIT, "no MAX after %d turns" % TURN_LIMIT)
            if turn in HOPPING_TURNS:
                session.click(*centre(START))
                time.sleep(0.5)
                session.click(*centre(STOP))
            else:
                # Stop follows Start at once, before the first hop, in one go of the mouse.
                session.xdotool("mousemove", "--sync", *at(START), "click", "1",
                                "mousemove", "--sync", *at(STOP), "click", "1")
            pick = ball
            before = session.grab()
            session.click(*centre(option(pick)))
            session.click(*centre(EVALUATE))
            image = wait_for(session,
                             lambda shot: shot.tobytes() != before.tobytes()
                             and evaluated(ready)(shot),
                             "turn %d is evaluated" % turn)
            ball, right = check_evaluation(image, ready, pick)
            score += 1 if right else -1
            check_rewards(image, ready, score)
            score_width[score] = text_width(image, SCORE)
            if score in MILESTONES:
                save(image, score)

        print("20 points after %d turns" % turn)
        # "MAX" is three wide capitals; "20" would be no wider than the other numbers.
        widest_number = max(width for points, width in score_width.items() if points < MAX_SCORE)
        driver.check(score_width[MAX_SCORE] > 1.5 * widest_number,
                     "the caption at 20 points is %d px wide, a number %d px"
                     % (score_width[MAX_SCORE], widest_number))
        finished = image
        session.click(*centre(START))
        time.sleep(0.5)
        driver.check(session.grab().tobytes() == finished.tobytes(),
                     "Start changed the window after MAX")


if __name__ == "__main__":
    driver.main(test)
