"""What a screen reader is told under Wine, as one sequence: a listener in the same prefix hears
every live-region announcement of a whole session (a wrong turn, a right turn, "?", a wrong
code, Cancel, "40404", "509", "381", "381" again, Start, Stop, a pick, and last the evaluation
of that pick) in order, and the list is the fixture's: one for each result and for each code
that changed something, none for anything else. The last result, heard last, shows that
nothing said before it was missed."""

import winedriver
from winedriver import CHEAT_TITLE, COMMANDS, ERROR_TITLE, check, form1

CODES = form1.TEXTS["codes"]


def said_after(codes):
    for sequence in form1.SPOKEN["cheatSequences"]:
        if sequence["codes"] == codes:
            return sequence["said"]
    raise KeyError(codes)


def result(right, score):
    """A result as the form announces it: the result's caption, the score in its
    description."""
    return (form1.result_text(right), form1.result_description(score))


def turn(session, right):
    """Start, a tick, Stop, a pick (the ball's column or another) and Vyhodnoť."""
    session.press(COMMANDS[1])
    session.wait_for(lambda s: session.text_box(s, 2)["text"] != "", "a tick")
    session.press(COMMANDS[2])
    state = session.wait_for(lambda s: session.option_button(s, 0)["enabled"], "Stop")
    column = session.ball_column(state)
    session.press(winedriver.option(column if right else (column + 3) % form1.COLUMNS))
    session.wait_for(lambda s: session.command(s, 4)["enabled"], "the pick")
    session.press(COMMANDS[4])
    session.wait_for(lambda s: not session.command(s, 4)["enabled"], "the evaluation")


def wrong_answer(session, how, *answer):
    session.press(COMMANDS[5])
    session.open_box(CHEAT_TITLE, "the input box for %s" % how)
    session.probe("answer", *answer)
    session.open_box(ERROR_TITLE, "the error box after %s" % how)
    session.probe("answer", "button", "OK")
    session.wait_for(lambda s: not s.get("box"), "the error box closing after %s" % how)


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        heard = session.listen()
        expected = []

        turn(session, right=False)
        expected.append(result(False, -1))
        turn(session, right=True)
        expected.append(result(True, 0))
        session.press(COMMANDS[6])
        expected.append((form1.said_help(), ""))
        wrong_answer(session, "a wrong code", "type", CODES["showBoxes"][::-1])
        wrong_answer(session, "Zrušit", "button", "Zrušit")
        codes = [CODES["showAll"], CODES["hidePatches"], CODES["showBoxes"], CODES["showBoxes"]]
        for code in codes:
            session.cheat(code)
        # A cheat's announcement has nothing more to say than its words.
        expected += [(said, "") for said in said_after(codes[:2])]
        expected += [(said, "") for said in said_after(codes[2:])]

        session.press(COMMANDS[1])
        session.wait_for(lambda s: session.text_box(s, 2)["text"] != "", "a tick")
        session.press(COMMANDS[2])
        state = session.wait_for(lambda s: session.option_button(s, 0)["enabled"], "Stop")
        column = session.ball_column(state)
        session.press(winedriver.option(column))
        session.wait_for(lambda s: session.command(s, 4)["enabled"], "the pick")
        last = result(True, 1)
        session.press(COMMANDS[4])
        expected.append(last)

        def live(events):
            return [(name, description) for kind, name, description in events if kind == "live"]
        events = heard(until=lambda events: last in live(events),
                       what="the last result, %r" % (last,))
        said = live(events)
        check(said == expected, "a screen reader was told, in order:\n    %s\nnot:\n    %s"
              % ("\n    ".join(map(repr, said)), "\n    ".join(map(repr, expected))))
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
