"""The form as the page lays it out, held to form1.json: the title and language, the form's size
and face, every control's element, caption, font and colour, every box at its rectangle (the
ones hidden at start once the game shows them: the position boxes and patches after cheats,
each ball while hopping, each result after a turn), the ready state (shown, hidden, enabled,
disabled, nothing picked, "0", the focus), the outlines' widths and colours, the stacking of
overlapping items, the reading order and the tab order by real Tab presses in four states; the
same form at twice the density."""

import browser
from selenium.webdriver.common.keys import Keys
from browser import check, css_colour, form1

ELEMENTS = {"command": "button", "option": "input[type=radio][name=Option1]",
            "text": "input[readonly]"}

# Records the box of every ball the first time it shows, as the page changes it.
WATCH_BALL_BOXES = """
const form = document.getElementById('Form1');
window.__ballBoxes = {};
const look = () => {
    const f = form.getBoundingClientRect();
    for (let i = 0; i < arguments[0]; ++i) {
        const b = document.getElementById('Shape2_' + i);
        if (b && !b.closest('[hidden]') && !(i in __ballBoxes)) {
            const r = b.getBoundingClientRect();
            __ballBoxes[i] = [r.left - f.left, r.top - f.top, r.width, r.height];
        }
    }
};
new MutationObserver(look).observe(form, {attributes: true, subtree: true, childList: true});
look();
"""

# Which item the page paints in front: #Form1 is one stacking context, in which the positioned
# elements paint by z-index and then in document order: a larger key is in front.
PAINT_ORDER = """
const form = document.getElementById('Form1');
const all = [...form.querySelectorAll('*')];
const key = id => {
    const e = document.getElementById(id);
    if (!e || !form.contains(e)) return null;
    const z = parseInt(getComputedStyle(e).zIndex);
    return [isNaN(z) ? 0 : z, all.indexOf(e)];
};
return Object.fromEntries(arguments[0].map(id => [id, key(id)]));
"""

# A control's text, font and colours as computed; a circle's outline is drawn by its ::before.
LOOK = """
const e = document.getElementById(arguments[0]);
if (!e) return null;
const s = getComputedStyle(e), ring = getComputedStyle(e, '::before');
const outline = ring.borderTopStyle !== 'none' && ring.content !== 'none' ? ring : s;
return {text: e.tagName === 'INPUT' ? e.value : e.textContent, family: s.fontFamily,
        size: s.fontSize, weight: s.fontWeight, colour: s.color, align: s.textAlign,
        outlineWidth: outline.borderTopStyle === 'none' ? '0px' : outline.borderTopWidth,
        outlineColour: outline.borderTopColor, disabled: !!e.disabled, checked: !!e.checked};
"""

# The form's elements that the fixture names, in document order, and any tabindex they set.
IN_ORDER = """
return [...document.querySelectorAll('#Form1 [id]')].map(e => [e.id, e.getAttribute('tabindex')]);
"""


def check_static(session, fixture):
    """The page at start: title, language, the form's size and face, the elements."""
    check(session.title() == form1.FORM["caption"],
          "the page's title is %r, not %r" % (session.title(), form1.FORM["caption"]))
    lang = session.js("return document.documentElement.lang")
    check(lang == "cs", "<html lang=%r>, not cs" % lang)
    size = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                      "return [r.width, r.height]")
    session.expect(all(abs(a - b) < 0.5 for a, b in zip(size, fixture.form_size)),
                   "#Form1 is %s CSS px, not the client area %s" % (size, fixture.form_size))
    tag = session.js("const e = document.getElementById('Form1'); return e && e.tagName")
    session.expect(tag == "MAIN", "#Form1 is a <%s>, not <main>" % tag)
    face = session.js("return getComputedStyle(document.getElementById('Form1')).backgroundColor")
    expected = session.resolve_colour(css_colour(form1.FORM["backColour"]))
    session.expect(face == expected, "#Form1's face is %s, not button face %s" % (face, expected))


