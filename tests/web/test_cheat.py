"""The cheat's input box and error box, typed into by real keys: the three codes and what each
shows (and says in the live region), answered by OK or Enter; a wrong code, an empty one,
Zrušit, Esc and 2,000 characters each bring the error box ("Cheat!", "Špatně zadaný cheat !!!",
a critical sign, OK) and change nothing. While either box is open, a click on Start or Stop
behind it does nothing, and a ball that hops goes on hopping."""

import time

import browser

CODES = browser.CHEAT_CODES
PATCHES = ("Label6", "Label7", "Label8")
POSITION_BOXES = ("Text1", "Text2")
# What the live region says of what a cheat changed, its parts joined as form1.json joins them.
SAID = browser.form1.SPOKEN["cheat"]
SAID_PATCHES_SHOWN = SAID["patchesShown"]
SAID_PATCHES_HIDDEN = SAID["patchesHidden"]
SAID_WHOLE_PICTURE = SAID["wholePicture"]
SAID_POSITIONS = SAID["boxesShown"]

WHOLE = browser.form1.GAME["picturePixels"][0]

# What shows of the form: the patches, the position boxes, and the picture's width in px.
NOTHING = (False, False, 0)

CASES = [
    # name, codes before, the code, how the box is answered, what shows after, words said
    ("381 by OK", [], CODES["position boxes"], "ok", (False, True, 0), [SAID_POSITIONS]),
    ("381 by Enter", [], CODES["position boxes"], "enter", (False, True, 0), [SAID_POSITIONS]),
    ("40404", [], CODES["whole picture"], "ok", (True, False, WHOLE),
     [SAID_PATCHES_SHOWN, SAID_WHOLE_PICTURE]),
    ("509 after 40404", [CODES["whole picture"]], CODES["patches hidden"], "ok",
     (False, False, WHOLE), [SAID_PATCHES_HIDDEN]),
    ("wrong", [], "5O9", "ok", NOTHING, None),
    ("empty", [], "", "ok", NOTHING, None),
    ("381 then Zrušit", [], CODES["position boxes"], "cancel", NOTHING, None),
    ("381 then Esc", [], CODES["position boxes"], "escape", NOTHING, None),
    ("2,000 characters", [], "381" * 666 + "38", "ok", NOTHING, None),
    ("wrong after 40404", [CODES["whole picture"]], "4040", "ok", (True, False, WHOLE), None),
]


def showing(session):
    """The patches, the position boxes (each set all alike) and the picture's width, read at
    one moment."""
    patches, boxes, width = session.js("""
        const shown = id => !document.getElementById(id).closest('[hidden]');
        const picture = document.getElementById('Image1');
        return [arguments[0].map(shown), arguments[1].map(shown),
                shown('Image1') ? Math.round(picture.getBoundingClientRect().width) : 0];
        """, list(PATCHES), list(POSITION_BOXES))
    session.expect(len(set(patches)) == 1 and len(set(boxes)) == 1,
                   "the patches show %s and the position boxes %s, not all alike"
                   % (patches, boxes))
    return (patches[0], boxes[0], width)


def check_error_box(session):
    session.wait("the error box to open", lambda: "errorBox" in session.open_dialogs())
    texts = browser.form1.TEXTS
    title, text = session.text("errorTitle"), session.text("errorText")
    session.expect((title, text) == (texts["errorTitle"], texts["errorText"]),
                   "the error box is titled %r and says %r, not %r and %r"
                   % (title, text, texts["errorTitle"], texts["errorText"]))
    labelled = session.js("const box = document.getElementById('errorBox');"
                          "return [box.getAttribute('aria-labelledby'),"
                          " box.getAttribute('aria-describedby')]")
    session.expect(labelled == ["errorTitle", "errorText"], "the error box is named and "
                   "described by %s, not by its title and text" % labelled)
    sign = session.js("return !!document.getElementById('errorBox')"
                      ".querySelector('svg, img, [role=img]')")
    session.expect(sign, "the error box shows no sign (no svg, img or role=img in it)")
    session.wait("the error box's OK to have the focus", lambda: session.active() == "errorOk")


