"""The cheat's answer to the letter, typed into the real input box by WebDriver's keys: every
answer form1.json says is no code (a space before or after, full-width digits, nothing, ...)
and Zrušit or Esc after a good code bring the error box with form1.json's title and text and
change nothing on the form; 40404, 509 and 381 are taken as typed, with no error box."""

import browser
from browser import form1

CODES = browser.CHEAT_CODES

# A good code typed, then the box answered by Zrušit or Esc: the game is given nothing.
CANCELLED = [(CODES["whole picture"], "cancel"), (CODES["position boxes"], "escape")]


def check_refused(session, code, by):
    before = session.form_state()
    session.answer_cheat(code, by)
    # The game answers as the input box closes: its error box is open two frames later.
    session.frames()
    if "errorBox" not in session.open_dialogs():
        after = session.form_state()
        changed = sorted(k for k in before["controls"]
                         if before["controls"][k] != after["controls"][k])
        session.fail("%r answered by %s was taken: no error box, and it changed %s (live region "
                     "%r)" % (code, by, changed, after["status"]))
    texts = form1.TEXTS
    found = (session.text("errorTitle"), session.text("errorText"))
    session.expect(found == (texts["errorTitle"], texts["errorText"]),
                   "for %r answered by %s the error box says %s, not %s"
                   % (code, by, found, (texts["errorTitle"], texts["errorText"])))
    session.close_error_box()
    after = session.form_state()
    changed = sorted(k for k in before["controls"] if before["controls"][k] != after["controls"][k])
    session.expect(not changed and before["status"] == after["status"],
                   "%r answered by %s changed %s (live region %r)" % (code, by, changed,
                                                                     after["status"]))


def test(context):
    with context.session() as session:
        for code in form1.TEXTS["notCodes"]:
            check_refused(session, code, "ok")
        for code, by in CANCELLED:
            check_refused(session, code, by)

        # Taken: each one's effect shows and no error box opens before it.
        session.answer_cheat(CODES["whole picture"])
        session.wait("40404 to show the whole picture and the patches",
                     lambda: session.shown("Label8") and abs(
                         session.box("Image1")[2] - form1.GAME["picturePixels"][0]) < 0.5)
        session.expect(session.open_dialogs() == [], "40404 opened %s" % session.open_dialogs())
        session.answer_cheat(CODES["patches hidden"])
        session.wait("509 to hide the patches", lambda: not session.shown("Label8"))
        session.expect(session.open_dialogs() == [], "509 opened %s" % session.open_dialogs())
        session.answer_cheat(CODES["position boxes"])
        session.wait("381 to show the position boxes", lambda: session.shown("Text2"))
        session.expect(session.open_dialogs() == [], "381 opened %s" % session.open_dialogs())


if __name__ == "__main__":
    browser.main(test)
