"""The cheat under Wine: the input box (its title, prompt with the contact address, field, "OK"
and "Zrušit"), modal to the window, with the ball hopping on behind it and a click sent by code
refused; the three codes with their effects and what a screen reader is told, all as form1.json
has them; and, while the patches show (so that a "509" taken would hide them), every answer that
is no code to the letter: the codes with a space before or after them and in full-width digits,
typed into the field, a wrong code, an empty one, Cancel, Esc, 2,000 characters and a field
full to its limit (form1.json's answerLimit, where one more key adds nothing), each bringing the
error box "Cheat!" and changing nothing; and a turn played to its end afterwards."""

import re

import winedriver
from winedriver import form1
from winedriver import (CHEAT_TITLE, COMMANDS, ERROR_TITLE, HELP, PATCHES, PICTURE, check, rect,
                        region)

ERROR_TEXT = form1.TEXTS["errorText"]
CODES = form1.TEXTS["codes"]
PROMPT = re.compile("^%s[^ ()]+@[^ ()]+%s$" % (re.escape(form1.TEXTS["cheatPromptBefore"]),
                                               re.escape(form1.TEXTS["cheatPromptAfter"])))
ANNOUNCER_ROLE = 8  # ROLE_SYSTEM_ALERT
# Answers that are no code, typed into the field key by key as a player would: by the X
# keyboard (xdotool), or as WM_CHARs from the probe where xdotool cannot type them under Wine
# (it loses the first of the characters it has to map to a spare key, as full-width digits).
TYPED = [(text, "chars" if any(ord(c) > 0x7e for c in text) else "keys")
         for text in form1.TEXTS["notCodes"] if text]


def said_after(codes):
    """What a screen reader is told after these codes, in order, from a fresh start."""
    for sequence in form1.SPOKEN["cheatSequences"]:
        if sequence["codes"] == codes:
            return sequence["said"]
    raise KeyError(codes)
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


def focus_box(session):
    found = session.xdotool("search", "--onlyvisible", "--name", "^%s$" % CHEAT_TITLE).split()
    check(found, "the input box has no X window")
    session.xdotool("windowfocus", "--sync", found[0])


def type_and_enter(session, text, how):
    """Types text into the input box's field, checks that the field holds it to the letter,
    and presses Enter."""
    if how == "keys":
        focus_box(session)
        session.xdotool("type", "--delay", "50", text)
    else:
        session.probe("answer", "chars", ".".join("%x" % ord(c) for c in text))
    fields = [c["text"] for c in session.probe()["box"]["children"]
              if c["class"].lower() == "edit"]
    check(fields == [text], "typing %r left the field holding %s" % (text, fields))
    focus_box(session)
    session.key("Return")


def fill_past_limit(session):
    """The field set to the limit's length, then one more character typed: the field takes
    no more, and OK answers what it holds."""
    session.probe("answer", "set", str(form1.ANSWER_LIMIT), "repeat")
    session.probe("answer", "chars", "38")
    fields = [c for c in session.probe()["box"]["children"] if c["class"].lower() == "edit"]
    check([len(c["text"]) for c in fields] == [form1.ANSWER_LIMIT],
          "a key typed into a field full to its limit of %d left it holding %s characters"
          % (form1.ANSWER_LIMIT, [len(c["text"]) for c in fields]))
    session.probe("answer", "button", "OK")