def check_look(session, control):
    """A control's caption, font, colours and outline, against its row of form1.json."""
    element_id = control["id"]
    selector = ELEMENTS.get(control["kind"])
    if selector:
        matches = session.js("const e = document.getElementById(arguments[0]);"
                             "return !!e && e.matches(arguments[1])", element_id, selector)
        session.expect(matches, "#%s is not a %s" % (element_id, selector))
    look = session.js(LOOK, element_id)
    session.expect(look is not None, "no element #%s" % element_id)
    caption = control.get("caption")
    if control["kind"] in ("command", "label") and caption is not None:
        session.expect(look["text"].strip() == caption, "#%s says %r, not %r"
                       % (element_id, look["text"], caption))
    if control["kind"] in ("text", "patch"):
        want = control.get("text", control.get("caption"))
        session.expect(look["text"].strip() == want, "#%s holds %r, not %r"
                       % (element_id, look["text"], want))
    font = control.get("font")
    if font:
        family = look["family"].split(",")[0].strip().strip('"')
        px = font["points"] * 96 / 72
        session.expect(family == font["family"], "#%s is set in %s, not %s"
                       % (element_id, look["family"], font["family"]))
        session.expect(abs(float(look["size"][:-2]) - px) < 0.01 and look["size"].endswith("px"),
                       "#%s's font is %s, not %g pt (%g px)" % (element_id, look["size"],
                                                               font["points"], px))
        session.expect(int(look["weight"]) == font["weight"], "#%s's weight is %s, not %d"
                       % (element_id, look["weight"], font["weight"]))
    if "foreColour" in control:
        expected = session.resolve_colour(css_colour(control["foreColour"]))
        session.expect(look["colour"] == expected, "#%s's text is %s, not %s (%s)"
                       % (element_id, look["colour"], expected, control["foreColour"]))
    if "alignment" in control:
        align = {"left": ("left", "start"), "centre": ("center",)}[control["alignment"]]
        session.expect(look["align"] in align, "#%s is aligned %s, not %s"
                       % (element_id, look["align"], control["alignment"]))
    if control["kind"] == "shape":
        expected = session.resolve_colour(css_colour(control["borderColour"]))
        width = "%dpx" % control["borderWidth"]
        session.expect(look["outlineWidth"] == width and look["outlineColour"] == expected,
                       "#%s's outline is %s %s, not %s %s" % (element_id, look["outlineWidth"],
                                                              look["outlineColour"], width,
                                                              expected))


def check_ready(session, fixture):
    """The ready state of form1.json: what shows, what is enabled, the score, the focus."""
    ready = form1.READY
    for key in ready["shown"] + ready["hidden"]:
        element_id = browser.element_id(key)
        expected = key in ready["shown"]
        session.expect(session.shown(element_id) == expected, "#%s %s at start"
                       % (element_id, "does not show" if expected else "shows"))
        if expected:
            session.check_box(element_id)
    for key in ready["enabled"] + ready["disabled"]:
        element_id = browser.element_id(key)
        expected = key in ready["enabled"]
        session.expect(session.enabled(element_id) == expected, "#%s is %s at start"
                       % (element_id, "disabled" if expected else "enabled"))
    checked = session.js("return [...document.querySelectorAll('#Form1 input:checked')]"
                         ".map(e => e.id)")
    session.expect(checked == [browser.element_id(k) for k in ready["checked"]],
                   "at start %s are checked" % checked)
    session.expect(session.score() == ready["Label1"], "the score reads %r at start, not %r"
                   % (session.score(), ready["Label1"]))
    # No point yet: no picture shows, by being hidden or no wider than nothing.
    if session.shown("Image1"):
        width = session.box("Image1")[2]
        session.expect(abs(width - ready["Image1Width"]) < 0.5,
                       "the picture shows %g px wide at start" % width)
    session.expect(session.active() == browser.element_id(ready["focus"]),
                   "at start #%s has the focus, not #%s" % (session.active(), ready["focus"]))
    rule = session.text("Label9")
    session.expect(rule == form1.TEXTS["rule"], "the rule reads %r, not %r"
                   % (rule, form1.TEXTS["rule"]))


def check_stacking(session, fixture):
    """The windowless items in form1.json's order from front to back, and every child control
    in front of them all."""
    windowless = [browser.element_id(k) for k in form1.FIXTURE["stackingFrontToBack"]]
    children = [browser.element_id(k) for k in form1.FIXTURE["childWindowsInFront"]]
    keys = session.js(PAINT_ORDER, windowless + children)
    for element_id, key in keys.items():
        session.expect(key is not None, "#%s is not inside #Form1" % element_id)
    for front, back in zip(windowless, windowless[1:]):
        session.expect(keys[front] > keys[back], "#%s paints behind #%s (z-index, order %s and "
                       "%s); form1.json stacks it in front" % (front, back, keys[front],
                                                               keys[back]))
    backmost_child = min(children, key=lambda c: keys[c])
    session.expect(keys[backmost_child] > keys[windowless[0]],
                   "the control #%s paints behind #%s" % (backmost_child, windowless[0]))


def check_reading_order(session):
    """The form's elements stand in reading order, none with a tabindex of its own."""
    expected = [browser.element_id(k) for k in form1.FIXTURE["readingOrder"]]
    found = session.js(IN_ORDER)
    session.expect(not [f for f in found if f[1] is not None],
                   "elements of the form set their own tabindex: %s"
                   % [f for f in found if f[1] is not None])
    ids = [element_id for element_id, _ in found if element_id in expected]
    session.expect(ids == expected, "the form's elements come in the order %s, not the reading "
                   "order %s" % (ids, expected))


