"""Every way out of the cheat's boxes leads back to a game: a box that a script opened before
Cheat (so showModal throws), one removed from the page while open or before Cheat, one closed
by a script (even with "ok" as its return value), the page hidden or frozen while a box is
open, and the form submitted by requestSubmit() without a submitter (the form's default action,
as Enter: OK with the typed text). Each answers "" but the last, and afterwards Start, Stop,
"?" and a Cheat with a right code all work. The answer's length: the field's maxlength is
form1.json's answerLimit, and a text set by script past it (20 million characters, a right code
padded, a pair of UTF-16 units across the limit) is cut there, without breaking the pair, and
the game answers as for the text cut. A focus that strays from a box's control to none as the
box opens comes back, and a second later it is left where it went. One game a page: no global
factory, and the page's code run again as a module of its own, with or without the first
start's mark deleted, starts no second game. An error that escapes the game's code, or an
abort, ends in the page's Czech notice with a link that starts a new game."""

import time

import browser

CODES = browser.form1.TEXTS["codes"]
# What the page's code answers a second start with.
REFUSAL = "Kuzmerka už na této stránce hraje."
LIMIT = browser.form1.ANSWER_LIMIT
FAILED = browser.form1.FIXTURE["failedNotice"]
SAID_POSITIONS = browser.form1.SPOKEN["cheat"]["boxesShown"]

# Run in the page while the input box is open (or, for "before", before Cheat is clicked).
EXITS = [
    # name, script before Cheat, script with the box open, code typed, the answer is OK
    ("showModal throws", "document.getElementById('inputBox').show()", None, None, False),
    ("removed while open", None, "document.getElementById('inputBox').remove()",
     CODES["showBoxes"], False),
    ("removed before Cheat", "document.getElementById('inputBox').remove()", None, None, True),
    ("closed by script", None, "document.getElementById('inputBox').close()",
     CODES["showBoxes"], False),
    ("closed by script as ok", None, "document.getElementById('inputBox').close('ok')",
     CODES["showBoxes"], False),
    ("pagehide", None,
     "dispatchEvent(new PageTransitionEvent('pagehide', {persisted: true}))",
     CODES["showBoxes"], False),
    ("freeze", None, "document.dispatchEvent(new Event('freeze'))", CODES["showBoxes"], False),
    ("requestSubmit, right code", None,
     "document.getElementById('inputBox').querySelector('form').requestSubmit()",
     CODES["showBoxes"], True),
    ("requestSubmit, wrong code", None,
     "document.getElementById('inputBox').querySelector('form').requestSubmit()",
     "5O9", False),
]

# Set into the field by script, then OK: what the field holds once the box has closed.
LONG = [
    # name, script giving the value (LIMIT as arguments[0]), the value the game is given
    ("20 million characters", "return 'x'.repeat(20e6)", "x" * LIMIT),
    ("a right code padded past the limit",
     "return document.getElementById('inputText').value + ' '.repeat(arguments[0])",
     CODES["showBoxes"] + " " * (LIMIT - len(CODES["showBoxes"]))),
    ("a pair across the limit", "return 'x'.repeat(arguments[0] - 1) + '\\u{1F3B2}'",
     "x" * (LIMIT - 1)),
    ("a pair that ends at the limit", "return 'x'.repeat(arguments[0] - 2) + '\\u{1F3B2}'",
     "x" * (LIMIT - 2) + "\U0001F3B2"),
]


def positions_shown(session):
    return session.shown("Text1") and session.shown("Text2")


def plays_on(session, name, hopping=False):
    """Start (unless the ball hops already) and Stop, "?" and a Cheat with a right code each do
    what they do on a fresh page."""
    if not hopping:
        session.start()
    session.stop()
    session.expect(session.js("return !!document.getElementById('inputBox')"),
                   "after %s the page has no input box for the next Cheat" % name)
    if not session.shown("Label9"):
        session.click("Command6")
        session.wait("\"?\" to show the rule after %s" % name, lambda: session.shown("Label9"))
    if not positions_shown(session):
        session.answer_cheat(CODES["showBoxes"])
        session.wait("the code %s to show the position boxes after %s"
                     % (CODES["showBoxes"], name), lambda: positions_shown(session))
    session.expect(session.open_dialogs() == [], "after %s a box is open: %s"
                   % (name, session.open_dialogs()))


