"""The window at 144 dpi under Wine (LogPixels): the client area and every child control at
its design rectangle × 1.5, the cups drawn at theirs, and every caption of the design fitting
its control in the font made for that DPI; the same fit at 96 dpi; and a window started at
96 dpi laid out anew at 144 when told its DPI changed (WM_DPICHANGED)."""

import winedriver
from winedriver import CAPTIONS, COLUMNS, check, count, cup, dark, rect


def check_captions_fit(session, dpi):
    fits = session.probe("fits")
    check(fits["dpi"] == dpi, "the window reports %s dpi, not %d" % (fits["dpi"], dpi))
    for caption in fits["captions"]:
        need, have = caption["need"], caption["have"]
        check(need[0] <= have[0] and need[1] <= have[1],
              "at %d dpi %s needs %s px and has %s" % (dpi, caption["name"], need, have))


def check_layout(session, state, dpi):
    width, height = winedriver.CLIENT
    check(state["client"] == [0, 0, winedriver.pixels(width, dpi),
                              winedriver.pixels(height, dpi)],
          "client area %s at %d dpi" % (state["client"], dpi))
    session.dpi = dpi  # where the controls are looked for
    for number in CAPTIONS:
        session.command(state, number)  # fails unless it stands at its rectangle
    for column in range(COLUMNS):
        session.option_button(state, column)
    for number in (1, 2):
        session.text_box(state, number)
    image = session.grab()
    for column in range(COLUMNS):
        x, y, w, h = rect(cup(column), dpi)
        inside = count(image, (x, y, w, h), dark)
        outside = count(image, (x - 3, y - 3, w + 6, h + 6), dark) - inside
        check(inside > 300 * (dpi / 144) ** 2 and outside == 0,
              "cup %d at %d dpi: %d dark pixels inside its rectangle, %d around it"
              % (column, dpi, inside, outside))


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        check_captions_fit(session, 96)
        check_layout(session, session.probe(), 96)
        session.probe("dpi-changed", "144")
        state = session.wait_for(lambda s: s["client"][2] > 600, "the layout at 144 dpi")
        check_layout(session, state, 144)
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")

    dpi = 144
    with winedriver.Session(exe, probe, template, dpi=dpi) as session:
        session.start()
        state = session.probe()
        check(state["dpi"] == dpi, "the window is at %s dpi" % state["dpi"])
        check_layout(session, state, dpi)
        check_captions_fit(session, dpi)
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
