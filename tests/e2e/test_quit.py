""""Konec" ends the real process at once with status 0, in the fresh game and while the ball
hops."""

import time

import driver

START = driver.middle("Command1")
KONEC = driver.middle("Command3")


def test(binary):
    for hopping in (False, True):
        with driver.Session(binary) as session:
            session.start()
            if hopping:
                session.click(*START)
                time.sleep(0.5)
                driver.check(session.running(), "the game ended on Start")
            session.click(*KONEC)
            status = session.wait_exit()
            driver.check(status == 0, "Konec ended the game with status %d" % status)


if __name__ == "__main__":
    driver.main(test)