# What shows and what is enabled on the form, the balls and the ball's position box left out
# (they change with every hop).
FORM_STATE = """
return [...document.getElementById('Form1').querySelectorAll('[id]')]
    .filter(e => !/^Shape2_|^Text2$/.test(e.id))
    .map(e => e.id + (e.closest('[hidden]') ? ' hidden' : '') + (e.disabled ? ' disabled' : '')
              + (e.checked ? ' checked' : ''));
"""


def check_behind(session, box):
    """A click on Start, then on Stop, where they stand behind the open box: each changes
    nothing on the form, starts no hops and stops none."""
    hopping = len(session.shown_balls()) == 1
    before = session.js(FORM_STATE)
    for element_id in ("Command1", "Command2"):
        session.watch_balls()
        session.click(element_id, session.behind[element_id])
        time.sleep(4 * browser.TICK)
        log = session.ball_log()
        if hopping:
            session.expect(len(log) >= 2 and all(len(entry["shown"]) == 1 for entry in log),
                           "the ball did not hop on behind %s after a click on #%s there: %s"
                           % (box, element_id, log))
        else:
            session.expect(len(log) == 1 and log[0]["shown"] == [] and session.intervals() == 0,
                           "a click on #%s behind %s set the ball hopping: %s"
                           % (element_id, box, log))
        after = session.js(FORM_STATE)
        session.expect(after == before, "a click on #%s behind %s changed the form: %s became %s"
                       % (element_id, box, sorted(set(before) - set(after)),
                          sorted(set(after) - set(before))))


def check_prompt_and_behind(context):
    """The prompt with the contact address, and a click behind either box, with the ball
    at rest and while it hops."""
    for hopping in (False, True):
        with context.session() as session:
            # Found before any box opens: behind a modal dialog the page is inert.
            session.behind = {e: session.element(e) for e in ("Command1", "Command2")}
            if hopping:
                session.start()
            session.click("Command5")
            session.wait("the input box to open", lambda: "inputBox" in session.open_dialogs())
            prompt = session.text("inputPrompt")
            expected = browser.form1.cheat_prompt(browser.CONTACT_ADDRESS)
            session.expect(prompt == expected, "the prompt is %r, not %r" % (prompt, expected))
            title = session.text("inputTitle")
            session.expect(title == browser.form1.TEXTS["cheatTitle"],
                           "the input box is titled %r, not %r"
                           % (title, browser.form1.TEXTS["cheatTitle"]))
            check_behind(session, "the input box")
            session.keys("nic")
            session.click("inputOk")
            session.wait("the input box to close", lambda: "inputBox" not in session.open_dialogs())
            check_error_box(session)
            check_behind(session, "the error box")
            session.close_error_box()
            if hopping:
                session.stop()
            else:
                session.start()


def test(context):
    check_prompt_and_behind(context)
    for name, before, code, by, after, said in CASES:
        with context.session() as session:
            try:
                for earlier in before:
                    session.answer_cheat(earlier)
                    session.wait("the code %s to take effect" % earlier,
                                 lambda: showing(session) != NOTHING)
                shown_before = showing(session)
                said_before = session.said()

                session.answer_cheat(code, by)
                if said is None:
                    check_error_box(session)
                    session.close_error_box()
                    found = showing(session)
                    session.expect(found == shown_before, "the code changed what shows from %s "
                                   "to %s" % (shown_before, found))
                    new = session.said()[len(said_before):]
                    session.expect(not new, "the live region said %s" % new)
                    # Emptied as the box opened: a screen reader that reads the region again as
                    # the boxes close finds nothing old to say.
                    session.expect(session.text("status") == "", "the live region still holds "
                                   "%r after the boxes" % session.text("status"))
                else:
                    session.wait("the cheat's effect %s" % (after,),
                                 lambda: showing(session) == after)
                    session.expect("errorBox" not in session.open_dialogs(),
                                   "the code %r brought the error box" % code)
                    status = session.wait("the live region to say what the cheat changed",
                                          lambda: session.text("status"))
                    words = SAID["joiner"].join(said)
                    session.expect(status == words, "the live region says %r, not %r"
                                   % (status, words))
                session.expect(session.open_dialogs() == [], "a box is still open: %s"
                               % session.open_dialogs())
                # The game plays on after the boxes.
                session.start()
                session.stop()
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))


if __name__ == "__main__":
    browser.main(test)
