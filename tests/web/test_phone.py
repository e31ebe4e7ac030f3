"""Phones: the page in a phone's viewport with touch, portrait and landscape. Every control is
at least 24 x 24 CSS px, Start, Stop, Vyhodnoť and each pick at least 44 x 44; Konec and the
picture lie at least 8 px from every other target, so that a near miss never ends the game;
no text is under 12 px and the rule is at least 16 px; nothing scrolls sideways, and upright the
whole game is on one screen. A double tap does not zoom, a long press selects nothing and the
picture is not dragged. Nothing moves as the game shows and hides things. A whole game is
played by taps, a pick by a tap on its cup, and the page is turned sideways while the ball
hops. The safe areas of a notched screen are kept clear."""

import math

import browser

WHOLE = browser.form1.GAME["picturePixels"][0]  # the whole picture's width

# Phones as their browsers report them, upright and turned: (width, height) in CSS px.
PHONES = [(360, 640), (390, 844), (412, 915)]
TURNED = [(640, 360), (844, 390), (915, 412)]

TARGET = 24        # every control, in CSS px (WCAG 2.5.8)
THUMB = 44         # Start, Stop, Vyhodnoť and each pick
THUMB_SIZED = ["Command1", "Command2", "Command4"]
CLEARANCE = 8      # around Konec and the picture
TEXT = 12          # the least text size anywhere
RULE_TEXT = 16

# What a finger can touch, as the page draws it: every shown button, each pick with the whole
# area that picks it (its column's label), and the picture while it shows.
TARGETS = """
const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
const shown = e => !e.closest('[hidden]') && getComputedStyle(e).visibility === 'visible'
    && e.getBoundingClientRect().width > 0;
const found = {};
for (const e of document.querySelectorAll('#Form1 button, #Form1 input, #Image1')) {
    if (!shown(e)) continue;
    const area = e.type === 'radio' && e.closest('label') || e;
    found[e.id] = box(area);
}
return found;
"""

# Every piece of text the page can show, in the form, its dialogs and its end notice: the
# element that holds it and its computed size.
TEXT_SIZES = """
const sizes = [];
const roots = [document.getElementById('Form1'), ...document.querySelectorAll('dialog'),
               document.getElementById('ended')];
for (const root of roots) {
    const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walk.nextNode(); node; node = walk.nextNode()) {
        if (!node.textContent.trim()) continue;
        const e = node.parentElement;
        if (e.closest('.unseen, .descriptions')) continue;
        sizes.push([e.id || e.closest('[id]').id + ' ' + e.tagName.toLowerCase(),
                    node.textContent.trim().slice(0, 20), parseFloat(getComputedStyle(e).fontSize)]);
    }
}
for (const e of document.querySelectorAll('#Form1 input[type=text], dialog input'))
    sizes.push([e.id, '(typed text)', parseFloat(getComputedStyle(e).fontSize)]);
return sizes;
"""

# The page's size and the viewport's, without a scroll bar.
SCROLL = """const root = document.documentElement;
return [root.scrollWidth, root.scrollHeight, root.clientWidth, root.clientHeight];"""


def gap(a, b):
    """The shortest distance between two boxes [left, top, width, height]; 0 if they touch."""
    dx = max(0, b[0] - (a[0] + a[2]), a[0] - (b[0] + b[2]))
    dy = max(0, b[1] - (a[1] + a[3]), a[1] - (b[1] + b[3]))
    return math.hypot(dx, dy)


def check_targets(session, where):
    targets = session.js(TARGETS)
    width = session.js("return document.documentElement.clientWidth")
    for element_id, box in targets.items():
        session.expect(box[0] >= -0.5 and box[0] + box[2] <= width + 0.5,
                       "%s: #%s's target reaches from %.1f to %.1f, outside the viewport's "
                       "width %d" % (where, element_id, box[0], box[0] + box[2], width))
        least = THUMB if element_id in THUMB_SIZED or element_id.startswith("Option1_") \
            else TARGET
        session.expect(box[2] >= least - 0.01 and box[3] >= least - 0.01,
                       "%s: #%s's target is %.1f x %.1f CSS px, under %d x %d"
                       % (where, element_id, box[2], box[3], least, least))
    for keep in ("Command3", "Image1"):
        if keep not in targets:
            continue
        for element_id, box in targets.items():
            if element_id != keep:
                apart = gap(targets[keep], box)
                session.expect(apart >= CLEARANCE - 0.01, "%s: #%s's target lies %.1f px from "
                               "#%s's, under %d: a near miss there ends the game"
                               % (where, element_id, apart, keep, CLEARANCE))
    return targets


