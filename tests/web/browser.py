"""Drives the game's page in Debian's headless Chromium, as a player and a screen reader meet it.

Every Session has a browser profile and an HTTP server of its own (127.0.0.1, a free port,
serving the site folder as any static host would). Input is real: WebDriver actions for the
mouse and keys, CDP touch events for taps; the page is read through the DOM, CDP's
accessibility tree and its manifest. Nothing here changes the game. A wait that runs out
raises a Failure naming what it waited for, the page's state and the console's errors."""

import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.keys import Keys

# The browser itself, not Debian's wrapper script in /usr/bin: WebDriver ends the process it
# started, and the wrapper's child would outlive it.
BROWSER = "/usr/lib/chromium/chromium-headless-shell"
DRIVER = "/usr/bin/chromedriver"
DESKTOP = (1024, 768)
PHONE = (360, 640)
WAIT = 10  # seconds, for anything the page does by itself
TICK = 0.150  # the hop timer's interval
POINTER_MOVE = 20  # ms the pointer takes to reach a control, where WebDriver's default is 250
HIGHLIGHTED_BALL = "rgb(255, 128, 128)"  # &H008080FF
SCORE_RED = "rgb(255, 0, 0)"  # &H000000FF
CHEAT_CODES = {"patches hidden": "509", "position boxes": "381", "whole picture": "40404"}
CONTACT_ADDRESS = os.environ.get("KUZMERKA_CONTACT_ADDRESS", "kuzmerka@example.org")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(test):
    """Runs test(arguments) and reports as a CTest test: exit 0 on success. The arguments are
    the command line's: --site DIR --design FILE [--axe FILE]."""
    args = {}
    argv = sys.argv[1:]
    while argv:
        key = argv.pop(0)
        check(key.startswith("--") and argv, "usage: %s --site DIR --design FILE [--axe FILE]"
              % sys.argv[0])
        args[key[2:]] = argv.pop(0)
    # A timeout from CTest ends the test with SIGTERM: the sessions' clean-up must still run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: ended by SIGTERM (a timeout?)"))
    try:
        check("site" in args and os.path.isfile(os.path.join(args["site"], "index.html")),
              "no index.html in the site folder %r" % args.get("site"))
        test(Context(args))
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")


class Context:
    """What a test is given: the site folder, the design table, axe-core's script."""

    def __init__(self, args):
        self.site = os.path.abspath(args["site"])
        check("design" in args, "no --design table given")
        with open(args["design"], encoding="utf-8") as table:
            self.design = Design(json.load(table))
        self.axe = args.get("axe")

    def session(self, **options):
        return Session(self.site, self.design, **options)


class Design:
    """The design table (tests/web/design_table.cpp's output), in CSS pixels."""

    def __init__(self, table):
        self.table = table
        self.px = table["twipsPerPixel"]
        self.columns = table["columns"]
        self.max_score = table["maxScore"]
        self.form_size = (table["form"]["width"] / self.px, table["form"]["height"] / self.px)
        self.controls = table["controls"]
        self.by_id = {control["id"]: control for control in self.controls}
        self.tab_stops = table["tabStops"]

    def rect(self, element_id):
        """A control's design rectangle: left, top, width, height in CSS px."""
        return [value / self.px for value in self.by_id[element_id]["rect"]]

    def of_kind(self, kind):
        return [control for control in self.controls if control["kind"] == kind]

    def point_width(self):
        """The picture's width a point shows, in CSS px (17)."""
        return self.table["pictureWidth"] / self.max_score / self.px


class Server:
    """The site folder on 127.0.0.1 at a free port, with the types a static host gives it;
    counts the requests it answers."""

    TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
             ".js": "text/javascript", ".json": "application/json", ".css": "text/css",
             ".html": "text/html; charset=utf-8", ".png": "image/png", ".jpg": "image/jpeg",
             ".svg": "image/svg+xml"}

    def __init__(self, site):
        self.requests = []
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              **Server.TYPES}

            def log_message(self, *args):
                pass

            def send_head(self):
                server.requests.append(self.path)
                return super().send_head()

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=site))
        self.httpd.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


