"""The Orca screen reader and the page in a real Chromium, as a blind player meets them.

Chromium (the whole browser: the headless shell has no AT-SPI) shows the page with
--force-renderer-accessibility under an Xvfb with openbox, on a D-Bus session bus and an AT-SPI
bus of the test's own (tests/e2e/atspi_session.py), with Orca and a speech server of the test's
own (tests/e2e/test_orca.py), taking turns with that test's Orca. The page is played by keys
typed into the X display with xdotool: they pass through the X server and Orca as a player's
do, where WebDriver's keys would go into the page behind Orca's back. ChromeDriver only opens
the page and reads it, to know where the ball hid and that each key did its part.

A turn by Tab, Space and the arrows, Orca's Say All (the keypad's +), a cheat cancelled with
Zrušit and its error box closed with OK, then "?". What Orca says, in its debug log's "SPEECH
OUTPUT" lines and in what reached the speech server (where Say All goes, and Orca's reading of
the page as it loads): the result once, with its score; no result at all once the cheat's box
has opened; the Cheat button as the focus comes back to it when the error box closes; the rule
after "?"; no label, text box or patch called "clickable". Every expected word comes from the
fixture."""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import atspi_session  # noqa: E402
import browser  # noqa: E402
import driver  # noqa: E402
import test_orca  # noqa: E402
from atspi_session import Desktop  # noqa: E402
from browser import form1  # noqa: E402
from selenium import webdriver  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402

# The browser itself, not Debian's wrapper script: ChromeDriver ends the process it started,
# and the wrapper's child would outlive it.
CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
CHROMIUM_STARTS = 90  # seconds for the page to be ready: Chromium's first start is slow
# e2e_orca's runs (release and asan) may hold the one Orca of this user for minutes.
ORCA_TURN = 300
MAX_TABS = 25  # more than the page's stops, the browser's own controls included

CHEAT = form1.caption("Command5")
HELP = form1.spoken_name("Command6")
RULE = form1.said_help()
ERROR_TEXT = form1.TEXTS["errorText"]
RESULTS = (form1.result_text(True), form1.result_text(False))
SCORE_CAPTION = form1.caption("Label5")
# What Orca may call clickable: what has a procedure for a click (the buttons, the options,
# the picture), named by its role. Orca 48 says "button" where Orca 43 says "push button".
CLICKABLE_ROLE = re.compile(r"(?:button|radio button|image)(?: (?:not )?selected| grayed|"
                            r" unavailable)*\.?$")


def button_said(name):
    return re.compile(r"\b%s (?:push )?button\b" % re.escape(name))


class Chromium:
    """The whole browser on the session's display and buses, through ChromeDriver. Its
    js() is what browser.Session's readers of the page call."""

    def __init__(self, desk):
        for path, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
            driver.check(os.path.exists(path), "no %s (%s is not installed)" % (path, package))
        self.fixture = browser.Fixture()
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--force-renderer-accessibility", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--password-store=basic", "--disable-gpu",
                         "--user-data-dir=" + os.path.join(desk.home, "chromium-profile"),
                         "--window-position=0,0", "--window-size=800,600"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        self.log = os.path.join(desk.home, "chromedriver.log")
        # The session's environment (its display, its buses, its home), and a process group
        # of its own, so that the driver and every browser process end with the test.
        service = Service(CHROMEDRIVER, log_path=self.log, env=desk.env,
                          popen_kw={"start_new_session": True})
        browser.RemoteConnection.set_timeout(browser.COMMAND_TIMEOUT)
        self.groups = []
        self.guard = None
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except browser.DRIVER_ERRORS as error:
            raise driver.Failure("Chromium did not start: %s; the driver's log ends: %s"
                                 % (browser.why(error), browser.log_tail(self.log)))
        self.groups.append(service.process.pid)
        self.guard = browser.watchdog(self.groups)
        self.driver.set_page_load_timeout(CHROMIUM_STARTS)
        self.driver.set_script_timeout(30)

    def open(self, url):
        try:
            self.driver.get(url)
        except browser.DRIVER_ERRORS as error:
            raise driver.Failure("%s did not open: %s" % (url, browser.why(error)))
        self.wait("the page to be ready (data-ready=1 on <html>)", lambda: self.js(
            "const root = document.documentElement; return root ? root.dataset.ready : null")
                  == "1", CHROMIUM_STARTS)

    def js(self, script, *args):
        try:
            return self.driver.execute_script(script, *args)
        except browser.DRIVER_ERRORS as error:
            raise driver.Failure("the page's script failed: %s\n  in: %s"
                                 % (browser.why(error), script.strip()[:200]))

    def wait(self, what, predicate, timeout=browser.WAIT):
        deadline = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise driver.Failure("waited %g s for %s in vain (the focus on %r, boxes open: "
                                     "%s)" % (timeout, what, self.active(),
                                              browser.Session.open_dialogs(self)))
            time.sleep(0.05)

    def active(self):
        return self.js("const e = document.activeElement; return e && e.id")

    def checked(self):
        return self.js("const e = document.querySelector('input[name=Option1]:checked');"
                       " return e && e.id")

    def quit(self):
        browser.kill_groups(self.groups)
        if self.guard:
            self.guard.stdin.close()
            self.guard.wait()


