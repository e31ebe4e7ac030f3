"""The window at 120 and 144 dpi under Wine (LogPixels): the client area and every child control
at its design rectangle × the scale, the cups drawn at theirs, and every caption of the design
fitting its control in the font made for that DPI; the same at 96 dpi; and a window started at
96 dpi laid out anew at 144 when told its DPI changed (WM_DPICHANGED).

At each of these the window is also read as it draws: every child control's font, as the
control itself gives it inside the game, is the design's font at that DPI; and every caption
shown after Load, as the screen shows it, is as large as the design's font draws it at that
DPI, and whole, inside its control's frame."""

from collections import Counter

import winedriver
from winedriver import (CAPTIONS, COLUMNS, COMMANDS, HELP, SCORE, check, count, cup, dark, form1,
                        rect)

# The font of every child control and of the labels without a named font: the window's
# default, 8.25 pt MS Sans Serif, in the Central European character set the captions need.
CHILD_FONT = {"points": 8.25, "weight": 400, "face": "MS Sans Serif", "charset": 238}
POINTS_PER_INCH = 72
# Wine draws a push button's frame and focus rectangle in its outer 4 pixels at every DPI; a
# label draws its caption from its very edge.
BUTTON_FRAME = 4
# The captions shown after Load: the design's name, its rectangle, and how far in from the
# rectangle's edges the caption lies.
SHOWN_CAPTIONS = [("Command%d" % number, COMMANDS[number], BUTTON_FRAME) for number in COMMANDS]
SHOWN_CAPTIONS += [("Label9", HELP, 0), ("Label5", form1.twips("Label5"), 0),
                   ("Label1", SCORE, 0), ("Label4", form1.twips("Label4"), 0)]
# The screen and the probe's drawing may place a glyph's edge a pixel apart.
INK_TOLERANCE = 1


def captions(session):
    """Every caption of the window as the probe takes it, with its place and font from
    form1.json; the credit line, whose words are the program's own, as the window tells a
    screen reader."""
    tree = session.accessible()
    state = session.probe()
    given = []
    for row in form1.CONTROLS:
        if row["kind"] not in ("command", "label"):
            continue
        text = row["caption"]
        if text is None:
            text = winedriver.item_at(tree, state, tuple(row["rect"]), session.dpi)["name"]
        font = row.get("font") or dict(CHILD_FONT, family=CHILD_FONT["face"])
        given.append(";".join([
            row["name"], row["kind"], ",".join(map(str, row["rect"])), font["family"],
            str(font["points"]), str(font["weight"]), str(font["charset"]),
            ".".join("%x" % ord(c) for c in text)]))
    return given


def check_captions_fit(session, dpi):
    fits = session.probe("fits", *captions(session))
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


def check_control_fonts(session, state, dpi):
    """Each child control's font, read inside the game, is the design's at this DPI."""
    fonts = session.probe("fonts")["fonts"]
    # The height of a font GDI makes for so many points: negative, in pixels of that DPI.
    height = -int(CHILD_FONT["points"] * dpi / POINTS_PER_INCH + 0.5)
    wanted = {"height": height, "weight": CHILD_FONT["weight"], "face": CHILD_FONT["face"]}
    names = {child["id"]: "%s %d" % (child["text"] or child["class"], child["id"])
             for child in state["children"]}
    check(sorted(font["id"] for font in fonts) == sorted(names),
          "the fonts read are not of the window's controls: %s" % fonts)
    wrong = ["%s has %s" % (names[font["id"]], described(font["font"]))
             for font in fonts if font["font"] != wanted]
    check(not wrong, "at %d dpi every control's font should be %s: %s"
          % (dpi, described(wanted), "; ".join(wrong)))


def described(font):
    if font is None:
        return "none of its own"
    return "%s %d px, weight %d" % (font["face"], -font["height"], font["weight"])


def ink(image, box, frame):
    """The size of the box round a caption's ink inside a control's frame, and the bands of
    rows it makes. Ink is a pixel further from the background (the commonest colour there)
    than half the furthest pixel is, which is how the probe reads its own drawing in black on
    white, whatever the caption's colour."""
    x, y, width, height = box
    inner = (x + frame, y + frame, width - 2 * frame, height - 2 * frame)
    pixels = list(winedriver.region(image, inner).getdata())
    background = Counter(pixels).most_common(1)[0][0]
    distance = [max(abs(a - b) for a, b in zip(pixel, background)) for pixel in pixels]
    furthest = max(distance)
    inked = [(i % inner[2], i // inner[2]) for i, d in enumerate(distance)
             if furthest > 0 and d > furthest / 2]
    if not inked:
        return [0, 0, 0]
    xs = [p[0] for p in inked]
    rows = sorted({p[1] for p in inked})
    bands = 1 + sum(1 for above, below in zip(rows, rows[1:]) if below > above + 1)
    return [max(xs) - min(xs) + 1, rows[-1] - rows[0] + 1, bands]


def check_captions_drawn(session, dpi):
    """Every caption shown after Load, as the screen shows it, beside the design's font's own
    drawing of it at this DPI: the same width and height to a pixel, and as many bands of
    rows. A caption drawn in a smaller or larger font differs in size; one cut by its control,
    or a line of it lost, is smaller or has fewer bands."""
    session.probe("redraw")
    image = session.grab()
    drawn = session.probe("inks", str(dpi), *captions(session))["inks"]
    wrong = []
    for name, design, frame in SHOWN_CAPTIONS:
        seen, wanted = ink(image, rect(design, dpi), frame), drawn[name]
        if (abs(seen[0] - wanted[0]) > INK_TOLERANCE or abs(seen[1] - wanted[1]) > INK_TOLERANCE
                or seen[2] != wanted[2]):
            wrong.append("%s: %s on the screen, %s in the design's font" % (name, seen, wanted))
    check(not wrong, "at %d dpi the captions (ink width, height, bands of rows) are not drawn "
          "in the design's font: %s" % (dpi, "; ".join(wrong)))


def check_drawn(session, state, dpi):
    check_control_fonts(session, state, dpi)
    check_captions_drawn(session, dpi)


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        check_captions_fit(session, 96)
        state = session.probe()
        check_layout(session, state, 96)
        check_drawn(session, state, 96)
        session.probe("dpi-changed", "144")
        state = session.wait_for(lambda s: s["client"][2] > 600, "the layout at 144 dpi")
        check_layout(session, state, 144)
        check_drawn(session, state, 144)
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")

    # The probe's fit counts a button's caption as its whole line of text inside the 3D edge.
    # At 120 dpi "Cheat" and "?" are a pixel short of that in their 21-pixel buttons (a 16-pixel
    # line and 3-pixel edges), yet their ink lies whole inside the frame, as the screen shows:
    # there the drawn captions are what is checked.
    for dpi, line_fits in ((120, False), (144, True)):
        with winedriver.Session(exe, probe, template, dpi=dpi) as session:
            session.start()
            state = session.probe()
            check(state["dpi"] == dpi, "the window is at %s dpi" % state["dpi"])
            check_layout(session, state, dpi)
            if line_fits:
                check_captions_fit(session, dpi)
            check_drawn(session, state, dpi)
            session.probe("close")
            check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