def tab_walk(session, forward):
    """The ids that real Tab (or Shift+Tab) presses visit from the focus until it leaves the
    form, or comes round to where it began."""
    visited = [session.active()]
    for _ in range(len(form1.FIXTURE["tabOrder"]) + 2):
        if forward:
            session.keys(Keys.TAB)
        else:
            session.shift_tab()
        here = session.js("const e = document.activeElement;"
                          "return e && e.closest('#Form1') ? e.id : null")
        # WebKit keeps the active element when the focus leaves the page for the browser.
        left = session.engine.keeps_active_on_leaving and here == visited[-1]
        if here is None or here == visited[0] or left:
            break
        visited.append(here)
    return visited


# Whether each control of the form takes the focus now (enabled and shown), and is checked.
FOCUSABLE = """
return Object.fromEntries([...document.querySelectorAll('#Form1 button, #Form1 input')]
    .map(e => [e.id, [!e.disabled && !e.closest('[hidden]'), e.checked]]));
"""


def tab_stops(session, forward):
    """form1.json's tab order (reversed for Shift+Tab) of the controls that take the focus now,
    the option buttons being one stop: the checked one, else the first one met."""
    controls = session.js(FOCUSABLE)
    order = [browser.element_id(k) for k in form1.FIXTURE["tabOrder"]]
    options = [o for o in order if o.startswith("Option1_") and controls[o][0]]
    checked = [o for o in options if controls[o][1]]
    stops = []
    for element_id in order if forward else reversed(order):
        if element_id.startswith("Option1_"):
            if options and not any(s.startswith("Option1_") for s in stops):
                stops.append(checked[0] if checked else options[0 if forward else -1])
        elif controls[element_id][0]:
            stops.append(element_id)
    return stops


def check_tab_order(session, state):
    """Tab from the first stop and Shift+Tab from the last visit every stop in form1.json's
    tab order, and then leave the form."""
    for forward in (True, False):
        expected = tab_stops(session, forward)
        session.js("document.getElementById(arguments[0]).focus()", expected[0])
        walked = tab_walk(session, forward)
        session.expect(walked == expected, "%s: %s from #%s visits %s, not %s"
                       % (state, "Tab" if forward else "Shift+Tab", expected[0], walked, expected))


def test(context):
    fixture = context.fixture
    with context.session() as session:
        check_static(session, fixture)
        for control in fixture.controls:
            if control["kind"] != "image":
                check_look(session, control)
        check_ready(session, fixture)
        check_stacking(session, fixture)
        check_reading_order(session)
        check_tab_order(session, "at start")

        session.answer_cheat(browser.CHEAT_CODES["position boxes"])
        for element_id in ("Text1", "Text2"):
            session.wait("#%s to show after the cheat" % element_id,
                         lambda: session.shown(element_id))
            session.check_box(element_id)
        check_tab_order(session, "with the position boxes shown")

        session.answer_cheat(browser.CHEAT_CODES["whole picture"])
        for element_id in ("Label6", "Label7", "Label8", "Image1"):
            session.wait("#%s to show after the cheat" % element_id,
                         lambda: session.shown(element_id))
            session.check_box(element_id)

        # Every ball, as the hops bring it; 200 hops miss one with a chance of about 1e-12.
        session.js(WATCH_BALL_BOXES, fixture.columns)
        session.start()
        boxes = session.wait("every ball to have shown while hopping",
                             lambda: (lambda b: len(b) == fixture.columns and b)(
                                 session.js("return window.__ballBoxes")),
                             timeout=200 * browser.TICK)
        for column in range(fixture.columns):
            element_id = "Shape2_%d" % column
            rect = fixture.rect(element_id)
            box = boxes[str(column)]
            session.expect(all(abs(a - b) <= 0.25 for a, b in zip(box, rect)),
                           "#%s's box while hopping is %s, not its rectangle %s"
                           % (element_id, [round(v, 2) for v in box], rect))
        column = session.stop()
        check_tab_order(session, "stopped, nothing picked")
        session.pick(column)
        check_tab_order(session, "stopped, column %d picked" % column)
        session.evaluate()
        session.check_result(column, column, 0)
        session.check_box("Label3")

        session.turn(browser.wrong, 1)
        session.check_box("Label2")

    # At twice the density the page loads the 2x picture (each session's end checks it), and
    # the form keeps its size in CSS px.
    with context.session(ratio=2) as session:
        ratio = session.js("return devicePixelRatio")
        session.expect(ratio == 2, "the device pixel ratio is %r, not 2" % ratio)
        check_static(session, fixture)


if __name__ == "__main__":
    browser.main(test)
