"""The form as the page lays it out, held to the design table: the title and language, the
form's size, every control's element, kind and caption, and every box at its design
rectangle, the ones hidden at start once the game shows them (the position boxes and patches
after cheats, each ball while hopping, each result after a turn); seven cups, the red "0",
and the design's stacking order where items overlap."""

import browser
from browser import check

# What the game hides after Load; the rest of the form shows.
HIDDEN_AT_START = {"Label2", "Label3", "Label6", "Label7", "Label8", "Text1", "Text2"} | {
    "Shape2_%d" % column for column in range(7)}

ELEMENTS = {"CommandButton": "button", "OptionButton": "input[type=radio][name=Option1]",
            "TextBox": "input[readonly]"}

# Records the box of every ball the first time it shows, as the page changes it.
WATCH_BALL_BOXES = """
const form = document.getElementById('Form1');
window.__ballBoxes = {};
const look = () => {
    const f = form.getBoundingClientRect(), s = Number(form.dataset.scale);
    for (let i = 0; i < arguments[0]; ++i) {
        const b = document.getElementById('Shape2_' + i);
        if (b && !b.closest('[hidden]') && !(i in __ballBoxes)) {
            const r = b.getBoundingClientRect();
            __ballBoxes[i] = [(r.left - f.left) / s, (r.top - f.top) / s, r.width / s, r.height / s];
        }
    }
};
new MutationObserver(look).observe(form, {attributes: true, subtree: true, childList: true});
look();
"""

# For every pair of the form's items whose boxes overlap: which one the page paints in front,
# by z-index and then document order among #Form1's children (one stacking context).
PAINT_ORDER = """
const form = document.getElementById('Form1');
const children = [...form.children];
const key = id => {
    let e = document.getElementById(id);
    while (e && e.parentElement !== form) e = e.parentElement;
    if (!e) return null;
    const z = parseInt(getComputedStyle(e).zIndex);
    return [isNaN(z) ? 0 : z, children.indexOf(e)];
};
return Object.fromEntries(arguments[0].map(id => [id, key(id)]));
"""


def overlap(a, b):
    return (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3]
            and b[1] < a[1] + a[3])


def check_static(session, design):
    """The page at start: title, language, form size, elements, captions, boxes."""
    check(session.driver.title == design.table["form"]["caption"],
          "the page's title is %r" % session.driver.title)
    lang = session.js("return document.documentElement.lang")
    check(lang == "cs", "<html lang=%r>, not cs" % lang)
    scale = session.js("return document.getElementById('Form1').dataset.scale")
    session.expect(scale is not None and abs(float(scale) - 1) < 1e-9,
                   "#Form1's data-scale is %r at the desktop size, not 1" % scale)
    size = session.js("const r = document.getElementById('Form1').getBoundingClientRect();"
                      "return [r.width, r.height]")
    session.expect(all(abs(a - b) < 0.5 for a, b in zip(size, design.form_size)),
                   "#Form1 is %s CSS px, the design's client area %s" % (size, design.form_size))
    tag = session.js("const e = document.getElementById('Form1'); return e && e.tagName")
    session.expect(tag == "MAIN", "#Form1 is a <%s>, not <main>" % tag)

    for control in design.controls:
        element_id = control["id"]
        selector = ELEMENTS.get(control["kind"])
        if selector:
            matches = session.js("const e = document.getElementById(arguments[0]);"
                                 "return !!e && e.matches(arguments[1])", element_id, selector)
            session.expect(matches, "#%s is not a %s" % (element_id, selector))
        else:
            session.element(element_id)
        if control["kind"] == "CommandButton" or (control["kind"] == "Label"
                                                 and control["caption"]):
            text = session.text(element_id)
            session.expect(text == control["caption"], "#%s says %r, its caption is %r"
                           % (element_id, text, control["caption"]))
        expected_hidden = element_id in HIDDEN_AT_START
        if element_id == "Image1":
            # No point yet: no picture shows, by being hidden or no wider than nothing.
            if session.shown(element_id):
                box = session.box(element_id)
                session.expect(abs(box[2]) < 0.5, "the picture shows %g px wide at a score "
                               "of 0" % box[2])
                session.check_box(element_id, [*design.rect(element_id)[:2], box[2],
                                               design.rect(element_id)[3]])
            continue
        session.expect(session.shown(element_id) != expected_hidden,
                       "#%s %s at start" % (element_id,
                                            "shows" if expected_hidden else "does not show"))
        if not expected_hidden:
            session.check_box(element_id)

    cups = [c for c in design.of_kind("Shape") if c["name"] == "Shape1"]
    check(len(cups) == 7, "the design has %d cups" % len(cups))
    shown_cups = session.js("return document.querySelectorAll('#Form1 [id^=Shape1_]:not([hidden])')"
                            ".length")
    session.expect(shown_cups == 7, "%s cups show, not seven" % shown_cups)
    score = session.score()
    colour = session.js("return getComputedStyle(document.getElementById('Label1')).color")
    session.expect(score == "0" and colour == browser.SCORE_RED,
                   "the score reads %r in %s, not a red 0 (%s)" % (score, colour,
                                                                   browser.SCORE_RED))


def check_stacking(session, design):
    """Where two items overlap, the one the design lists first is in front; child controls
    are in front of every windowless item."""
    ids = [control["id"] for control in design.controls]
    keys = session.js(PAINT_ORDER, ids)
    for front_index, front in enumerate(design.controls):
        for back in design.controls[front_index + 1:]:
            if not overlap(front["rect"], back["rect"]):
                continue
            a, b = keys[front["id"]], keys[back["id"]]
            session.expect(a is not None and b is not None,
                           "#%s or #%s is not inside #Form1" % (front["id"], back["id"]))
            session.expect(a > b, "#%s paints behind #%s (z-index, order %s and %s); the design "
                           "stacks it in front" % (front["id"], back["id"], a, b))


def test(context):
    design = context.design
    with context.session() as session:
        check_static(session, design)
        check_stacking(session, design)

        session.answer_cheat(browser.CHEAT_CODES["position boxes"])
        for element_id in ("Text1", "Text2"):
            session.wait("#%s to show after the cheat" % element_id,
                         lambda: session.shown(element_id))
            session.check_box(element_id)

        session.answer_cheat(browser.CHEAT_CODES["whole picture"])
        for element_id in ("Label6", "Label7", "Label8", "Image1"):
            session.wait("#%s to show after the cheat" % element_id,
                         lambda: session.shown(element_id))
            session.check_box(element_id)

        # Every ball, as the hops bring it; 200 hops miss one with a chance of about 1e-12.
        session.js(WATCH_BALL_BOXES, design.columns)
        session.start()
        boxes = session.wait("every ball to have shown while hopping",
                             lambda: (lambda b: len(b) == design.columns and b)(
                                 session.js("return window.__ballBoxes")),
                             timeout=200 * browser.TICK)
        for column in range(design.columns):
            element_id = "Shape2_%d" % column
            rect = design.rect(element_id)
            box = boxes[str(column)]
            session.expect(all(abs(a - b) <= 0.25 for a, b in zip(box, rect)),
                           "#%s's box while hopping is %s, its design rectangle %s"
                           % (element_id, [round(v, 2) for v in box], rect))
        column = session.stop()
        session.pick(column)
        session.evaluate()
        session.check_result(column, column, 0)
        session.check_box("Label3")

        session.turn(browser.wrong, 1)
        session.check_box("Label2")


if __name__ == "__main__":
    browser.main(test)
