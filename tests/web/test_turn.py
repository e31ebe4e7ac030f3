"""A whole turn by real mouse clicks (WebDriver actions): Start sets one ball hopping about
every 150 ms, the hops counted from the page's own changes; Stop hides it and the hops stop;
a pick enables Vyhodnoť; Vyhodnoť shows the light red ball in the column where it hid, the
result that fits the pick, in the live region too, and the score one up or down. The cases
differ in the pick: the ball's column, another column, and another one changed to the ball's."""

import statistics
import time

import browser

HOPPING = 3.0  # seconds of hops to count


def enabled_set(session):
    return {element_id for element_id in ["Command%d" % n for n in range(1, 7)]
            + ["Option1_%d" % c for c in range(session.fixture.columns)]
            if session.enabled(element_id)}


def check_enabled(session, when, expected):
    found = enabled_set(session)
    session.expect(found == expected, "%s the enabled controls are %s, expected %s"
                   % (when, sorted(found), sorted(expected)))


def check_hops(session):
    """From Start: one ball at a time, a new column about every tick, none too soon."""
    session.watch_balls()
    session.click("Command1")
    session.wait("a ball to hop after Start", lambda: len(session.shown_balls()) == 1)
    time.sleep(HOPPING)
    session.expect(session.intervals() == 1, "%d intervals run while the ball hops, not one"
                   % session.intervals())
    log = session.ball_log()
    hops = [entry for entry in log[1:]]
    session.expect(all(len(entry["shown"]) == 1 for entry in hops),
                   "while hopping, the balls shown were %s" % [e["shown"] for e in hops])
    intervals = [b["t"] - a["t"] for a, b in zip(hops, hops[1:])]
    # A tick that lands on the same column moves nothing, so most gaps are one tick, some two.
    session.expect(len(hops) >= HOPPING / browser.TICK * 0.4,
                   "only %d hops in %g s (a hop every 150 ms makes about %d)"
                   % (len(hops), HOPPING, HOPPING / browser.TICK * 6 / 7))
    median = statistics.median(intervals)
    # No more hops than ticks: a second timer would double them, where a late tick on a busy
    # machine only brings the next one closer.
    session.expect(110 <= median <= 200
                   and len(intervals) <= sum(intervals) / (browser.TICK * 1000) + 1.5,
                   "the ball hops every %.0f ms (median; shortest %.0f ms), or more often than "
                   "a tick, not every 150 ms: %s"
                   % (median, min(intervals), [round(i) for i in intervals]))


CASES = [
    # name, picks after Stop (a function of the ball's column each), result
    ("right", [browser.right], True),
    ("wrong", [browser.wrong], False),
    ("changed to right", [browser.wrong, browser.right], True),
]


def test(context):
    columns = context.fixture.columns
    options = {"Option1_%d" % c for c in range(columns)}
    for name, picks, right in CASES:
        with context.session() as session:
            try:
                check_enabled(session, "at start", {browser.element_id(k) for k in
                                                    browser.form1.READY["enabled"]})
                session.expect(session.intervals() == 0, "%d intervals run before Start"
                               % session.intervals())
                check_hops(session)
                check_enabled(session, "while hopping", {"Command1", "Command2", "Command3",
                                                         "Command5", "Command6"})
                column = session.stop()
                session.watch_balls()
                time.sleep(5 * browser.TICK)
                log = session.ball_log()
                session.expect(len(log) == 1 and log[0]["shown"] == [],
                               "the ball hopped on after Stop: %s" % log)
                session.expect(session.intervals() == 0, "%d intervals run on after Stop"
                               % session.intervals())
                check_enabled(session, "after Stop", {"Command2", "Command3", "Command5",
                                                      "Command6"} | options)
                for choose in picks:
                    session.pick(choose(column))
                picked = picks[-1](column)
                picked_text = session.text("Text1")
                session.expect(picked_text == str(picked),
                               "after picking column %d the pick box holds %r"
                               % (picked, picked_text))
                check_enabled(session, "after the pick", {"Command2", "Command3", "Command4",
                                                          "Command5", "Command6"} | options)
                session.evaluate()
                score = session.check_result(picked, column, 0)
                session.expect(score == (1 if right else -1),
                               "the %s pick scored %d" % (name, score))
                check_enabled(session, "after Vyhodnoť", {"Command1", "Command3", "Command5",
                                                          "Command6"})
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))


if __name__ == "__main__":
    browser.main(test)
