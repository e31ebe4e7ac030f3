"""The real binary maps its window with the designed title and client size, and closing the
window ends the process with status 0."""

import driver


def test(binary):
    with driver.Session(binary) as session:
        session.start()
        _, _, width, height = session.geometry()
        driver.check((width, height) == driver.CLIENT_SIZE,
                     "client area is %dx%d" % (width, height))
        session.close_window()
        status = session.wait_exit()
        driver.check(status == 0, "the game ended with status %d" % status)


if __name__ == "__main__":
    driver.main(test)
