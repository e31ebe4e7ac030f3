"""The announcements of the real binary on the accessibility bus as a sequence: over a scripted
session (a wrong turn, a right turn, "?", a wrong code, a cancelled cheat, "509", "40404",
"509", "381", "381" again, a right turn), one announcement for each result and each cheat that
changed the display, none for anything else, in order."""

import announcements
import driver
from atspi_session import Desktop


def test(binary):
    with Desktop(binary) as desk:
        desk.start_game()
        script = announcements.Script(desk).play()
        print("Announced, step by step:")
        print(script.account())
        script.check()


if __name__ == "__main__":
    driver.main(test)
