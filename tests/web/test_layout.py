"""Zoom and the desktop: the window exactly as designed wherever it fits at 100 % (535 x 431,
the design's own size, and 1280 x 800), every control at its rectangle in form1.json; the
browser's zoom is the player's: at 200 % on a 1366 x 768 screen every text is at least twice
as large in device pixels, and at 320 CSS px wide (400 % of a 1280 px window) the page lays
itself out for the small screen with nothing to scroll sideways; and back at the desktop size
the window is as designed again."""

import browser
import test_phone

# A desktop screen at a zoom: its CSS viewport and device pixel ratio.
DESKTOP_SCREEN = (1366, 768)
ZOOMED = [(200, (683, 384)), (400, (320, 256))]

# Every text the form shows, by the element that holds it, in CSS px.
TEXT_PIXELS = """
const sizes = {};
for (const e of document.querySelectorAll('#Form1 [id]'))
    if (e.textContent.trim() && !e.closest('.descriptions'))
        sizes[e.id] = parseFloat(getComputedStyle(e).fontSize);
return sizes;
"""


def check_designed(session, where):
    """Every shown element at its rectangle, the form at its size, nothing scrolls."""
    size = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                      "return [r.left, r.top, r.width, r.height]")
    session.expect(size[:2] == [0, 0] and all(abs(a - b) < 0.5 for a, b in
                                              zip(size[2:], session.fixture.form_size)),
                   "%s: #Form1 lies at %s, not at 0, 0 the client area's %s"
                   % (where, size, session.fixture.form_size))
    for control in session.fixture.controls:
        if session.shown(control["id"]):
            try:
                session.check_box(control["id"])
            except browser.Failure as failure:
                raise browser.Failure("%s: %s" % (where, failure))
    width = session.js("return [document.documentElement.scrollWidth, innerWidth]")
    session.expect(width[0] <= width[1], "%s: the page is %d px wide in a viewport of %d"
                   % (where, width[0], width[1]))


def test(context):
    fixture = context.fixture
    for viewport in (tuple(fixture.form_size), (1280, 800)):
        with context.session(viewport=viewport) as session:
            check_designed(session, "at %d x %d" % viewport)
            at_100 = session.js(TEXT_PIXELS)

    for zoom, viewport in ZOOMED:
        where = "at %d %% zoom (%d x %d CSS px)" % ((zoom,) + viewport)
        with context.session(viewport=viewport, ratio=zoom / 100) as session:
            # A zoomed browser draws its scroll bar in device pixels, 15 of them at most: 4 CSS
            # px at 400 %. The emulated screen's density would draw it 15 CSS px wide, which no
            # zoom does; so none is drawn, and the page has its whole width.
            if session.only_chromium("the scroll bar at %d %%" % zoom,
                                     "CDP's Emulation.setScrollbarsHidden"):
                session.cdp("Emulation.setScrollbarsHidden", hidden=True)
                session.reload()
                width = session.js("return [document.documentElement.clientWidth, innerWidth]")
                session.expect(width[0] == width[1], "%s: a scroll bar still takes %d px"
                               % (where, width[1] - width[0]))
            ratio = session.js("return devicePixelRatio")
            session.expect(abs(ratio - zoom / 100) < 1e-9, "%s: the device pixel ratio is %r"
                           % (where, ratio))
            zoomed = session.js(TEXT_PIXELS)
            for element_id, size in at_100.items():
                grown = zoomed.get(element_id, 0) * ratio / size
                session.expect(grown >= zoom / 100 - 1e-6, "%s: #%s's text is %.2f times its "
                               "size at 100 %% in device pixels, not %g" % (where, element_id,
                                                                         grown, zoom / 100))
            test_phone.check_screen(session, where, whole_screen=False)
            test_phone.check_targets(session, where)
            test_phone.check_picks(session, where)
            test_phone.check_text(session, where)
            session.turn(browser.right, 0)

    # Across the boundary and back, by resizing one window: the window as designed again.
    with context.session(viewport=tuple(fixture.form_size)) as session:
        for viewport in ((fixture.form_size[0] - 1, fixture.form_size[1]),
                         (fixture.form_size[0], fixture.form_size[1] - 1),
                         tuple(fixture.form_size)):
            session.emulate(viewport, False)
            session.wait("the viewport to become %d x %d" % viewport,
                         lambda: session.js("return [innerWidth, innerHeight]")
                         == list(viewport))
            small = session.js("return document.getElementById('Command1')"
                               ".getBoundingClientRect().height") >= test_phone.THUMB
            if viewport == tuple(fixture.form_size):
                check_designed(session, "resized back to %d x %d" % viewport)
            else:
                session.expect(small, "at %d x %d, under the window's size, the page keeps the "
                               "desktop layout" % viewport)
        session.turn(browser.right, 0)


if __name__ == "__main__":
    browser.main(test)