def check_exits(context):
    for name, before, during, code, ok in EXITS:
        with context.session() as session:
            try:
                if before:
                    session.js(before)
                session.click("Command5")
                # A box open already is closed again, and its wait answered at once.
                if name != "showModal throws":
                    session.wait("the input box to open",
                                 lambda: "inputBox" in session.open_dialogs())
                if code:
                    session.wait("the field to have the focus",
                                 lambda: session.active() == "inputText")
                    session.keys(code)
                if during:
                    session.js(during)
                elif ok:
                    session.wait("the field to have the focus",
                                 lambda: session.active() == "inputText")
                    session.keys(CODES["showBoxes"])
                    session.click("inputOk")
                session.wait("the input box to close",
                             lambda: "inputBox" not in session.open_dialogs())
                if ok:
                    session.wait("the typed code to show the position boxes",
                                 lambda: positions_shown(session))
                    session.expect("errorBox" not in session.open_dialogs(),
                                   "the code answered by OK brought the error box")
                    status = session.wait("the live region to say what the code changed",
                                          lambda: session.text("status"))
                    session.expect(status == SAID_POSITIONS, "the live region says %r, not %r"
                                   % (status, SAID_POSITIONS))
                else:
                    session.wait("the error box, the answer being \"\"",
                                 lambda: "errorBox" in session.open_dialogs())
                    session.expect(not positions_shown(session),
                                   "an exit that is no OK answered the code typed")
                    session.close_error_box()
                plays_on(session, name)
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))


def check_error_box_removed(context):
    """The error box, the game's other wait, taken away while open."""
    with context.session() as session:
        session.answer_cheat("5O9")
        session.wait("the error box to open", lambda: "errorBox" in session.open_dialogs())
        session.js("document.getElementById('errorBox').remove()")
        session.wait("the game to go on after the error box was removed",
                     lambda: session.js("return !!document.getElementById('errorBox')"
                                        " && !document.getElementById('errorBox').open"))
        session.answer_cheat("nic")
        session.close_error_box()
        plays_on(session, "the error box removed")


def check_long(context):
    with context.session() as session:
        maxlength = session.js("return document.getElementById('inputText').maxLength")
        session.expect(maxlength == LIMIT, "the field's maxlength is %r, not %d"
                       % (maxlength, LIMIT))
    for name, value, given in LONG:
        with context.session() as session:
            try:
                session.click("Command5")
                session.wait("the input box to open", lambda: "inputBox" in session.open_dialogs())
                session.wait("the field to have the focus",
                             lambda: session.active() == "inputText")
                session.keys(CODES["showBoxes"])
                session.js("const field = document.getElementById('inputText');"
                           " field.value = (function () { %s }).apply(null, arguments)" % value,
                           LIMIT)
                session.click("inputOk")
                session.wait("the input box to close",
                             lambda: "inputBox" not in session.open_dialogs())
                session.wait("the error box, the text cut being no code",
                             lambda: "errorBox" in session.open_dialogs())
                held = session.js("return document.getElementById('inputText').value")
                session.expect(held == given, "the answer was cut to %d units ending %r, not "
                               "to %d ending %r" % (len(held.encode("utf-16-le")) // 2,
                                                    held[-3:], len(given.encode("utf-16-le"))
                                                    // 2, given[-3:]))
                session.close_error_box()
                plays_on(session, name)
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))


# The page's own module script, run once more as a module script put into the page, as any
# script of the page could; its start made to say what became of it.
AGAIN = """
    const code = [...document.scripts].find(s => s.type === 'module' && !s.src).textContent;
    const call = 'createKuzmerka({wasmBinary: bytes})';
    if (!code.includes(call)) return "the page's module script has no " + call;
    const again = document.createElement('script');
    again.type = 'module';
    again.textContent = code.replace(call, '(globalThis.kuzmerkaAgain = new Promise(' +
                                     "resolve => resolve(%s)))".replace('%s', call));
    document.body.appendChild(again);
    return new Promise((resolve, reject) => {
        const since = performance.now();
        (function look() {
            if (globalThis.kuzmerkaAgain) resolve(globalThis.kuzmerkaAgain);
            else if (performance.now() - since > 5000) reject('the copy never ran its start');
            else setTimeout(look, 20);
        })();
    }).then(() => 'started', error => 'refused: ' + error)"""

SECOND_GAME = [
    # name, a script that tries to start a second game and resolves with what happened
    ("the page's code run again", AGAIN),
    ("the page's code run again, the first start's mark deleted", """
        try { delete window.kuzmerkaPlays; } catch (error) {}
        window.kuzmerkaPlays = undefined;""" + AGAIN),
]