def test(context):
    try:
        for tool, package in (("orca", "orca"), ("xdotool", "xdotool"), ("Xvfb", "xvfb"),
                              ("openbox", "openbox"), ("speech-dispatcher",
                                                       "speech-dispatcher")):
            driver.check(shutil.which(tool), "%s is not installed (%s)" % (tool, package))
        driver.check(os.path.exists(atspi_session.BUS_LAUNCHER), "no %s (at-spi2-core)"
                     % atspi_session.BUS_LAUNCHER)
        with test_orca.only_orca_of_this_user(ORCA_TURN), \
                Desktop(None, window_manager=True) as desk:
            speech = test_orca.SpeechServer(desk)
            try:
                listen(context, desk, speech)
            finally:
                speech.end()
    except driver.Failure as failure:
        # The session helpers' failures, reported as every web test reports its own.
        raise browser.Failure(str(failure)) from None


def listen(context, desk, speech):
    orca = test_orca.Orca(desk)
    server = browser.Server(context.site)
    page = None
    try:
        # Orca takes no notice of a page whose load completes within 0.1 s of the browser's
        # own start page's (it drops the second of two like events so close): the page would
        # stay unknown to it, its live region unheard. A player opens a page later than that.
        since = time.monotonic()
        page = Chromium(desk)
        orca.settle(since, "Chromium showing its start page")
        # What Orca read of the start page (Chromium's New Tab, with its own "clickable"
        # shortcuts) is no part of the game.
        start_page = len(speech.heard())
        since = time.monotonic()
        page.open(server.url)
        orca.settle(since, "Chromium showing the page")
        score = play(Player(desk, orca, page))
    except driver.Failure as failure:
        if page:
            page.quit()
            page = None
        # What Orca said tells what went wrong; the failure stays the one reported.
        if orca.process.poll() is None:
            try:
                said = orca.end()
                print("Orca said, up to the failure:")
                for line in said:
                    print("  " + line)
            except driver.Failure as ending:
                print("%s, after the failure: %s" % (ending, failure))
        raise
    finally:
        if page:
            page.quit()
        server.stop()
    logged = orca.end()
    heard = speech.heard()[start_page:]
    for title, lines in (("Orca said", logged), ("The speech server was given", heard)):
        print("%s:" % title)
        for said in lines:
            print("  " + said)
    check_heard(logged, score)
    # Say All reads to the speech server alone, not into the log: there the labels are what a
    # player hears called clickable or not.
    text = " ".join(" ".join(heard).split())
    result = form1.said_result(True, score)
    driver.check(text.find(SCORE_CAPTION, text.find(result) + len(result)) >= 0,
                 "Say All after the result never read the label %r, so nothing tells whether "
                 "Orca calls the labels clickable: %s" % (SCORE_CAPTION, heard))
    try:
        check_heard(heard, score, say_all(heard, result))
    except driver.Failure as failure:
        raise driver.Failure("through the speech server: %s" % failure) from None


class Player:
    """Keys into the X display, each step waited out until Orca has answered it."""

    def __init__(self, desk, orca, page):
        self.desk = desk
        self.orca = orca
        self.page = page

    def press(self, keys, what, hopping=False):
        """keys: one or more of xdotool's key names, apart by spaces."""
        since = time.monotonic()
        self.desk.session.xdotool("key", *keys.split())
        # While the ball hops Orca never goes quiet: then only its answer is waited for.
        self.orca.settle(since, what, quiet=not hopping)

    def tab_to(self, element_id, hopping=False):
        for _ in range(MAX_TABS):
            if self.page.active() == element_id:
                return
            self.press("Tab", "a Tab towards #%s" % element_id, hopping)
        raise driver.Failure("%d Tabs never brought the focus to #%s (it is on #%s)"
                             % (MAX_TABS, element_id, self.page.active()))

    def wait(self, what, predicate):
        return self.page.wait(what, predicate)