# Collects the page's uncaught errors and console errors for the failure messages, and counts
# the intervals that run; added to every document before its own scripts, it reads and changes
# nothing of the game.
ERROR_RECORDER = """
window.__testErrors = [];
addEventListener('error', e => __testErrors.push('error: ' + (e.message || e.target?.src || e.target?.href || e.type)), true);
addEventListener('unhandledrejection', e => __testErrors.push('unhandled rejection: ' + (e.reason && (e.reason.stack || e.reason))));
const __consoleError = console.error.bind(console);
console.error = (...args) => { __testErrors.push('console.error: ' + args.join(' ')); __consoleError(...args); };
// The intervals running now, counted as they are set and cleared; they run as they would.
window.__testIntervals = new Set();
const __setInterval = setInterval, __clearInterval = clearInterval;
window.setInterval = function (...args) {
    const id = __setInterval.apply(this, args); __testIntervals.add(id); return id; };
window.clearInterval = function (id) { __testIntervals.delete(id); return __clearInterval.call(this, id); };
"""

# What a failure message shows of the page.
STATE = """
const root = document.documentElement;
const form = document.getElementById('Form1');
const shown = [], hidden = [], disabled = [];
if (form) for (const e of form.querySelectorAll('[id]')) {
    (e.hidden || e.closest('[hidden]') ? hidden : shown).push(e.id);
    if (e.disabled) disabled.push(e.id);
}
const value = id => { const e = document.getElementById(id); return e ? (e.value ?? e.textContent) : null; };
const checked = form && form.querySelector('input[type=radio]:checked');
const open = [...document.querySelectorAll('dialog[open]')].map(d => d.id);
const picture = document.getElementById('Image1');
return {url: location.href, ready: root.dataset.ready, ended: root.dataset.ended,
        scale: form && form.dataset.scale, score: value('Label1'), status: value('status'),
        Text1: value('Text1'), Text2: value('Text2'), checked: checked && checked.id,
        dialogs: open, focus: document.activeElement && document.activeElement.id,
        pictureWidth: picture && picture.getBoundingClientRect().width,
        intervals: window.__testIntervals ? __testIntervals.size : null,
        shown: shown.join(' '), disabled: disabled.join(' '),
        errors: window.__testErrors || []};
"""


