"""The cheat dialog of the real binary, typed into with xdotool: a wrong code brings the error
box and changes nothing; after "40404" a click on a cover patch leaves the game running and a
click on the picture ends it with status 0."""

import time

import driver
from driver import form1

SETTLE = 0.5  # seconds for a click that must not end the game to show that it did not

CHEAT = driver.middle("Command5")
LABEL8 = driver.middle("Label8")
PICTURE = tuple(corner + 10 for corner in driver.rect("Image1")[:2])
CODES = form1.TEXTS["codes"]


def wait_for_dialog(session, title, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        driver.check(session.running(), "the game ended while opening %r" % title)
        found = session.xdotool("search", "--onlyvisible", "--name", "^%s$" % title,
                                check_status=False).split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise driver.Failure("no dialog titled %r appeared" % title)


def wait_gone(session, dialog, timeout=10):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = session.xdotool("search", "--onlyvisible", "--name", ".", check_status=False)
        if dialog not in shown.split():
            return
        time.sleep(0.05)
    raise driver.Failure("dialog %s did not close" % dialog)


def answer_cheat(session, text):
    session.click(*CHEAT)
    box = wait_for_dialog(session, form1.TEXTS["cheatTitle"])
    session.xdotool("windowfocus", "--sync", box)
    session.xdotool("type", "--delay", "20", text)
    session.xdotool("key", "Return")
    wait_gone(session, box)


def still_running_after_click(session, point):
    session.click(*point)
    time.sleep(SETTLE)
    return session.running()


def test(binary):
    with driver.Session(binary) as session:
        session.start()
        driver.check(still_running_after_click(session, PICTURE),
                     "a click where no picture shows ended the game")

        answer_cheat(session, "5O9")
        error = wait_for_dialog(session, form1.TEXTS["errorTitle"])
        session.xdotool("windowfocus", "--sync", error)
        session.xdotool("key", "Return")
        wait_gone(session, error)
        driver.check(still_running_after_click(session, PICTURE),
                     "a wrong code revealed the picture")

        answer_cheat(session, CODES["showAll"])
        driver.check(still_running_after_click(session, LABEL8),
                     "a click on a cover patch ended the game")
        session.click(*PICTURE)
        status = session.wait_exit()
        driver.check(status == 0, "a click on the picture ended the game with status %d" % status)


if __name__ == "__main__":
    driver.main(test)