def check_second_game(context):
    for name, attempt in SECOND_GAME:
        with context.session() as session:
            try:
                found = session.js("return [typeof createKuzmerka, typeof Module]")
                session.expect(found == ["undefined", "undefined"],
                               "the page has a global factory or module: %s" % found)
                outcome = session.js_async(
                    "const done = arguments[arguments.length - 1];"
                    " try { Promise.resolve((() => { %s })()).then(done,"
                    " e => done('refused: ' + e)); }"
                    " catch (error) { done('refused: ' + error); }" % attempt.strip())
                # Refused by the page's one-game mark, not by any other failure of the copy.
                session.expect(outcome.startswith("refused") and REFUSAL in outcome,
                               "a script started a second game, or its start failed otherwise "
                               "(%s)" % outcome)
                session.start()
                intervals = session.intervals()
                session.expect(intervals == 1, "%d intervals run after Start, not one"
                               % intervals)
                session.watch_balls()
                session.wait("ten hops", lambda: len(session.ball_log()) > 10)
                log = session.ball_log()
                session.expect(all(len(entry["shown"]) == 1 for entry in log[1:]),
                               "more than one ball hops: %s" % log)
                # A second game's timer would double the hops; a late tick on a busy machine
                # only brings the next one closer.
                gaps = [b["t"] - a["t"] for a, b in zip(log[1:], log[2:])]
                session.expect(len(gaps) <= sum(gaps) / (browser.TICK * 1000) + 1.5,
                               "hops come faster than one a tick: %s ms apart" % gaps)
                plays_on(session, name, hopping=True)
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))


FAULTS = [
    # name, what sets it off, a fault put into the page's side of the game, the error logged
    # An answer's bytes far beyond the game's memory: the game's code aborts for want of it.
    ("an abort", "cheat", """
        TextEncoder.prototype.encode = function () { return new Uint8Array(64 << 20); };""",
     "Aborted(OOM)"),
    # The page's random numbers fail inside a tick, an error out of the game's own call.
    ("an error thrown in the game's call", "start", """
        Crypto.prototype.getRandomValues = function () { throw new Error('no random'); };""",
     "no random"),
]


def check_faults(context):
    for name, trigger, fault, logged in FAULTS:
        with context.session() as session:
            try:
                session.allow(logged, "the fault (%s) is put into the page on purpose" % name)
                session.js(fault)
                if trigger == "cheat":
                    session.click("Command5")
                    session.wait("the input box to open",
                                 lambda: "inputBox" in session.open_dialogs())
                    session.click("inputOk")
                else:
                    session.click("Command1")
                session.wait("the notice that the game met an error",
                             lambda: session.shown("failed"))
                text = session.text("failed")
                session.expect(text.startswith(FAILED["text"]) and FAILED["reload"] in text,
                               "the notice says %r, not %r and %r"
                               % (text, FAILED["text"], FAILED["reload"]))
                role = session.js("return document.getElementById('failed').getAttribute('role')")
                session.expect(role == "alert", "the notice's role is %r, not alert" % role)
                session.expect(session.open_dialogs() == [], "a box stays open over the notice:"
                               " %s" % session.open_dialogs())
                session.expect(session.intervals() == 0, "the timer runs on after the fault")
                session.click("reload")
                session.wait_ready()
                session.expect(not session.shown("failed"),
                               "the reloaded page still shows the notice")
                plays_on(session, "the page reloaded after %s" % name)
            except browser.Failure as failure:
                raise browser.Failure("case %r: %s" % (name, failure))


def check_focus_strays(context):
    """Focus that leaves a box's control for none as the box appears (Orca 48 does so as it
    reads an alert that opens) comes back to it; later, as a player's screen reader moves its
    caret over the box's text, it stays where the reader put it."""
    with context.session() as session:
        for box, field, opened in (("inputBox", "inputText", lambda: session.click("Command5")),
                                   ("errorBox", "errorOk",
                                    lambda: session.keys(browser.Keys.ESCAPE))):
            # The blur in the same task as the box's opening: no poll may come between.
            session.js("document.getElementById(arguments[0]).addEventListener('focusin', "
                       "function (event) { event.target.blur(); }, {once: true})", field)
            opened()
            session.wait("%s to open" % box, lambda: box in session.open_dialogs())
            session.wait("the focus to come back to #%s after it strayed as %s opened"
                         % (field, box), lambda: session.active() == field)
            time.sleep(1.2)
            session.js("document.activeElement.blur()")
            time.sleep(0.3)
            session.expect(session.active() != field, "a second after %s opened, the focus "
                           "taken off #%s came back to it, against the player's reader"
                           % (box, field))
            session.js("document.getElementById(arguments[0]).focus()", field)
        session.click("errorOk")
        session.wait("the error box to close", lambda: session.open_dialogs() == [])
        plays_on(session, "the focus strayed from the boxes")


def test(context):
    check_focus_strays(context)
    check_exits(context)
    check_error_box_removed(context)
    check_long(context)
    check_second_game(context)
    check_faults(context)


if __name__ == "__main__":
    browser.main(test)