class Session:
    """A browser with a profile of its own, a server of its own, and the game's page loaded;
    a context manager."""

    def __init__(self, site, design, viewport=DESKTOP, touch=False, load=True):
        self.site = site
        self.design = design
        self.viewport = viewport
        self.touch = touch
        self.load = load
        self.driver = None
        self.server = None
        self.watchdog = None
        self.profile = None

    # -- lifetime --------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.server = Server(self.site)
            # In memory where there is a tmpfs: on a busy disk, a profile's hundred small files
            # take seconds to make and remove.
            shm = "/dev/shm"
            self.profile = tempfile.mkdtemp(prefix="kuzmerka-web-",
                                            dir=shm if os.access(shm, os.W_OK) else None)
            self.start_browser()
            if self.viewport != DESKTOP or self.touch:
                self.emulate(self.viewport, self.touch)
            if self.load:
                self.open()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start_browser(self):
        check(os.path.exists(BROWSER), "no browser at %s (chromium-headless-shell)" % BROWSER)
        check(os.path.exists(DRIVER), "no WebDriver at %s (chromium-driver)" % DRIVER)
        options = webdriver.ChromeOptions()
        options.binary_location = BROWSER
        # ChromeDriver opens a first page in the headless shell only when told it is one.
        options.set_capability("browserName", "chrome-headless-shell")
        for argument in ("--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--user-data-dir=" + self.profile,
                         "--window-size=%d,%d" % DESKTOP):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver_log = os.path.join(self.profile, "chromedriver.log")
        # Its own process group, so that the driver and every browser process end with it;
        # a watchdog ends the group should this test be killed before its clean-up runs.
        service = Service(DRIVER, log_path=self.driver_log,
                          popen_kw={"start_new_session": True})
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except WebDriverException as error:
            raise Failure("the browser did not start: %s; the driver's log ends: %s"
                          % (error.msg, self.log_tail()))
        self.group = service.process.pid
        self.watchdog = subprocess.Popen(
            [sys.executable, "-c",
             "import os, signal, sys\nsys.stdin.read()\n"
             "try: os.killpg(%d, signal.SIGKILL)\nexcept OSError: pass\n" % self.group],
            stdin=subprocess.PIPE, start_new_session=True)
        self.driver.set_script_timeout(30)
        self.cdp("Page.enable")
        self.cdp("Page.addScriptToEvaluateOnNewDocument", source=ERROR_RECORDER)

    def log_tail(self, lines=8):
        try:
            with open(self.driver_log, encoding="utf-8", errors="replace") as log:
                return " | ".join(log.read().splitlines()[-lines:])
        except OSError:
            return "(no log)"

    def __exit__(self, *exc):
        if self.driver:
            try:
                self.driver.quit()
            except Exception:
                pass
            self.driver = None
        if self.watchdog:
            try:
                os.killpg(self.group, signal.SIGKILL)
            except OSError:
                pass
            self.watchdog.stdin.close()
            self.watchdog.wait()
            self.watchdog = None
        if self.server:
            self.server.stop()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
        return False

    # -- the page --------------------------------------------------------------------------

    def open(self, url=None):
        self.driver.get(url or self.server.url)
        self.wait_ready()

    def wait_ready(self):
        self.wait("the page to be ready (data-ready=1 on <html>)",
                  lambda: self.js("return document.documentElement.dataset.ready") == "1")

    def reload(self):
        self.driver.refresh()
        self.wait_ready()

    def emulate(self, viewport, touch):
        width, height = viewport
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=2 if touch else 1, mobile=touch)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)

    def cdp(self, command, **params):
        try:
            return self.driver.execute_cdp_cmd(command, params)
        except WebDriverException as error:
            raise Failure("CDP %s failed: %s" % (command, error.msg))

    def js(self, script, *args):
        try:
            return self.driver.execute_script(script, *args)
        except WebDriverException as error:
            raise Failure("the page's script failed: %s\n  in: %s\n  console: %s"
                          % (error.msg, script.strip()[:200], self.errors()))

    def js_async(self, script, *args):
        try:
            return self.driver.execute_async_script(script, *args)
        except WebDriverException as error:
            raise Failure("the page's script failed: %s\n  in: %s\n  console: %s"
                          % (error.msg, script.strip()[:200], self.errors()))

    def errors(self):
        """The page's errors so far: uncaught ones, console.error and the browser's log."""
        found = []
        try:
            found += self.driver.execute_script("return window.__testErrors || []")
        except WebDriverException:
            pass
        try:
            found += ["%s: %s" % (entry["level"], entry["message"])
                      for entry in self.driver.get_log("browser")
                      if entry["level"] in ("SEVERE", "WARNING")]
        except (WebDriverException, AttributeError):
            pass
        return found

    def state(self):
        try:
            return self.driver.execute_script(STATE)
        except WebDriverException as error:
            return {"unreadable": error.msg}

    def describe(self):
        state = self.state()
        errors = state.pop("errors", []) if isinstance(state, dict) else []
        return "page state: %s; errors: %s" % (json.dumps(state, ensure_ascii=False),
                                               errors or "none")

    def fail(self, message):
        raise Failure("%s\n  %s" % (message, self.describe()))

    def expect(self, condition, message):
        if not condition:
            self.fail(message)

    def wait(self, what, predicate, timeout=WAIT):
        """Waits until predicate() is true; on timeout fails naming what it waited for."""
        deadline = time.monotonic() + timeout
        while True:
            result = predicate()
            if result:
                return result
            if time.monotonic() > deadline:
                self.fail("waited %g s for %s in vain" % (timeout, what))
            time.sleep(0.02)

    def element(self, element_id):
        try:
            return self.driver.find_element("id", element_id)
        except WebDriverException:
            self.fail("no element with id %r" % element_id)

    # -- reading the form ------------------------------------------------------------------

    def box(self, element_id):
        """An element's box relative to #Form1, divided by the form's scale: in design CSS px."""
        box = self.js("""
            const form = document.getElementById('Form1'), e = document.getElementById(arguments[0]);
            if (!form || !e) return null;
            const f = form.getBoundingClientRect(), r = e.getBoundingClientRect();
            const s = Number(form.dataset.scale);
            return [(r.left - f.left) / s, (r.top - f.top) / s, r.width / s, r.height / s, s];
            """, element_id)
        self.expect(box is not None, "no element #%s or no #Form1" % element_id)
        self.expect(box[4] and box[4] > 0, "#Form1's data-scale is not a positive number")
        return box[:4]

    def check_box(self, element_id, rect=None, tolerance=0.25):
        rect = rect or self.design.rect(element_id)
        box = self.box(element_id)
        self.expect(all(abs(a - b) <= tolerance for a, b in zip(box, rect)),
                    "#%s's box is %s, its design rectangle %s (CSS px within #Form1)"
                    % (element_id, [round(v, 2) for v in box], rect))

    def shown(self, element_id):
        """Whether the element shows: no hidden attribute on it or an ancestor, and a box."""
        return self.js("""
            const e = document.getElementById(arguments[0]);
            return !!e && !e.closest('[hidden]') && getComputedStyle(e).display !== 'none'
                && getComputedStyle(e).visibility !== 'hidden';""", element_id)

    def text(self, element_id):
        return self.js("""const e = document.getElementById(arguments[0]);
                          return e ? (e.value !== undefined && e.tagName === 'INPUT' ? e.value
                                      : e.textContent.trim()) : null;""", element_id)

    def enabled(self, element_id):
        return self.js("const e = document.getElementById(arguments[0]); return !!e && !e.disabled;",
                       element_id)

    def shown_balls(self):
        return self.js("""return [...Array(arguments[0]).keys()].filter(i => {
                              const e = document.getElementById('Shape2_' + i);
                              return e && !e.closest('[hidden]'); });""", self.design.columns)

    def ball_colour(self, column):
        """The ball's outline colour as computed: its border, its SVG stroke, or its colour."""
        return self.js("""
            const e = document.getElementById('Shape2_' + arguments[0]);
            const s = getComputedStyle(e);
            if (e instanceof SVGElement || e.querySelector('circle, ellipse')) {
                const shape = e.querySelector('circle, ellipse') || e;
                return getComputedStyle(shape).stroke; }
            return s.borderTopStyle !== 'none' && parseFloat(s.borderTopWidth) > 0
                ? s.borderTopColor : s.color;""", column)

    def score(self):
        return self.text("Label1")

    def open_dialogs(self):
        return self.js("return [...document.querySelectorAll('dialog[open]')].map(d => d.id)")

    def ended(self):
        return self.js("return document.documentElement.dataset.ended") == "1"

    def intervals(self):
        """How many intervals the page has running."""
        return self.js("return window.__testIntervals ? __testIntervals.size : -1")

    def active(self):
        return self.js("return document.activeElement && document.activeElement.id")

    # -- input -----------------------------------------------------------------------------

    def click(self, element_id, element=None):
        """A real mouse click at the middle of the element, as a player's."""
        element = element or self.element(element_id)
        try:
            ActionChains(self.driver, duration=POINTER_MOVE).move_to_element(element).click() \
                .perform()
        except WebDriverException as error:
            self.fail("clicking #%s failed: %s" % (element_id, error.msg))

    def click_at(self, x, y):
        """A real mouse click at a point of the viewport."""
        actions = ActionBuilder(self.driver, duration=POINTER_MOVE)
        actions.pointer_action.move_to_location(int(x), int(y)).click()
        try:
            actions.perform()
        except WebDriverException as error:
            self.fail("clicking at %d, %d failed: %s" % (x, y, error.msg))

    def centre(self, element_id):
        """An element's middle in viewport CSS px."""
        return self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                          return [r.left + r.width / 2, r.top + r.height / 2];""", element_id)

    def tap(self, element_id):
        """A tap of one finger at the element's middle: WebDriver's touch pointer."""
        x, y = self.centre(element_id)
        actions = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH,
                                                                "finger"),
                                duration=POINTER_MOVE)
        actions.pointer_action.move_to_location(int(x), int(y)).pointer_down().pause(0.05) \
            .pointer_up()
        try:
            actions.perform()
        except WebDriverException as error:
            self.fail("tapping #%s failed: %s" % (element_id, error.msg))

    def keys(self, *keys):
        """Real key presses to whatever has the focus."""
        try:
            ActionChains(self.driver).send_keys(*keys).perform()
        except WebDriverException as error:
            self.fail("typing %r failed: %s" % (keys, error.msg))

    def shift_tab(self):
        try:
            ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB) \
                .key_up(Keys.SHIFT).perform()
        except WebDriverException as error:
            self.fail("Shift+Tab failed: %s" % error.msg)

    # -- the game's steps, by real input ---------------------------------------------------

    def watch_balls(self):
        """Starts recording every change of the shown balls with the time, by a
        MutationObserver (the page's own changes, read only)."""
        self.js("""
            const balls = [...Array(arguments[0]).keys()].map(i => document.getElementById('Shape2_' + i));
            const shownNow = () => balls.flatMap((b, i) => b && !b.closest('[hidden]') ? [i] : []);
            window.__ballLog = [{t: performance.now(), shown: shownNow()}];
            if (window.__ballObserver) __ballObserver.disconnect();
            window.__ballObserver = new MutationObserver(() => {
                const now = shownNow(), last = __ballLog[__ballLog.length - 1].shown;
                if (now.join() !== last.join()) __ballLog.push({t: performance.now(), shown: now});
            });
            __ballObserver.observe(document.getElementById('Form1'),
                                   {attributes: true, subtree: true, childList: true});
            """, self.design.columns)

    def ball_log(self):
        return self.js("return window.__ballLog || []")

    def answer_cheat(self, code, by="ok"):
        """Cheat, the code typed into the input box, and the box answered by OK, Enter,
        Zrušit or Esc."""
        self.click("Command5")
        self.wait("the cheat's input box to open", lambda: "inputBox" in self.open_dialogs())
        field = self.element("inputText")
        self.wait("the input box's field to have the focus", lambda: self.active() == "inputText")
        if code:
            # Long codes go in pieces, as typed: a single huge action list is slow to build.
            for start in range(0, len(code), 200):
                self.keys(code[start:start + 200])
        self.expect(field.get_attribute("value") == code,
                    "the input box holds %r after typing %r" % (field.get_attribute("value")[:40],
                                                                code[:40]))
        if by == "ok":
            self.click("inputOk")
        elif by == "cancel":
            self.click("inputCancel")
        elif by == "enter":
            self.keys(Keys.ENTER)
        elif by == "escape":
            self.keys(Keys.ESCAPE)
        self.wait("the input box to close", lambda: "inputBox" not in self.open_dialogs())

    def close_error_box(self):
        self.wait("the error box to open", lambda: "errorBox" in self.open_dialogs())
        self.click("errorOk")
        self.wait("the error box to close", lambda: "errorBox" not in self.open_dialogs())

    def start(self, by=None):
        (by or self.click)("Command1")
        self.wait("the ball to hop after Start", lambda: len(self.shown_balls()) == 1)

    def stop(self, by=None):
        """Stop; returns the column the ball hid in: the last one shown, from the ball log."""
        self.watch_balls()
        (by or self.click)("Command2")
        self.wait("every ball to hide after Stop", lambda: self.shown_balls() == [])
        log = self.ball_log()
        shown = [entry["shown"] for entry in log if entry["shown"]]
        self.expect(shown and len(shown[-1]) == 1, "no single ball showed before Stop: %s" % log)
        return shown[-1][0]

    def pick(self, column, by=None):
        option = "Option1_%d" % column
        self.wait("#%s to be enabled after Stop" % option, lambda: self.enabled(option))
        (by or self.click)(option)
        self.wait("#%s to be checked" % option,
                  lambda: self.js("return document.getElementById(arguments[0]).checked", option))

    def evaluate(self, by=None):
        self.wait("Vyhodnoť to be enabled after a pick", lambda: self.enabled("Command4"))
        (by or self.click)("Command4")
        self.wait("a ball to show after Vyhodnoť", lambda: len(self.shown_balls()) == 1)

    def check_result(self, picked, column, score_before):
        """After Vyhodnoť: the highlighted ball in the column where it hid, the result label
        and the live region that fit the pick, the score moved by one."""
        balls = self.shown_balls()
        self.expect(balls == [column], "after Vyhodnoť the balls shown are %s, the ball hid in "
                    "column %d" % (balls, column))
        colour = self.ball_colour(column)
        self.expect(colour == HIGHLIGHTED_BALL, "the evaluated ball is %s, not light red %s"
                    % (colour, HIGHLIGHTED_BALL))
        right = picked == column
        label, other = ("Label3", "Label2") if right else ("Label2", "Label3")
        word = "SPRÁVNĚ" if right else "ŠPATNĚ"
        self.expect(self.shown(label) and not self.shown(other),
                    "picked column %d, ball in %d: expected %s (%s) alone to show"
                    % (picked, column, label, word))
        expected = score_before + (1 if right else -1)
        shown_score = "MAX" if expected == self.design.max_score else str(expected)
        self.wait("the score to read %s" % shown_score, lambda: self.score() == shown_score)
        status = self.wait("the live region to tell the result",
                           lambda: word in (self.text("status") or "") and self.text("status"))
        self.expect("Body: " + shown_score in status,
                    "the live region says %r, without the score 'Body: %s'" % (status,
                                                                                shown_score))
        return expected

    def turn(self, choose, score_before, by=None):
        """A whole turn: Start, a few hops, Stop, the pick choose(column), Vyhodnoť; checked.
        Returns the new score."""
        self.start(by)
        time.sleep(3 * TICK)
        column = self.stop(by)
        picked = choose(column)
        self.pick(picked, by)
        self.evaluate(by)
        return self.check_result(picked, column, score_before)


def right(column):
    return column


def wrong(column):
    return (column + 1) % 7