def answer_and_expect_error(session, how, what):
    before = (drawn(session, PICTURE), controls(session, session.probe()))
    session.press(COMMANDS[5])
    session.open_box(CHEAT_TITLE, "the input box for %s" % what)
    how()
    state = session.open_box(ERROR_TITLE, "the error box after %s" % what)
    check(("static", ERROR_TEXT) in texts(state["box"]), "error box after %s: %s"
          % (what, state["box"]))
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
        state = session.open_box(CHEAT_TITLE, "the input box")
        box = texts(state["box"])
        prompts = [text for kind, text in box if kind == "static" and PROMPT.match(text)]
        check(prompts, "no prompt with the contact address: %s" % box)
        check(("button", "OK") in box and ("button", "Zrušit") in box, "buttons: %s" % box)
        check(any(kind == "edit" for kind, _ in box), "no text field: %s" % box)
        limits = [c.get("limit") for c in state["box"]["children"] if c["class"].lower() == "edit"]
        check(limits == [form1.ANSWER_LIMIT], "the field takes %s characters typed, not %d"
              % (limits, form1.ANSWER_LIMIT))

        text2 = str(session.text_box(state, 2)["id"])
        hops = session.probe("watch", text2, "1200")["changes"]
        check(len(hops) >= 3, "the ball does not hop while the box is open: %s" % hops)
        # Code, not the mouse, presses "?", which would show the help text Start hid.
        session.probe("post-click", str(session.command(state, 6)["id"]))
        tree = session.accessible()
        check(not winedriver.shown(winedriver.item_at(tree, state, HELP)),
              "a click sent while the box was open reached the game")

        # A real keyboard types the first code.
        focus_box(session)
        session.xdotool("type", "--delay", "50", CODES["showAll"])
        typed = session.probe()["box"]["children"]
        check([c["text"] for c in typed if c["class"].lower() == "edit"] == [CODES["showAll"]],
              "the typed code did not reach the field: %s" % typed)
        session.key("Return")
        state = session.no_box_follows(CODES["showAll"])
        image = session.grab()
        face = image.getpixel((5, 300))
        for number, patch in PATCHES.items():
            check(all(p == face for p in region(image, rect(patch)).getdata()),
                  "%s: Label%d does not show" % (CODES["showAll"], number))
        x, y, width, height = rect(PICTURE)
        check(image.getpixel((x + width - 1, y + 5)) != face,
              "%s: not the whole picture" % CODES["showAll"])
        said = said_after([CODES["showAll"]])
        check(announcement(session) == said[-1],
              "%s announced as %r, not %r" % (CODES["showAll"], announcement(session), said[-1]))

        # With the patches shown, a "509" taken would hide them, and change the picture.
        bad = [("%r typed" % text, lambda text=text, how=how: type_and_enter(session, text, how))
               for text, how in TYPED]
        bad += [
            ("a wrong code", lambda: session.probe("answer", "type", "123")),
            ("an empty code", lambda: session.probe("answer", "type", "")),
            ("a code with a leading space", lambda: session.probe(
                "answer", "type", " " + CODES["hidePatches"])),
            ("Zrušit", lambda: session.probe("answer", "button", "Zrušit")),
            ("2,000 characters", lambda: session.probe("answer", "type", "2000", "repeat")),
            ("a field full to its limit", lambda: fill_past_limit(session)),
        ]
        for what, how in bad:
            answer_and_expect_error(session, how, what)

        def escape():
            focus_box(session)
            session.key("Escape")
        answer_and_expect_error(session, escape, "Esc")

        heard = session.listen(5000)
        session.cheat(CODES["hidePatches"])
        heard = [(kind, name) for kind, name, _ in heard()]
        said = said_after([CODES["showAll"], CODES["hidePatches"]])
        check(("live", said[-1]) in heard,
              "%s was not announced as a live region: %s" % (CODES["hidePatches"], heard))
        image = session.grab()
        for number, patch in PATCHES.items():
            check(not all(p == face for p in region(image, rect(patch)).getdata()),
                  "%s: Label%d still shows" % (CODES["hidePatches"], number))
        check(announcement(session) == said[-1],
              "%s announced as %r" % (CODES["hidePatches"], announcement(session)))

        state = session.cheat(CODES["showBoxes"])
        check(session.text_box(state, 1)["visible"] and session.text_box(state, 2)["visible"],
              "%s did not show Text1 and Text2" % CODES["showBoxes"])
        said = said_after([CODES["showBoxes"]])
        check(announcement(session) == said[-1],
              "%s announced as %r" % (CODES["showBoxes"], announcement(session)))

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
