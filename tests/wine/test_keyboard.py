"""A whole turn under Wine by the keyboard alone: Space on Start, Tab to Stop and Space, Tab
along the designed order (one stop per option button, disabled and hidden controls skipped) to
the first option, Space picks it and each arrow moves the pick on by one, Tab on to "Vyhodnoť",
Space evaluates; the focus then returns to Start, and Enter starts the next turn."""

import time

import winedriver
from winedriver import COLUMNS, SCORE, check


def expect_focus(session, design, what):
    wanted = winedriver.rect(design)
    return session.wait_for(
        lambda s: [c["rect"] for c in s["children"] if c["focused"]] == [wanted],
        "the focus on %s" % what, timeout=5)


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        session.focus_window()
        expect_focus(session, winedriver.COMMANDS[1], "Start when the window opens")
        session.key("space")
        state = session.wait_for(lambda s: session.command(s, 2)["enabled"], "Space on Start")
        session.key("Tab")
        expect_focus(session, winedriver.COMMANDS[2], "Stop after one Tab")
        time.sleep(0.3)  # a tick or two
        session.key("space")
        state = session.wait_for(lambda s: session.option_button(s, 0)["enabled"], "Space on Stop")
        column = session.ball_column(state)

        session.key("Tab")
        expect_focus(session, winedriver.COMMANDS[3], "Konec (Start is disabled)")
        session.key("Tab")
        expect_focus(session, winedriver.option(0), "the first option")
        session.key("space")
        state = session.wait_for(lambda s: session.text_box(s, 1)["text"] == "0",
                                 "Space picking the first option")
        check(session.command(state, 4)["enabled"], "the pick did not enable Vyhodnoť")
        # Each arrow is one pick of the next option.
        for at in range(1, column + 1):
            session.key("Right")
            state = session.wait_for(lambda s: session.text_box(s, 1)["text"] == str(at),
                                     "Right picking option %d" % at)
            check([session.option_button(state, c)["checked"] for c in range(COLUMNS)]
                  == [int(c == at) for c in range(COLUMNS)], "option %d not alone selected" % at)
        expect_focus(session, winedriver.option(column), "the picked option")

        for at in range(column + 1, COLUMNS):
            session.key("Tab")
            expect_focus(session, winedriver.option(at), "option %d" % at)
        session.key("Tab")
        expect_focus(session, winedriver.COMMANDS[4], "Vyhodnoť, past the hidden text boxes")
        session.key("space")
        state = expect_focus(session, winedriver.COMMANDS[1], "Start after the evaluation")
        tree = session.accessible()
        check(winedriver.item_at(tree, state, SCORE)["name"] == "1",
              "the keyboard turn did not score a point")

        session.key("Return")
        session.wait_for(lambda s: session.command(s, 2)["enabled"], "Enter on Start")
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