def check_picks(session, where):
    """A touch anywhere in a pick's area lands on that pick: its radio or its column's label."""
    for column in range(session.fixture.columns):
        option = "Option1_%d" % column
        missed = session.js("""
            const radio = document.getElementById(arguments[0]), area = radio.closest('label') || radio;
            // Where the page scrolls, the pick is brought into view first, as a finger would.
            const seen = area.getBoundingClientRect();
            if (seen.top < 0 || seen.bottom > innerHeight) area.scrollIntoView({block: 'center'});
            const r = area.getBoundingClientRect(), missed = [];
            for (const fx of [0.05, 0.5, 0.95]) for (const fy of [0.05, 0.5, 0.95]) {
                const x = r.left + fx * r.width, y = r.top + fy * r.height;
                const e = document.elementFromPoint(x, y);
                const lands = e && (e === radio || e.closest('label') === radio.closest('label'));
                if (!lands) missed.push([Math.round(x), Math.round(y), e && (e.id || e.tagName)]);
            }
            return missed;""", option)
        session.expect(not missed, "%s: touches in #%s's area land elsewhere: %s"
                       % (where, option, missed))


def check_text(session, where):
    for element_id, text, size in session.js(TEXT_SIZES):
        least = RULE_TEXT if element_id == "Label9" else TEXT
        session.expect(size >= least - 0.01, "%s: %r in #%s is set at %g px, under %d"
                       % (where, text, element_id, size, least))


def check_screen(session, where, whole_screen):
    width, height, inner_width, inner_height = session.js(SCROLL)
    session.expect(width <= inner_width, "%s: the page is %d px wide in a viewport of %d: it "
                   "scrolls sideways" % (where, width, inner_width))
    if whole_screen:
        session.expect(height <= inner_height, "%s: the page is %d px high in a viewport of %d: "
                       "the game does not fit the screen" % (where, height, inner_height))
    # The form fills the width: its margins are its own.
    form = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                      "return [r.left, r.width]")
    session.expect(form[0] == 0 and abs(form[1] - inner_width) < 1,
                   "%s: the form is %.1f px wide at %.1f, in a viewport %d wide"
                   % (where, form[1], form[0], inner_width))


def check_layout(session, where, whole_screen=True):
    check_screen(session, where, whole_screen)
    check_targets(session, where)
    check_picks(session, where)
    check_text(session, where)


def turn(session, viewport, touch):
    """Turns the phone: the viewport changes and the page lays itself out again."""
    session.emulate(viewport, touch)
    session.wait("the viewport to become %d x %d" % viewport,
                 lambda: session.js("return [innerWidth, innerHeight]") == list(viewport))


def tapped_cheat(session, code):
    session.tap("Command5")
    session.wait("the input box to open", lambda: "inputBox" in session.open_dialogs())
    check_text(session, "the cheat's input box open")
    targets = session.js("""return ['inputText', 'inputOk', 'inputCancel'].map(id => {
        const r = document.getElementById(id).getBoundingClientRect(); return [id, r.width, r.height];
        });""")
    for element_id, width, height in targets:
        session.expect(width >= THUMB and height >= THUMB, "#%s in the input box is %.1f x %.1f "
                       "CSS px, under %d x %d" % (element_id, width, height, THUMB, THUMB))
    session.keys(code)
    session.tap("inputOk")
    session.wait("the input box to close", lambda: not session.open_dialogs())


def check_still(session, before, where):
    """No target has moved since before: what the game shows or hides keeps its place, so a
    finger on its way to Stop meets Stop where it was."""
    now = session.js(TARGETS)
    for element_id, box in before.items():
        if element_id in now:
            session.expect(all(abs(a - b) < 0.5 for a, b in zip(box, now[element_id])),
                           "%s: #%s has moved from %s to %s" % (where, element_id,
                           [round(v) for v in box], [round(v) for v in now[element_id]]))


def play_by_taps(session, where):
    """A turn by taps, the pick by a tap on its cup; then the picture shown whole by a tapped
    cheat and every target checked with it."""
    before = session.js(TARGETS)
    session.start(by=session.tap)
    check_still(session, before, where + ", hopping after Start")
    column = session.stop(by=session.tap)
    session.pick(column, by=lambda option: session.tap("Shape1_%d" % column))
    session.evaluate(by=session.tap)
    session.check_result(column, column, 0)
    check_still(session, before, where + ", after Vyhodnoť")
    tapped_cheat(session, browser.CHEAT_CODES["whole picture"])
    # Whole: as wide as the picture drawn inside it.
    session.wait("the whole picture to show after a tapped cheat",
                 lambda: session.shown("Image1") and session.js(
                     "const p = document.getElementById('Image1');"
                     "return p.getBoundingClientRect().width"
                     " - p.querySelector('img').getBoundingClientRect().width") > -0.5)
    check_targets(session, where + ", the whole picture shown")
    check_touch_manners(session, where)
    # A touch just beside Konec or the picture, where the nearest other target lies, stays in
    # the game: the picture and Konec are the two that end it.
    for element_id in ("Command6", "Command5"):
        x, y, width, height = session.viewport_box(element_id)
        for px, py in ((x + width + CLEARANCE / 2 - 1, y + height / 2),
                       (x + width / 2, y - CLEARANCE / 2 + 1)):
            hit = session.js("const e = document.elementFromPoint(arguments[0], arguments[1]);"
                             "return e && (e.closest('[id]') || {}).id", px, py)
            if hit in ("Command3", "Image1"):
                session.fail("%s: a touch %d px beside #%s lands on #%s" % (where,
                             CLEARANCE / 2, element_id, hit))


