"""The page as a screen reader meets it, in Chromium's own accessibility tree (CDP, so in
Chromium only): the buttons by their names (the "?" by its spoken name), the seven radios
"Pozice 1" to "Pozice 7", the position boxes by their names once shown, the result and the
score in a polite live region after Vyhodnoť and a cheat's effect after a code; behind an open
box only the box is in the tree; the live region has no role of its own. Then an axe-core
audit of the page ready, hopping, evaluated and with either box open, in every engine: no
violation of impact serious or critical."""

import json
import os
import time

import browser
from browser import check, form1

FAILING_IMPACTS = ("serious", "critical")


def ax_nodes(session):
    nodes = session.cdp("Accessibility.getFullAXTree")["nodes"]
    return [node for node in nodes if not node.get("ignored")]


def value(node, key):
    return (node.get(key) or {}).get("value")


def named(session, role):
    return sorted(value(node, "name") or "" for node in ax_nodes(session)
                  if value(node, "role") == role)


def live_regions(session):
    """Every live region's politeness and its text, the text of its descendants joined."""
    nodes = session.cdp("Accessibility.getFullAXTree")["nodes"]
    by_id = {node["nodeId"]: node for node in nodes}

    def text(node):
        own = value(node, "name") if value(node, "role") in ("StaticText", "text") else ""
        return " ".join(filter(None, [own] + [text(by_id[c]) for c in node.get("childIds", [])
                                              if c in by_id]))

    regions = []
    for node in nodes:
        if node.get("ignored"):
            continue
        live = {p["name"]: (p.get("value") or {}).get("value")
                for p in node.get("properties", [])}
        if value(node, "role") == "status" or live.get("live") in ("polite", "assertive"):
            regions.append((value(node, "role"), live.get("live"), " ".join(text(node).split())))
    return regions


def check_tree(session, fixture):
    commands = sorted(browser.form1.spoken_name(c["name"]) or c["caption"]
                      for c in fixture.of_kind("command"))
    found = named(session, "button")
    session.expect(found == commands, "the tree's buttons are %s, not %s" % (found, commands))
    radios = sorted(form1.spoken_name("Option1", n) for n in range(fixture.columns))
    found = named(session, "radio")
    session.expect(found == radios, "the tree's radios are %s, not %s" % (found, radios))
    cups = [form1.spoken_name("Shape1", n) for n in range(fixture.columns)]
    images = named(session, "image")
    session.expect(all(cup in images for cup in cups), "the tree's images are %s, without the "
                   "cups %s" % (images, cups))
    check_descriptions(session, [("Option1", n) for n in range(fixture.columns)]
                       + [("Command6", None)])
    groups = [n for n in ax_nodes(session) if value(n, "role") == "radio"
              and any(p["name"] == "disabled" and (p.get("value") or {}).get("value")
                      for p in n.get("properties", []))]
    session.expect(len(groups) == fixture.columns, "%d radios are disabled in the tree at start,"
                   " not all %d" % (len(groups), fixture.columns))


def check_descriptions(session, controls):
    """Each control, found in the tree by its spoken name, described as form1.json says."""
    described = {value(n, "name"): value(n, "description") for n in ax_nodes(session)}
    for name, index in controls:
        spoken = form1.spoken_name(name, index)
        expected = form1.spoken_description(name, index)
        session.expect(described.get(spoken) == expected, "%s is described %r in the tree, not "
                       "%r" % (spoken, described.get(spoken), expected))


def check_live_result(session, right, score):
    said = form1.said_result(right, score)
    found = session.wait("a polite live region to say %r" % said,
                         lambda: [r for r in live_regions(session)
                                  if r[1] == "polite" and r[2] == said])
    # Orca 48 drops a change of a region with a role (a "status bar" to it) that comes within
    # 0.1 s of another text change, as the result's does; a region of no role it never drops.
    session.expect(all(r[0] == "generic" for r in found), "the live region saying the result "
                   "has the role %s, where Orca 48 may not say it" % [r[0] for r in found])


def check_inert(session, box, buttons):
    found = named(session, "button")
    session.expect(found == sorted(buttons), "with %s open the tree's buttons are %s, only %s "
                   "expected: the rest of the page must be inert" % (box, found, sorted(buttons)))
    session.expect(named(session, "radio") == [], "with %s open the radios are in the tree" % box)


