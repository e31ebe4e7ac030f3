"""The live region, every change of it recorded as it happens over one scripted session (wrong
turn, right turn, "?", a wrong code, Zrušit, 40404, 509, 381, 381 again, Start, Stop, two picks,
Vyhodnoť), held whole and in order to form1.json: one announcement for each result and for
each cheat that changed something, none for anything else, none said twice."""

import time

import browser
from browser import form1

CODES = browser.CHEAT_CODES


def cheat_words(codes):
    """What form1.json has the live region say for a run of codes."""
    for sequence in form1.SPOKEN["cheatSequences"]:
        if sequence["codes"] == codes:
            return sequence["said"]
    raise browser.Failure("form1.json has no cheat sequence %s" % codes)


def test(context):
    with context.session() as session:
        expected = []

        def step(name, action, words):
            """Runs one step and holds the region's record so far to what should have been
            said by its end."""
            action()
            expected.extend(words)
            if words:
                session.wait("the live region to have said %s after %s" % (expected, name),
                             lambda: len(session.said()) >= len(expected))
            found = session.said()
            session.expect(found == expected, "after %s the live region said %s, form1.json "
                           "has it say %s" % (name, found, expected))

        session.expect(session.said() == [], "the live region spoke before any input: %s"
                       % session.said())
        step("a wrong turn", lambda: session.turn(browser.wrong, 0),
             [form1.said_result(False, -1)])
        step("a right turn", lambda: session.turn(browser.right, -1),
             [form1.said_result(True, 0)])

        def help_button():
            session.expect(not session.shown("Label9"), "the rule shows after a turn")
            session.click("Command6")
            session.wait("? to show the rule", lambda: session.shown("Label9"))
        step('"?"', help_button, [form1.said_help()])

        def wrong_code():
            session.answer_cheat(form1.TEXTS["notCodes"][4])
            session.close_error_box()
        step("a wrong code", wrong_code, [])

        def cancelled():
            session.answer_cheat(CODES["position boxes"], by="cancel")
            session.close_error_box()
        step("Zrušit", cancelled, [])
        step("40404", lambda: session.answer_cheat(CODES["whole picture"]),
             cheat_words([CODES["whole picture"]]))
        step("509 after 40404", lambda: session.answer_cheat(CODES["patches hidden"]),
             cheat_words([CODES["whole picture"], CODES["patches hidden"]])[1:])
        step("381", lambda: session.answer_cheat(CODES["position boxes"]),
             cheat_words([CODES["position boxes"]]))

        def again():
            session.answer_cheat(CODES["position boxes"])
            # The box closed and the game's answer to the code has run: what it says is in
            # the record before the next input.
            session.expect(session.open_dialogs() == [], "381 again opened %s"
                           % session.open_dialogs())
        step("381 again", again, [])

        column = [None]

        def start_stop():
            session.start()
            time.sleep(2 * browser.TICK)
            column[0] = session.stop()
        step("Start and Stop", start_stop, [])

        def picks():
            session.pick(browser.wrong(column[0]))
            session.pick(column[0])
        step("two picks", picks, [])
        step("Vyhodnoť", session.evaluate, [form1.said_result(True, 1)])


if __name__ == "__main__":
    browser.main(test)
