"""Two whole turns under Wine by real clicks: Start sets the ball hopping every 150 ms (its hops
counted from Text2, which follows every tick even while hidden), Stop hides it, a pick enables
"Vyhodnoť", and the evaluation shows the ball light red in its column, the result that fits the
pick and the new score, to the eye and through the form's IAccessible; a listener in the same
prefix hears the result as a live region and the score's new name, as a screen reader would.
The first pick is the ball's column, the second is not."""

import statistics

import winedriver
from winedriver import form1
from winedriver import (COLUMNS, RIGHT, SCORE, WRONG, ball, check, count, dark, dark_red,
                        green, light_red, rect)

TICK_MS = form1.GAME["hopIntervalMs"]
WATCH_MS = 2400


def check_hops(session):
    watched = session.probe("watch", str(session.text_box(session.probe(), 2)["id"]),
                            str(WATCH_MS))
    times = [at for at, _ in watched["changes"]]
    check(len(times) >= 8, "only %d hops seen in %d ms" % (len(times), WATCH_MS))
    intervals = [b - a for a, b in zip(times, times[1:])]
    # A hop to the same column shows no change, so an interval may span several ticks. The
    # probe may see a hop late (by tens of ms on a busy machine) and the next one on time, so
    # one short interval alone proves nothing; more hops than ticks in the whole watch does.
    span = times[-1] - times[0]
    check(len(intervals) <= span / TICK_MS + 1,
          "%d hops in %.0f ms, more than one a tick: %s" % (len(intervals), span, intervals))
    singles = [i for i in intervals if i < 1.5 * TICK_MS]
    check(singles and 120 <= statistics.median(singles) <= 200,
          "hops are not 150 ms apart: %s" % intervals)
    ticks = sum(round(i / TICK_MS) for i in intervals)
    check(ticks >= span / TICK_MS - 2, "ticks missing: %d in %.0f ms" % (ticks, span))


def no_ball_shows(image):
    for column in range(COLUMNS):
        x, y, width, _ = rect(ball(column))
        if count(image, (x + width // 2 - 2, y, 5, 3), dark):
            return column
    return None


def play_turn(session, right):
    session.press(winedriver.COMMANDS[1])
    state = session.probe()
    check(session.command(state, 2)["enabled"], "Start did not enable Stop")
    check(all(not session.option_button(state, c)["enabled"]
              and session.option_button(state, c)["checked"] == 0 for c in range(COLUMNS)),
          "option buttons enabled or selected while the ball hops")
    check_hops(session)

    session.press(winedriver.COMMANDS[2])
    state = session.probe()
    check(not session.command(state, 1)["enabled"], "Start still enabled after Stop")
    check(all(session.option_button(state, c)["enabled"] for c in range(COLUMNS)),
          "option buttons not enabled after Stop")
    column = session.ball_column(state)
    shows = no_ball_shows(session.grab())
    check(shows is None, "a ball shows in column %s after Stop" % shows)

    picked = column if right else (column + 3) % COLUMNS
    session.press(winedriver.option(picked))
    state = session.probe()
    check(session.option_button(state, picked)["checked"] == 1, "option %d not selected" % picked)
    check(session.command(state, 4)["enabled"], "the pick did not enable Vyhodnoť")
    check(session.text_box(state, 1)["text"] == str(picked), "Text1 does not hold the pick")

    heard = session.listen(2500)
    session.press(winedriver.COMMANDS[4])
    state = session.probe()
    check(session.command(state, 1)["enabled"] and session.command(state, 1)["focused"],
          "after Vyhodnoť Start is not enabled with the focus")
    check(not session.command(state, 2)["enabled"] and not session.command(state, 4)["enabled"],
          "Stop or Vyhodnoť enabled after the evaluation")
    return column, state, heard()


def outline_band(image, box, test):
    """How thick the ball's outline is drawn on its left, along its middle row: the first run
    of pixels that pass the test, from the box's left edge inwards."""
    x, y, width, height = box
    run = 0
    for dx in range(width // 2):
        if test(image.getpixel((x + dx, y + height // 2))):
            run += 1
        elif run:
            break
    return run


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        score = 0
        for right in (True, False):
            column, state, heard = play_turn(session, right)
            score += 1 if right else -1
            result = form1.result_text(right)
            heard = [(kind, name) for kind, name, _ in heard]
            check(("live", result) in heard and ("name", form1.shown_score(score)) in heard,
                  "a screen reader was not told the result %s and the score %d: %s"
                  % (result, score, heard))
            image = session.grab()
            for other in range(COLUMNS):
                reds = count(image, rect(ball(other)), light_red)
                check((reds > 10) == (other == column),
                      "column %d: %d light red pixels; the ball was in %d" % (other, reds, column))
            width = form1.GAME["evaluatedBall"]["borderWidth"]
            band = outline_band(image, rect(ball(column)), light_red)
            check(abs(band - width) <= 1, "the evaluated ball's outline is drawn %d px thick, "
                  "not %d px" % (band, width))
            greens = count(image, rect(RIGHT), green)
            dark_reds = count(image, rect(WRONG), dark_red)
            check((greens > 50) == right and (dark_reds > 50) == (not right),
                  "result drawn: %d green, %d dark red pixels, pick right: %s"
                  % (greens, dark_reds, right))
            tree = session.accessible()
            shown_right = winedriver.shown(winedriver.item_at(tree, state, RIGHT))
            shown_wrong = winedriver.shown(winedriver.item_at(tree, state, WRONG))
            check(shown_right == right and shown_wrong == (not right),
                  "accessible results: %s %s, %s %s" % (form1.result_text(True), shown_right,
                                                        form1.result_text(False), shown_wrong))
            score_item = winedriver.item_at(tree, state, SCORE)
            check(score_item["name"] == form1.shown_score(score), "score %r, expected %d" % (
                score_item["name"], score))
            result = winedriver.item_at(tree, state, RIGHT if right else WRONG)
            check(result["description"] == form1.result_description(score),
                  "the result's description: %r" % result["description"])
            alerts = [c for c in tree["children"] if c["role"] == 8]  # ROLE_SYSTEM_ALERT
            check([(a["name"], a["description"]) for a in alerts]
                  == [(form1.result_text(right), form1.result_description(score))],
                  "the announcement: %s" % alerts)
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