def play(player):
    """A right turn, a cheat cancelled, "?": the score after the turn."""
    page = player.page
    score = int(form1.TEXTS["firstScore"]) + 1
    enabled = lambda element_id: browser.Session.enabled(page, element_id)
    player.tab_to("Command1")
    player.press("space", "Space on Start", hopping=True)
    player.wait("Stop to be enabled after Start", lambda: enabled("Command2"))
    player.tab_to("Command2", hopping=True)
    browser.Session.watch_balls(page)
    player.wait("the ball to hop into a column", lambda: any(
        len(entry["shown"]) == 1 for entry in browser.Session.ball_log(page)))
    player.press("space", "Space on Stop")
    player.wait("the options to be enabled after Stop", lambda: enabled("Option1_0"))
    shown = [entry["shown"] for entry in browser.Session.ball_log(page) if entry["shown"]]
    driver.check(shown and len(shown[-1]) == 1, "no single ball showed before Stop: %s"
                 % browser.Session.ball_log(page))
    column = shown[-1][0]

    # None is checked: the first option is the group's stop. Orca reads the page in its
    # browse mode, where the arrows move its own caret; a player switches to focus mode for
    # the arrows to reach the options. Orca+A once leaves it again as the focus moves to
    # another option, now and then: twice makes it stay until Orca+A.
    player.tab_to("Option1_0")
    if column == 0:
        player.press("space", "Space on the first option")
    else:
        player.press("Insert+a Insert+a", "Orca+A twice, focus mode that stays")
        for index in range(1, column + 1):
            player.press("Down", "Down to option %d" % index)
            option = "Option1_%d" % index
            player.wait("#%s to be checked by Down" % option, lambda: page.checked() == option)
        player.press("Insert+a", "Orca+A, browse mode again")
    player.wait("the option under the ball to be checked",
                lambda: page.checked() == "Option1_%d" % column)
    player.tab_to("Command4")
    player.press("space", "Space on Vyhodnoť")
    said = form1.said_result(True, score)
    player.wait("the live region to say %r" % said,
                lambda: browser.Session.text(page, "status") == said)
    # The player reads the page through, the score and the result label among the rest.
    player.press("KP_Add", "Orca's Say All")

    player.tab_to("Command5")
    player.press("space", "Space on Cheat")
    player.wait("the input box to open", lambda: browser.Session.open_dialogs(page)
                == ["inputBox"])
    player.tab_to("inputCancel")
    player.press("space", "Space on Zrušit")
    player.wait("the error box to open with OK focused", lambda: browser.Session.open_dialogs(
        page) == ["errorBox"] and page.active() == "errorOk")
    player.press("space", "Space on OK in the error box")
    player.wait("the error box to close and the focus to be on Cheat", lambda: (
        browser.Session.open_dialogs(page) == [] and page.active() == "Command5"))

    player.tab_to("Command6")
    player.press("space", 'Space on "?"')
    player.wait("the rule to show after ?", lambda: browser.Session.shown(page, "Label9"))
    return score


def joined(lines):
    return " ".join(" ".join(lines).split())


def say_all(lines, result):
    """What Say All read: the lines after the result's announcement up to the next key, Tab.
    Orca 48 reads the live region there too ("status bar SPRÁVNĚ. Body: 1"), as the page's
    text that the player asked to hear; Orca 43 does not."""
    start = next((i + 1 for i in range(len(lines)) if result in joined(lines[:i + 1])), None)
    driver.check(start is not None, "the result %r was never said: %s" % (result, lines))
    end = next((i for i in range(start, len(lines)) if lines[i].strip() == "tab"), None)
    driver.check(end is not None, "no Tab was heard after the result: %s" % lines)
    return joined(lines[start:end])


def check_heard(lines, score, reading=""):
    """What Orca said, lines joined (a speech server may cut a sentence in two). reading is
    what Say All read, which goes to the speech server alone: the one place where the
    result may come again, read as the page's text rather than announced. A second
    announcement shows all the same in Orca's log, which has no Say All."""
    text = joined(lines)
    result = form1.said_result(True, score)
    # The cheat's box opened only after the result was said; from then on nothing was scored.
    opened = text.find(ERROR_TEXT)
    driver.check(opened > text.find(result) >= 0, "the error box's text %r was not said after "
                 "the result %r: %s" % (ERROR_TEXT, result, lines))
    again = [word for word in RESULTS if word in text[opened:]]
    driver.check(not again, "an old result was said again after the cheat was cancelled: %s "
                 "in %r" % (again, text[opened:]))
    # Announced once; the result label itself is read again by Say All, on its own.
    announced = text.count(result) - reading.count(result)
    driver.check(announced == 1, "the result %r was announced %d times, where once is due "
                 "(Say All read it %d times besides): %s"
                 % (result, announced, reading.count(result), lines))
    other = form1.result_text(False)
    driver.check(other not in text, "%r was said, and no turn was lost: %s" % (other, lines))
    closed = text.rfind(ERROR_TEXT) + len(ERROR_TEXT)
    asked = [match.start() for match in button_said(HELP).finditer(text, closed)]
    driver.check(asked, "%r was not presented as a button after the error box: %s"
                 % (HELP, lines))
    driver.check(button_said(CHEAT).search(text[closed:asked[0]]),
                 "when the error box closed, the focus's move to %r was not said: after the "
                 "box, Orca said %r" % (CHEAT, text[closed:asked[0]]))
    driver.check(RULE in text[asked[-1]:], 'the rule %r was not said after "?": after %r was '
                 "presented, Orca said %r" % (RULE, HELP, text[asked[-1]:]))
    wrongly = [text[max(0, match.start() - 40):match.end()]
               for match in re.finditer(r"\bclickable\b", text)
               if not CLICKABLE_ROLE.search(text[:match.start()].rstrip())]
    driver.check(not wrongly, "%d things with no click were said to be clickable: %s"
                 % (len(wrongly), " | ".join(wrongly)))


if __name__ == "__main__":
    browser.main(test)