# The contrast of an element's text with the form's face, by WCAG's formula: for what axe
# leaves to review when an item overlaps another (the result labels inside their frame).
CONTRAST = """
const lum = c => { const [r, g, b] = c.match(/[\\d.]+/g).slice(0, 3).map(v => {
    v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4); });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
const e = document.querySelector(arguments[0]);
const [a, b] = [lum(getComputedStyle(e).color),
                lum(getComputedStyle(document.getElementById('Form1')).backgroundColor)];
return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
"""


# What axe-core leaves to review, reviewed: anything else it leaves fails.
REVIEWED = {
    "label-content-name-mismatch": {
        "#Command6": "its caption is the sign ?, not a word; its spoken name is form1.json's"},
    "color-contrast": {
        "#Label3": "form1.json's green, inside the result frame",
        "#Label2": "form1.json's dark red, inside the result frame",
        # Chromium and Firefox draw the face light (#efefef, #e9e9ed), where the red score
        # passes; WebKitGTK draws the GTK theme's #c0c0c0, and axe reviews so short a text.
        "#Label1": "form1.json's red score on the form's face, as the engine draws the face"},
}


def contrast(a, b):
    """WCAG's contrast ratio of two colours (r, g, b)."""
    def luminance(colour):
        channels = [v / 255 for v in colour]
        channels = [v / 12.92 if v <= 0.03928 else ((v + 0.055) / 1.055) ** 2.4
                    for v in channels]
        return 0.2126 * channels[0] + 0.7152 * channels[1] + 0.0722 * channels[2]
    lighter, darker = sorted((luminance(a), luminance(b)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def audit(session, axe_source, state, results):
    session.js(axe_source + "\n;window.axe = window.axe || axe;")
    found = session.js_async("""
        const done = arguments[arguments.length - 1];
        const brief = list => list.map(v => ({id: v.id, impact: v.impact, help: v.help,
            nodes: v.nodes.map(n => n.target.join(' ')).slice(0, 5)}));
        axe.run(document, {resultTypes: ['violations', 'incomplete']})
           .then(r => done({violations: brief(r.violations), incomplete: brief(r.incomplete)}))
           .catch(e => done({violations: [{id: 'axe failed', impact: 'critical',
                                           help: String(e), nodes: []}], incomplete: []}));
        """)
    violations = found["violations"]
    results.append((state, violations))
    describe = lambda items: "; ".join("%s (%s) on %s" % (v["id"], v["impact"],
                                                         ", ".join(v["nodes"])) for v in items)
    print("axe, %s: %s" % (state, describe(violations) or "no violations"))
    if found["incomplete"]:
        print("  left to review: %s" % describe(found["incomplete"]))
    for item in found["incomplete"]:
        for node in item["nodes"]:
            reviewed = REVIEWED.get(item["id"], {})
            session.expect(node in reviewed, "axe-core leaves %s (%s) on %s to review, %s: "
                           "no one has" % (item["id"], item["impact"], node, state))
            if item["id"] == "color-contrast":
                # The result labels stand inside their frame, so axe cannot tell their
                # background: the contrast is that of form1.json's colours on the form's face.
                found_ratio = session.js(CONTRAST, node)
                fore = form1.control(node[1:])["foreColour"]
                expected = contrast(
                    browser.rgb(session.resolve_colour(browser.css_colour(fore))),
                    browser.rgb(session.resolve_colour(
                        browser.css_colour(form1.FORM["backColour"]))))
                print("  contrast of %s with the form's face: %.2f:1" % (node, found_ratio))
                session.expect(abs(found_ratio - expected) < 0.01,
                               "%s stands %.2f:1 against the form's face, not %.2f:1 as "
                               "form1.json's colour %s does" % (node, found_ratio, expected,
                                                                fore))
    bad = [v for v in violations if v["impact"] in FAILING_IMPACTS]
    session.expect(not bad, "axe-core finds, %s: %s" % (state, "; ".join(
        "%s (%s): %s on %s" % (v["id"], v["impact"], v["help"], ", ".join(v["nodes"]))
        for v in bad)))


def check_accessibility_tree(context):
    fixture = context.fixture
    with context.session() as session:
        check_tree(session, fixture)
        session.answer_cheat(browser.CHEAT_CODES["position boxes"])
        session.wait("the cheat's effect in the live region",
                     lambda: [r for r in live_regions(session)
                              if r[2] == form1.SPOKEN["cheat"]["boxesShown"]])
        boxes = sorted(browser.form1.spoken_name(c["name"]) for c in fixture.of_kind("text"))
        found = named(session, "textbox")
        session.expect(found == boxes, "after 381 the tree's text boxes are %s, not %s"
                       % (found, boxes))
        check_descriptions(session, [("Text1", None), ("Text2", None)])
        session.turn(browser.right, 0)
        check_live_result(session, True, 1)
        ball = form1.spoken_name("Shape2", session.shown_balls()[0])
        images = named(session, "image")
        session.expect(ball in images, "the evaluated ball is not the image %r in the tree: %s"
                       % (ball, images))
        session.turn(browser.wrong, 1)
        check_live_result(session, False, 0)

        session.answer_cheat(browser.CHEAT_CODES["whole picture"])
        session.wait("the picture to show", lambda: session.shown("Image1"))
        check_descriptions(session, [("Image1", None)])

        session.click("Command5")
        session.wait("the input box to open", lambda: "inputBox" in session.open_dialogs())
        check_inert(session, "the input box", ["OK", "Zrušit"])
        prompt = [value(n, "name") for n in ax_nodes(session) if value(n, "role") == "textbox"]
        session.expect(len(prompt) == 1 and browser.CONTACT_ADDRESS in (prompt[0] or ""),
                       "the input box's field is named %s, not by its prompt" % prompt)
        session.keys(browser.Keys.ESCAPE)
        session.wait("the error box to open", lambda: "errorBox" in session.open_dialogs())
        check_inert(session, "the error box", ["OK"])
        dialogs = [(value(n, "role"), value(n, "name")) for n in ax_nodes(session)
                   if value(n, "role") in ("dialog", "alertdialog")]
        title = form1.TEXTS["errorTitle"]
        session.expect(("alertdialog", title) in dialogs, "the error box is not an alert dialog "
                       "named %r in the tree: %s" % (title, dialogs))
        session.close_error_box()


# The kinds of control with a procedure for the player's click or selection: the command
# buttons and the picture (Click), the option buttons (Click after a selection).
LISTENING = {"command": {"click"}, "image": {"click"}, "option": {"click", "change"}}


def check_listeners(context):
    """Only the controls with a procedure listen for the player: a screen reader calls any
    element with a click listener "clickable", a label or a text box included."""
    with context.session() as session:
        for control in context.fixture.controls:
            element = session.cdp("Runtime.evaluate", expression="document.getElementById(%s)"
                                  % json.dumps(control["id"]))["result"]
            session.expect(element.get("objectId"), "no element #%s" % control["id"])
            found = session.cdp("DOMDebugger.getEventListeners",
                                objectId=element["objectId"])["listeners"]
            types = {listener["type"] for listener in found
                     if listener["type"] in ("click", "change", "input", "mousedown",
                                             "mouseup", "pointerdown", "pointerup")}
            expected = LISTENING.get(control["kind"], set())
            session.expect(types == expected, "#%s (%s) listens for %s, not %s"
                           % (control["id"], control["kind"], sorted(types) or "nothing",
                              sorted(expected) or "nothing"))


def test(context):
    if context.only_chromium("the accessibility tree (names, roles, descriptions, live "
                             "regions, inert boxes)",
                             "only CDP gives the browser's own accessibility tree"):
        check_accessibility_tree(context)
    if context.only_chromium("the controls' event listeners",
                             "only CDP's DOMDebugger lists an element's listeners"):
        check_listeners(context)

    check(context.axe and os.path.isfile(context.axe),
          "no axe-core at %r: the set-up installs it (npm ci in tests/web)" % context.axe)
    with open(context.axe, encoding="utf-8") as script:
        axe_source = script.read()
    results = []
    with context.session() as session:
        audit(session, axe_source, "ready", results)
        session.start()
        time.sleep(2 * browser.TICK)
        audit(session, axe_source, "hopping", results)
        column = session.stop()
        session.pick(column)
        session.evaluate()
        session.check_result(column, column, 0)
        audit(session, axe_source, "evaluated", results)
        session.click("Command5")
        session.wait("the input box to open", lambda: "inputBox" in session.open_dialogs())
        audit(session, axe_source, "input box open", results)
        session.keys(browser.Keys.ESCAPE)
        session.wait("the error box to open", lambda: "errorBox" in session.open_dialogs())
        audit(session, axe_source, "error box open", results)
        session.close_error_box()


if __name__ == "__main__":
    browser.main(test)