def check_touch_manners(session, where):
    """A double tap zooms nothing, so that a tap is answered at once; a long press selects no
    text; and the picture, pressed and moved off, is not dragged away."""
    manners = session.js("""
        // None on an element or an ancestor: Firefox computes the children's own as auto.
        const none = e => ['userSelect', 'webkitUserSelect']
            .some(name => getComputedStyle(e)[name] === 'none');
        const unselectable = e => e && (none(e) || unselectable(e.parentElement));
        const selectable = [...document.querySelectorAll('#Form1 *, dialog button')]
            .filter(e => !unselectable(e) && e.textContent.trim()
                         && !e.closest('.unseen, .descriptions'))
            .map(e => e.id || e.tagName);
        return [getComputedStyle(document.documentElement).touchAction, selectable];""")
    session.expect(manners[0] == "manipulation", "%s: the page's touch-action is %r, so a double "
                   "tap zooms and every tap waits for it" % (where, manners[0]))
    session.expect(not manners[1], "%s: a long press selects the text of %s"
                   % (where, manners[1]))
    session.js("window.__testDrags = 0;"
               "addEventListener('dragstart', () => ++window.__testDrags, true);")
    x, y, width, height = session.viewport_box("Image1")
    session.drag((x + width / 2, y + height / 2), (x + width / 2, y - CLEARANCE / 2))
    drags = session.js("return window.__testDrags")
    session.expect(drags == 0, "%s: pressing the picture and moving off drags it away" % where)
    session.expect(not session.ended(), "%s: a press on the picture let go off it ends the game"
                   % where)


def check_safe_areas(session):
    """With a notch and a home bar, every control lies inside the safe area."""
    for viewport, insets in (((390, 844), {"top": 47, "bottom": 34, "left": 0, "right": 0}),
                             ((844, 390), {"top": 0, "bottom": 21, "left": 47, "right": 47})):
        if not session.only_chromium("the safe areas at %d x %d" % viewport,
                                     "CDP's Emulation.setSafeAreaInsetsOverride"):
            return
        turn(session, viewport, session.touch)
        session.cdp("Emulation.setSafeAreaInsetsOverride", insets=insets)
        session.js_async("const done = arguments[arguments.length - 1];"
                         "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        width, height = viewport
        safe = [insets["left"], insets["top"], width - insets["right"], height - insets["bottom"]]
        for element_id, box in session.js(TARGETS).items():
            inside = box[0] >= safe[0] - 0.5 and box[1] >= safe[1] - 0.5 \
                and box[0] + box[2] <= safe[2] + 0.5 and box[1] + box[3] <= safe[3] + 0.5
            session.expect(inside, "at %d x %d with insets %s, #%s lies at %s, outside the safe "
                           "area %s" % (width, height, insets, element_id,
                                        [round(v) for v in box], safe))
        session.cdp("Emulation.setSafeAreaInsetsOverride", insets={})


def test(context):
    # WebKitGTK gives a page no touch screen: there the taps are the driver's touch pointer,
    # which reaches the page as a mouse.
    touch = context.engine != "webkit"
    if not touch:
        print("a touch screen (navigator.maxTouchPoints, a coarse pointer): not checked in "
              "webkit, which emulates none; the taps reach the page as a mouse")
    for viewport in PHONES + TURNED:
        where = "%d x %d" % viewport
        with context.session(viewport=viewport, touch=touch, ratio=2) as session:
            if touch:
                points = session.js("return navigator.maxTouchPoints")
                session.expect(points and points > 0, "%s: the page sees no touch screen"
                               % where)
            check_layout(session, where)
            play_by_taps(session, where)
            check_screen(session, where + ", after a turn", True)

    # Turned sideways and back while the ball hops: it goes on hopping, the page fits each
    # time, and the turn ends as any other.
    with context.session(viewport=PHONES[0], touch=touch, ratio=2) as session:
        session.start(by=session.tap)
        for viewport in (TURNED[0], PHONES[0]):
            session.watch_balls()
            turn(session, viewport, touch)
            session.wait("the ball to hop on after turning to %d x %d" % viewport,
                         lambda: len(session.ball_log()) >= 3)
            check_layout(session, "turned to %d x %d while hopping" % viewport)
        column = session.stop(by=session.tap)
        session.pick(column, by=session.tap)
        session.evaluate(by=session.tap)
        session.check_result(column, column, 0)
        check_safe_areas(session)
        session.tap("Command3")
        session.wait("a tap on Konec to end the game", session.ended)


if __name__ == "__main__":
    browser.main(test)
