"""A phone's screen: a 360 x 640 CSS px viewport at twice the density, with touch. The whole
form shows inside the viewport with nothing to scroll, scaled down as a whole (its data-scale),
every control at its rectangle in form1.json at that scale, and a whole turn and a cheat are
played by taps of a finger."""

import browser

WHOLE = browser.form1.GAME["picturePixels"][0]  # the whole picture's width


# Viewports the window is resized to after load, and back: each time the form is fitted again.
RESIZES = [(360, 640), (1024, 768), (400, 300), (700, 520), browser.DESKTOP]


def check_fits(session, width, height):
    """The form's drawn box lies inside the viewport at the largest scale that fits, never
    above 1."""
    fits = min(1, width / session.fixture.form_size[0], height / session.fixture.form_size[1])
    box = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                     "return [r.left, r.top, r.width, r.height, innerWidth, innerHeight]")
    session.expect(box[4:] == [width, height], "the viewport is %s, not %s"
                   % (box[4:], [width, height]))
    drawn = [box[2] / session.fixture.form_size[0], box[3] / session.fixture.form_size[1]]
    session.expect(all(0.9 * fits <= s <= fits + 1e-6 for s in drawn)
                   and box[0] >= -0.5 and box[1] >= -0.5
                   and box[0] + box[2] <= width + 0.5 and box[1] + box[3] <= height + 0.5,
                   "in a %d x %d viewport the form is drawn at %s, scaled by %s; %g fits"
                   % (width, height, [round(v, 1) for v in box[:4]], drawn, fits))


def check_resizes(context):
    with context.session() as session:
        for width, height in RESIZES:
            session.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                        deviceScaleFactor=1, mobile=False)
            session.wait("the viewport to become %d x %d" % (width, height),
                         lambda: session.js("return [innerWidth, innerHeight]") == [width, height])
            # The page fits the form in its resize handler, before the next frame.
            session.js_async("const done = arguments[arguments.length - 1];"
                             "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
            check_fits(session, width, height)
        session.turn(browser.right, 0)


def test(context):
    check_resizes(context)
    fixture = context.fixture
    width, height = browser.PHONE
    with context.session(viewport=browser.PHONE, touch=True) as session:
        touch = session.js("return navigator.maxTouchPoints")
        session.expect(touch and touch > 0, "the page sees no touch screen")
        viewport = session.js("return [innerWidth, innerHeight]")
        session.expect(viewport == [width, height], "the viewport is %s, not %s"
                       % (viewport, [width, height]))
        scale = float(session.js("return document.getElementById('Form1').dataset.scale"))
        fits = min(width / fixture.form_size[0], height / fixture.form_size[1])
        session.expect(0.9 * fits <= scale <= fits + 1e-6, "the form is scaled by %g; %g fits "
                       "the viewport" % (scale, fits))
        box = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                         "return [r.left, r.top, r.right, r.bottom]")
        session.expect(box[0] >= -0.5 and box[1] >= -0.5 and box[2] <= width + 0.5
                       and box[3] <= height + 0.5,
                       "the form's box %s is not inside the %d x %d viewport" % (box, width,
                                                                                 height))
        scroll = session.js("return [document.documentElement.scrollWidth,"
                            " document.documentElement.scrollHeight]")
        session.expect(scroll[0] <= width and scroll[1] <= height,
                       "the page scrolls: it is %s px, the viewport %s" % (scroll, viewport))
        for control in fixture.controls:
            if session.shown(control["id"]) and control["id"] != "Image1":
                session.check_box(control["id"])

        score = session.turn(browser.right, 0, by=session.tap)
        score = session.turn(browser.wrong, score, by=session.tap)
        session.tap("Command5")
        session.wait("the input box to open", lambda: "inputBox" in session.open_dialogs())
        session.keys(browser.CHEAT_CODES["whole picture"])
        session.tap("inputOk")
        session.wait("the whole picture to show after a tapped cheat",
                     lambda: abs(session.box("Image1")[2] - WHOLE) < 1)
        session.tap("Command3")
        session.wait("a tap on Konec to end the game", session.ended)


if __name__ == "__main__":
    browser.main(test)
