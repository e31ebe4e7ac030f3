"""The cheat under Wine: the input box (its title, prompt with the contact address, field, "OK"
and "Zrušit"), modal to the window, with the ball hopping on behind it and a click sent by code
refused; the three codes with their effects and what a screen reader is told; then a wrong code,
an empty one, one with a leading space, Cancel, Esc and 2,000 characters, each bringing the error
box "Cheat!" and changing nothing; and a turn played to its end afterwards."""

import re

import winedriver
from winedriver import (COMMANDS, HELP, PATCHES, PICTURE, check, rect, region)

ERROR_TEXT = "Špatně zadaný cheat !!!"
PROMPT = re.compile(r"^Zadejte cheat \(k dostání na e-mailu [^ ()]+@[^ ()]+\)$")
ANNOUNCER_ROLE = 8  # ROLE_SYSTEM_ALERT


def texts(box):
    return {(child["class"].lower(), child["text"]) for child in box["children"]}


def announcement(session):
    tree = session.accessible()
    alerts = [child for child in tree["children"] if child["role"] == ANNOUNCER_ROLE]
    check(len(alerts) == 1, "no single announcement object: %s" % alerts)
    return alerts[0]["name"]


def drawn(session, box):
    return region(session.grab(), rect(box)).tobytes()


def controls(session, state):
    """The child controls' states, less Text2's text, which follows the hopping ball."""
    text2 = session.text_box(state, 2)["id"]
    return [dict(c, text=None) if c["id"] == text2 else c for c in state["children"]]


def answer_and_expect_error(session, how, what):
    before = (drawn(session, PICTURE), controls(session, session.probe()))
    session.press(COMMANDS[5])
    session.open_box("Cheat", "the input box for %s" % what)
    how()
    state = session.open_box("Cheat!", "the error box after %s" % what)
    check(("static", ERROR_TEXT) in texts(state["box"]), "error box: %s" % state["box"])
    session.probe("answer", "button", "OK")
    state = session.wait_for(
        lambda s: not s.get("box") and session.command(s, 5)["focused"],
        "the error box closing and the focus back on Cheat")
    after = (drawn(session, PICTURE), controls(session, state))
    check(before[0] == after[0], "%s changed the picture" % what)
    changed = [(a, b) for a, b in zip(before[1], after[1]) if a != b]
    check(not changed, "%s changed the controls: %s" % (what, changed))


def test(exe, probe, template):
    with winedriver.Session(exe, probe, template) as session:
        session.start()
        session.press(COMMANDS[1])  # the ball hops behind the boxes
        session.press(COMMANDS[5])
        state = session.open_box("Cheat", "the input box")
        box = texts(state["box"])
        prompts = [text for kind, text in box if kind == "static" and PROMPT.match(text)]
        check(prompts, "no prompt with the contact address: %s" % box)
        check(("button", "OK") in box and ("button", "Zrušit") in box, "buttons: %s" % box)
        check(any(kind == "edit" for kind, _ in box), "no text field: %s" % box)

        text2 = str(session.text_box(state, 2)["id"])
        hops = session.probe("watch", text2, "1200")["changes"]
        check(len(hops) >= 3, "the ball does not hop while the box is open: %s" % hops)
        # Code, not the mouse, presses "?", which would show the help text Start hid.
        session.probe("post-click", str(session.command(state, 6)["id"]))
        tree = session.accessible()
        check(not winedriver.shown(winedriver.item_at(tree, state, HELP)),
              "a click sent while the box was open reached the game")

        # A real keyboard types the first code.
        found = session.xdotool("search", "--onlyvisible", "--name", "^Cheat$").split()
        check(found, "the input box has no X window")
        session.xdotool("windowfocus", "--sync", found[0])
        session.xdotool("type", "--delay", "50", "40404")
        typed = session.probe()["box"]["children"]
        check([c["text"] for c in typed if c["class"].lower() == "edit"] == ["40404"],
              "the typed code did not reach the field: %s" % typed)
        session.key("Return")
        state = session.no_box_follows("40404")
        image = session.grab()
        face = image.getpixel((5, 300))
        for number, patch in PATCHES.items():
            check(all(p == face for p in region(image, rect(patch)).getdata()),
                  "40404: Label%d does not show" % number)
        x, y, width, height = rect(PICTURE)
        check(image.getpixel((x + width - 1, y + 5)) != face, "40404: not the whole picture")
        check(announcement(session) == "Záplaty na obrázku ukázány. Obrázek odměny odkryt celý",
              "40404 announced as %r" % announcement(session))

        heard = session.listen(5000)
        session.cheat("509")
        heard = heard()
        check(("live", "Záplaty na obrázku skryty") in heard,
              "509 was not announced as a live region: %s" % heard)
        image = session.grab()
        for number, patch in PATCHES.items():
            check(not all(p == face for p in region(image, rect(patch)).getdata()),
                  "509: Label%d still shows" % number)
        check(announcement(session) == "Záplaty na obrázku skryty",
              "509 announced as %r" % announcement(session))

        state = session.cheat("381")
        check(session.text_box(state, 1)["visible"] and session.text_box(state, 2)["visible"],
              "381 did not show Text1 and Text2")
        check(announcement(session) == "Ukázána pozice kuličky a zvolená pozice",
              "381 announced as %r" % announcement(session))

        bad = [
            ("a wrong code", lambda: session.probe("answer", "type", "123")),
            ("an empty code", lambda: session.probe("answer", "type", "")),
            ("a code with a leading space", lambda: session.probe("answer", "type", " 509")),
            ("Zrušit", lambda: session.probe("answer", "button", "Zrušit")),
            ("2,000 characters", lambda: session.probe("answer", "type", "2000", "repeat")),
        ]
        for what, how in bad:
            answer_and_expect_error(session, how, what)

        def escape():
            found = session.xdotool("search", "--onlyvisible", "--name", "^Cheat$").split()
            check(found, "the input box has no X window")
            session.xdotool("windowfocus", "--sync", found[0])
            session.key("Escape")
        answer_and_expect_error(session, escape, "Esc")

        # Still playable: the turn that was hopping all along ends as any other.
        session.press(COMMANDS[2])
        state = session.wait_for(lambda s: session.option_button(s, 0)["enabled"], "Stop")
        session.press(winedriver.option(session.ball_column(state)))
        session.wait_for(lambda s: session.command(s, 4)["enabled"], "the pick")
        session.press(COMMANDS[4])
        state = session.wait_for(lambda s: not session.command(s, 4)["enabled"], "Vyhodnoť")
        tree = session.accessible()
        check(winedriver.item_at(tree, state, winedriver.SCORE)["name"] == "1",
              "the turn after the cheats did not score")
        session.probe("close")
        check(session.wait_exit() == 0, "the game did not end with status 0")


if __name__ == "__main__":
    winedriver.main(test)
