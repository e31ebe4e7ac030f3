"""Drives the game's page in a real browser, as a player and a screen reader meet it: Debian's
headless Chromium (Selenium and CDP), Firefox ESR (puppeteer-core over WebDriver BiDi, through
firefox.mjs) or WebKitGTK's MiniBrowser (Selenium and WebKitWebDriver, under an Xvfb of its
own), chosen by --engine.

Every Session has a browser profile and an HTTP server of its own (127.0.0.1, a free port,
serving the site folder as any static host would). Input is real: WebDriver or BiDi actions
for the mouse, the keys and taps; the page is read through the DOM, screenshots and, in
Chromium, CDP's accessibility tree and manifest. Nothing here changes the game. A wait that
runs out raises a Failure naming what it waited for, the page's state and the console's errors.
Expected values come from the fixture (tests/fixture/form1.json) or from what the page draws,
says and is served. Every session fails at its end on a console error, an uncaught error, a
failed load or a picture not loaded at the screen's density, unless its test allows it."""

import base64
import functools
import hashlib
import http.server
import io
import json
import os
import shutil
import select
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import zlib

import urllib3
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixture"))
import form1  # noqa: E402  (the fixture, beside the other tests)

# The browser itself, not Debian's wrapper script in /usr/bin: WebDriver ends the process it
# started, and the wrapper's child would outlive it.
BROWSER = "/usr/lib/chromium/chromium-headless-shell"
DRIVER = "/usr/bin/chromedriver"
FIREFOX = "/usr/bin/firefox-esr"
WEBKIT_DRIVER = "/usr/bin/WebKitWebDriver"
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
XVFB = "/usr/bin/Xvfb"
BRIDGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox.mjs")
ENGINES = ("chromium", "firefox", "webkit")
# The narrowest MiniBrowser window there is, in CSS px.
WEBKIT_NARROWEST = 447
# No command to a browser may wait for ever: WebKit's driver and a stuck bridge would.
COMMAND_TIMEOUT = 60
DESKTOP = (1024, 768)
PHONE = (360, 640)
WAIT = 10  # seconds, for anything the page does by itself
TICK = 0.150  # the hop timer's interval
POINTER_MOVE = 20  # ms the pointer takes to reach a control, where WebDriver's default is 250
CHEAT_CODES = {"patches hidden": form1.TEXTS["codes"]["hidePatches"],
               "position boxes": form1.TEXTS["codes"]["showBoxes"],
               "whole picture": form1.TEXTS["codes"]["showAll"]}
# The fixture's system colours by the names CSS gives them; the browser resolves each.
SYSTEM_COLOURS = {"button face": "ButtonFace", "window text": "CanvasText",
                  "button text": "ButtonText"}
CONTACT_ADDRESS = os.environ.get("KUZMERKA_CONTACT_ADDRESS", "kuzmerka@example.org")


class Failure(Exception):
    pass


class BridgeError(Exception):
    """A command the Firefox bridge could not carry out."""

    def __init__(self, msg):
        super().__init__(msg)
        self.msg = msg


# What a browser's driver raises when a command fails or runs out of time.
DRIVER_ERRORS = (WebDriverException, BridgeError, urllib3.exceptions.HTTPError, OSError)


def why(error):
    return getattr(error, "msg", None) or "%s: %s" % (type(error).__name__, error)


def check(condition, message):
    if not condition:
        raise Failure(message)


def main(test):
    """Runs test(arguments) and reports as a CTest test: exit 0 on success. The arguments are
    the command line's: --site DIR [--axe FILE] [--engine chromium|firefox|webkit]."""
    args = {}
    argv = sys.argv[1:]
    while argv:
        key = argv.pop(0)
        check(key.startswith("--") and argv, "usage: %s --site DIR [--axe FILE] [--engine %s]"
              % (sys.argv[0], "|".join(ENGINES)))
        args[key[2:]] = argv.pop(0)
    # A timeout from CTest ends the test with SIGTERM: the sessions' clean-up must still run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: ended by SIGTERM (a timeout?)"))
    try:
        check("site" in args and os.path.isfile(os.path.join(args["site"], "index.html")),
              "no index.html in the site folder %r" % args.get("site"))
        check(args.get("engine", "chromium") in ENGINES,
              "no engine %r: one of %s" % (args.get("engine"), ", ".join(ENGINES)))
        test(Context(args))
    except Failure as failure:
        print("FAIL [%s]:" % args.get("engine", "chromium"), failure)
        sys.exit(1)
    print("PASS [%s]" % args.get("engine", "chromium"))


class Context:
    """What a test is given: the site folder, the fixture, axe-core's script, the engine."""

    def __init__(self, args):
        self.site = os.path.abspath(args["site"])
        self.fixture = Fixture()
        self.axe = args.get("axe")
        self.engine = args.get("engine", "chromium")

    def session(self, **options):
        return Session(self.site, self.fixture, engine=self.engine, **options)

    def only_chromium(self, what, reason):
        """Whether a check that only Chromium can make runs here; elsewhere says so, once."""
        if self.engine == "chromium":
            return True
        print("%s: not checked in %s, Chromium only (%s)" % (what, self.engine, reason))
        return False


def element_id(key):
    """The page's id of a fixture key: "Shape2(4)" is #Shape2_4."""
    return key.replace("(", "_").rstrip(")")


class Fixture:
    """form1.json as the page's elements meet it: ids, rectangles in CSS px."""

    def __init__(self):
        self.px = form1.TWIPS_PER_PIXEL
        self.columns = form1.COLUMNS
        self.max_score = form1.MAX_SCORE
        self.form_size = tuple(form1.FORM["clientPixels"])
        self.controls = []
        for row in form1.CONTROLS:
            key = form1.key(row["name"], row.get("index"))
            self.controls.append({**row, "key": key, "id": element_id(key)})
        self.by_id = {control["id"]: control for control in self.controls}
        self.tab_stops = [element_id(key) for key in form1.FIXTURE["tabOrder"]]

    def rect(self, element_id):
        """A control's rectangle: left, top, width, height in CSS px."""
        control = self.by_id[element_id]
        return list(form1.pixels(control["name"], control.get("index")))

    def of_kind(self, kind):
        return [control for control in self.controls if control["kind"] == kind]

    def point_width(self):
        """The picture's width a point shows, in CSS px."""
        return form1.GAME["pixelsPerPoint"]


def css_colour(value):
    """An &H00BBGGRR or system colour of the fixture as CSS writes it: "rgb(r, g, b)", or the
    CSS system colour's name, for the page to resolve."""
    rgb = form1.colour_rgb(value)
    if rgb is None:
        return SYSTEM_COLOURS[form1.FIXTURE["colours"][value]]
    return "rgb(%d, %d, %d)" % rgb


# Where WebKit shows the page in a viewport narrower than its window can be: a same-origin
# frame of that size at the window's top left, with nothing else to take a click or the focus.
WEBKIT_FRAME = "/__webkit-frame.html"
WEBKIT_FRAME_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>frame</title><link rel="icon" href="data:,">
<style>html, body { margin: 0; padding: 0; overflow: hidden; }
iframe { border: 0; display: block; }</style></head>
<body><iframe id="page"></iframe><script>
const asked = new URLSearchParams(location.search), frame = document.getElementById('page');
frame.width = asked.get('width'); frame.height = asked.get('height'); frame.src = asked.get('url');
</script></body></html>
"""


def inject_script(path, script):
    """An HTML file of the site with script run first in its <head>, or None for any other
    file: where the browser cannot add a script to every document, the server does."""
    if os.path.isdir(path):
        path = os.path.join(path, "index.html")
    if not path.endswith(".html") or not os.path.isfile(path):
        return None
    with open(path, "rb") as page:
        html = page.read()
    tag = b"<head>"
    at = html.find(tag)
    check(at >= 0, "%s has no <head> to put the error recorder in" % path)
    at += len(tag)
    return html[:at] + b"<script>" + script.encode("utf-8") + b"</script>" + html[at:]


def injected(path, script):
    """What a server that puts script into the site's pages serves for the file at path, with
    its type, or None where it serves the file as it is: a page with the script, and the
    site's sw.js with the page's SHA-256 made that of the page so served, which the worker
    checks the copy it keeps against."""
    page = inject_script(path, script)
    if page is not None:
        return page, Server.TYPES[".html"]
    if os.path.basename(path) != "sw.js" or not os.path.isfile(path):
        return None
    index = os.path.join(os.path.dirname(path), "index.html")
    with open(path, "rb") as worker, open(index, "rb") as built:
        source, built = worker.read(), built.read()
    source = source.replace(hashlib.sha256(built).hexdigest().encode("ascii"),
                            hashlib.sha256(inject_script(index, script)).hexdigest().encode(
                                "ascii"))
    return source, Server.TYPES[".js"]


class Server:
    """The site folder on 127.0.0.1 at a free port, with the types a static host gives it;
    counts the requests it answers."""

    TYPES = {".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
             ".js": "text/javascript", ".json": "application/json", ".css": "text/css",
             ".html": "text/html; charset=utf-8", ".png": "image/png", ".jpg": "image/jpeg",
             ".svg": "image/svg+xml"}

    def __init__(self, site, inject=None):
        self.requests = []
        self.responses = []  # (path, HTTP status) of every answer
        self.heads = []  # (path, HTTP status) of the answers to HEAD, among them
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              **Server.TYPES}

            def log_message(self, *args):
                pass

            def send_head(self):
                if inject and urllib.parse.urlsplit(self.path).path == WEBKIT_FRAME:
                    # The harness's own page, no part of the site: not counted.
                    page = WEBKIT_FRAME_PAGE.encode("utf-8")
                    self.send_response(200)
                    self.send_header("Content-Type", Server.TYPES[".html"])
                    self.send_header("Content-Length", str(len(page)))
                    self.end_headers()
                    return io.BytesIO(page)
                server.requests.append(self.path)
                if inject:
                    served = injected(self.translate_path(self.path), inject)
                    if served is not None:
                        page, kind = served
                        self.send_response(200)
                        self.send_header("Content-Type", kind)
                        self.send_header("Content-Length", str(len(page)))
                        self.end_headers()
                        return io.BytesIO(page)
                return super().send_head()

            def send_response(self, code, message=None):
                server.responses.append((self.path, code))
                if self.command == "HEAD":
                    server.heads.append((self.path, code))
                super().send_response(code, message)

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
addEventListener('error', e => __testErrors.push('error: ' + (e.message || e.target?.currentSrc || e.target?.src || e.target?.href || e.type)), true);
addEventListener('unhandledrejection', e => __testErrors.push('unhandled rejection: ' + (e.reason && (String(e.reason) + (e.reason.stack ? ' at ' + e.reason.stack : '')))));
const __consoleError = console.error.bind(console);
console.error = (...args) => { __testErrors.push('console.error: ' + args.join(' ')); __consoleError(...args); };
// The intervals running now, counted as they are set and cleared; they run as they would.
window.__testIntervals = new Set();
const __setInterval = setInterval, __clearInterval = clearInterval;
window.setInterval = function (...args) {
    const id = __setInterval.apply(this, args); __testIntervals.add(id); return id; };
window.clearInterval = function (id) { __testIntervals.delete(id); return __clearInterval.call(this, id); };
// Every text the live region is given, in order, as it is given: the same words twice are
// two entries, a clearing is none.
window.__testSaid = [];
new MutationObserver(records => {
    for (const r of records) {
        const region = r.type === 'characterData' ? r.target.parentNode : r.target;
        if (!region || region.id !== 'status') continue;
        const text = r.type === 'characterData' ? r.target.data
            : [...r.addedNodes].map(n => n.textContent).join('');
        if (text) __testSaid.push(text);
    }
}).observe(document, {childList: true, subtree: true, characterData: true});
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
        score: value('Label1'), status: value('status'),
        Text1: value('Text1'), Text2: value('Text2'), checked: checked && checked.id,
        dialogs: open, focus: document.activeElement && document.activeElement.id,
        pictureWidth: picture && picture.getBoundingClientRect().width,
        intervals: window.__testIntervals ? __testIntervals.size : null,
        shown: shown.join(' '), disabled: disabled.join(' '),
        errors: window.__testErrors || []};
"""


def watchdog(groups):
    """A process that ends the process groups when this test's end closes its stdin, even a
    test killed before its clean-up runs."""
    return subprocess.Popen(
        [sys.executable, "-c",
         "import os, signal, sys\nsys.stdin.read()\nfor group in %r:\n"
         "    try: os.killpg(group, signal.SIGKILL)\n    except OSError: pass\n" % (groups,)],
        stdin=subprocess.PIPE, start_new_session=True)


def kill_groups(groups):
    for group in groups:
        try:
            os.killpg(group, signal.SIGKILL)
        except OSError:
            pass


# Selenium's key constants as puppeteer names them, for the Firefox bridge.
BRIDGE_KEYS = {Keys.TAB: "Tab", Keys.ENTER: "Enter", Keys.RETURN: "Enter", Keys.SPACE: " ",
               Keys.ESCAPE: "Escape", Keys.ARROW_LEFT: "ArrowLeft", Keys.ARROW_RIGHT: "ArrowRight",
               Keys.ARROW_UP: "ArrowUp", Keys.ARROW_DOWN: "ArrowDown", Keys.BACKSPACE: "Backspace",
               Keys.SHIFT: "Shift", Keys.HOME: "Home", Keys.END: "End", Keys.DELETE: "Delete"}


def point_of(engine, element_id):
    """An element's middle in the viewport, the element brought into view first as WebDriver's
    own move to an element brings it."""
    return engine.execute("""const e = document.getElementById(arguments[0]);
        const r = e.getBoundingClientRect();
        if (r.top < 0 || r.left < 0 || r.bottom > innerHeight || r.right > innerWidth)
            e.scrollIntoView({block: 'center', inline: 'center'});
        const s = e.getBoundingClientRect();
        return [s.left + s.width / 2, s.top + s.height / 2];""", [element_id])


class Engine:
    """A browser and its driver as a Session uses them: the page's scripts, real input at
    viewport points, screenshots, the viewport, the windows, and what the browser logged."""

    name = None
    # Whether the browser's own log tells console errors (else the page's recorder alone does).
    console_log = True
    # Whether a Tab out of the page leaves document.activeElement where it was.
    keeps_active_on_leaving = False

    def __init__(self, session):
        self.session = session
        self.groups = []
        self.guard = None

    def guarded(self, groups):
        """Every process group the engine started ends with the session, or with the test."""
        self.groups += groups
        if self.guard:
            # The old guard goes unheard: ending it by its stdin would end the groups.
            self.guard.kill()
            self.guard.wait()
            self.guard.stdin.close()
        self.guard = watchdog(self.groups)

    def quit(self):
        kill_groups(self.groups)
        if self.guard:
            self.guard.stdin.close()
            self.guard.wait()
            self.guard = None

    def cdp(self, command, params):
        raise Failure("CDP %s: only Chromium has CDP, and this session runs %s"
                      % (command, self.name))

    def recorder_in_server(self):
        """Whether the server must put the error recorder into every page it serves."""
        return False


class SeleniumEngine(Engine):
    """What Chromium and WebKitGTK share: a Selenium WebDriver."""

    def __init__(self, session):
        super().__init__(session)
        self.driver = None
        RemoteConnection.set_timeout(COMMAND_TIMEOUT)

    def configure(self):
        self.driver.set_script_timeout(30)
        self.driver.set_page_load_timeout(30)

    def quit(self):
        if self.driver:
            try:
                self.driver.quit()
            except Exception:
                pass
            self.driver = None
        super().quit()

    def get(self, url):
        self.driver.get(url)

    def refresh(self):
        self.driver.refresh()

    def title(self):
        return self.driver.title

    def execute(self, script, args):
        return self.driver.execute_script(script, *args)

    def execute_async(self, script, args):
        return self.driver.execute_async_script(script, *args)

    def element(self, element_id):
        return self.driver.find_element("id", element_id)

    def click(self, element_id, element):
        ActionChains(self.driver, duration=POINTER_MOVE).move_to_element(
            element or self.element(element_id)).click().perform()

    def click_at(self, x, y):
        actions = ActionBuilder(self.driver, duration=POINTER_MOVE)
        actions.pointer_action.move_to_location(int(x), int(y)).click()
        actions.perform()

    def drag(self, start, end):
        actions = ActionBuilder(self.driver, duration=POINTER_MOVE)
        actions.pointer_action.move_to_location(*map(int, start)).pointer_down() \
            .move_to_location(*map(int, end)).pointer_up()
        actions.perform()

    def tap(self, x, y):
        actions = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH,
                                                                "finger"),
                                duration=POINTER_MOVE)
        actions.pointer_action.move_to_location(int(x), int(y)).pointer_down().pause(0.05) \
            .pointer_up()
        actions.perform()

    def keys(self, keys):
        ActionChains(self.driver).send_keys(*keys).perform()

    def shift_tab(self):
        ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB) \
            .key_up(Keys.SHIFT).perform()

    def windows(self):
        return self.driver.window_handles

    def window(self):
        return self.driver.current_window_handle

    def switch_window(self, handle):
        self.driver.switch_to.window(handle)


class Chromium(SeleniumEngine):
    """Debian's headless Chromium through chromedriver, with CDP for what WebDriver lacks."""

    name = "chromium"

    def start(self):
        session = self.session
        check(os.path.exists(BROWSER), "no browser at %s (chromium-headless-shell)" % BROWSER)
        check(os.path.exists(DRIVER), "no WebDriver at %s (chromium-driver)" % DRIVER)
        options = webdriver.ChromeOptions()
        options.binary_location = BROWSER
        # ChromeDriver opens a first page in the headless shell only when told it is one.
        options.set_capability("browserName", "chrome-headless-shell")
        for argument in ("--disable-gpu", "--no-first-run", "--disable-background-networking",
                         "--disable-component-update", "--disable-sync",
                         "--user-data-dir=" + session.profile,
                         "--window-size=%d,%d" % DESKTOP):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        # The performance log carries the network's events: failed loads and statuses.
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        options.add_experimental_option("perfLoggingPrefs", {"enableNetwork": True,
                                                             "enablePage": False})
        self.log = os.path.join(session.profile, "chromedriver.log")
        # Its own process group, so that the driver and every browser process end with it.
        service = Service(DRIVER, log_path=self.log, popen_kw={"start_new_session": True})
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except DRIVER_ERRORS as error:
            raise Failure("the browser did not start: %s; the driver's log ends: %s"
                          % (why(error), log_tail(self.log)))
        self.guarded([service.process.pid])
        self.configure()
        self.cdp("Page.enable", {})
        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": ERROR_RECORDER})
        self.request_urls = {}

    def cdp(self, command, params):
        try:
            return self.driver.execute_cdp_cmd(command, params)
        except DRIVER_ERRORS as error:
            raise Failure("CDP %s failed: %s" % (command, why(error)))

    def viewport(self, width, height, ratio, touch):
        self.cdp("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": ratio,
                  "mobile": touch})
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def screenshot(self, x, y, width, height):
        shot = self.cdp("Page.captureScreenshot",
                        {"format": "png", "fromSurface": True,
                         "clip": {"x": x, "y": y, "width": width, "height": height,
                                  "scale": 1}})
        return Picture(base64.b64decode(shot["data"]))

    def logs(self):
        """The console's errors and the network's failures since the last call."""
        logged, network = [], []
        try:
            logged += ["%s: %s" % (entry["level"], entry["message"])
                       for entry in self.driver.get_log("browser")
                       if entry["level"] == "SEVERE"]
        except (WebDriverException, AttributeError) as error:
            # Unread, the log would let every error pass.
            logged.append("the browser's console log could not be read: %s" % error)
        try:
            for entry in self.driver.get_log("performance"):
                message = json.loads(entry["message"])["message"]
                method, params = message.get("method"), message.get("params", {})
                if method == "Network.loadingFailed":
                    network.append("load failed: %s (%s)" % (
                        self.request_urls.get(params.get("requestId"), params.get("requestId")),
                        params.get("errorText")))
                elif method == "Network.requestWillBeSent":
                    self.request_urls[params.get("requestId")] = params["request"]["url"]
                elif method == "Network.responseReceived":
                    status = params["response"].get("status", 0)
                    if status >= 400:
                        network.append("HTTP %d: %s" % (status, params["response"]["url"]))
        except (WebDriverException, AttributeError, KeyError, ValueError) as error:
            network.append("the browser's network log could not be read: %r" % error)
        return logged, network

    def log_tail(self):
        return log_tail(self.log)


def log_tail(path, lines=8):
    try:
        with open(path, encoding="utf-8", errors="replace") as log:
            return " | ".join(log.read().splitlines()[-lines:])
    except OSError:
        return "(no log)"


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_port(port, process, what, log, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        check(process.poll() is None, "%s ended at its start (exit %s); its log ends: %s"
              % (what, process.returncode, log_tail(log)))
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                return
        except OSError:
            time.sleep(0.05)
    raise Failure("%s did not listen on port %d in %d s; its log ends: %s"
                  % (what, port, timeout, log_tail(log)))


class WebKit(SeleniumEngine):
    """WebKitGTK's MiniBrowser through WebKitWebDriver, in an Xvfb of the session's own. Its
    driver has no console log: the server puts the error recorder into every page, and the
    server's own record tells failed loads."""

    name = "webkit"
    console_log = False
    keeps_active_on_leaving = True

    def click(self, element_id, element):
        # At the element's middle, as Firefox's: WebKit's driver refuses to move to an element
        # it finds covered or inert, where a player's click lands all the same.
        x, y = point_of(self, element_id)
        self.click_at(x, y)

    def recorder_in_server(self):
        return True

    def start(self):
        session = self.session
        for path, package in ((WEBKIT_DRIVER, "webkit2gtk-driver"), (MINIBROWSER,
                                                                      "webkit2gtk-driver"),
                              (XVFB, "xvfb")):
            check(os.path.exists(path), "no %s (%s)" % (path, package))
        # -displayfd: the server picks a display no other test holds and writes its number.
        read, write = os.pipe()
        self.log = os.path.join(session.profile, "webkit.log")
        log = open(self.log, "ab")
        # Room for the desktop window at twice the density.
        self.xvfb = subprocess.Popen(
            [XVFB, "-displayfd", str(write), "-screen", "0", "2400x1800x24", "-nolisten",
             "tcp"], pass_fds=(write,), stdout=log, stderr=log, start_new_session=True)
        os.close(write)
        self.guarded([self.xvfb.pid])
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read, 16) if ready else b""
            if not chunk:
                os.close(read)
                raise Failure("Xvfb told no display number; its log ends: %s"
                              % log_tail(self.log))
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()
        environment = {**os.environ, "DISPLAY": self.display}
        # The device pixel ratio a session asks for is the display's scale in GTK.
        environment["GDK_SCALE"] = str(int(session.ratio))
        environment.pop("WAYLAND_DISPLAY", None)
        port = free_port()
        self.service = subprocess.Popen([WEBKIT_DRIVER, "--port=%d" % port], env=environment,
                                        stdout=log, stderr=log, start_new_session=True)
        log.close()
        self.guarded([self.service.pid])
        wait_port(port, self.service, "WebKitWebDriver", self.log)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument("--automation")
        # A script's window.open without a click, as Chromium and Firefox allow under automation.
        options.add_argument("--javascript-can-open-windows-automatically=true")
        try:
            self.driver = webdriver.Remote(command_executor="http://127.0.0.1:%d" % port,
                                           options=options)
        except DRIVER_ERRORS as error:
            raise Failure("the browser did not start: %s; the driver's log ends: %s"
                          % (why(error), log_tail(self.log)))
        self.configure()
        # A phone's width only in a frame: the window is never so narrow. Chosen at the start,
        # for all the session's loads.
        self.framed = session.viewport[0] < WEBKIT_NARROWEST
        self.frame_size = None
        self.viewport(*session.viewport, session.ratio, session.touch)

    def viewport(self, width, height, ratio, touch):
        check(ratio == self.session.ratio, "WebKit's device pixel ratio is fixed at its start")
        check(not touch, "WebKitGTK gives a page no touch screen to emulate (navigator."
              "maxTouchPoints stays 0, a touch arrives as mouse events)")
        if not self.framed:
            check(width >= WEBKIT_NARROWEST,
                  "a viewport %d CSS px wide in a session that began %d wide: WebKit shows a "
                  "width under %d px in a frame, from a session's start"
                  % (width, self.session.viewport[0], WEBKIT_NARROWEST))
            self.window_viewport(width, height)
            return
        self.frame_size = (width, height)
        self.driver.switch_to.default_content()
        self.window_viewport(max(width, WEBKIT_NARROWEST), height)
        frame = self.driver.find_elements("id", "page")
        if frame:
            self.execute("""const f = document.getElementById('page');
                f.width = arguments[0]; f.height = arguments[1];""", [width, height])
            self.driver.switch_to.frame(frame[0])

    def get(self, url):
        if not self.framed:
            return super().get(url)
        self.driver.switch_to.default_content()
        parts = urllib.parse.urlsplit(url)
        width, height = self.frame_size
        self.driver.get(urllib.parse.urlunsplit((parts.scheme, parts.netloc, WEBKIT_FRAME,
                                                 urllib.parse.urlencode(
                                                     {"width": width, "height": height,
                                                      "url": url}), "")))
        self.driver.switch_to.frame(self.driver.find_element("id", "page"))

    def refresh(self):
        if not self.framed:
            return super().refresh()
        self.execute("location.reload()", [])

    def title(self):
        return self.execute("return document.title", []) if self.framed else super().title()

    def window_viewport(self, width, height):
        # The window's size less the viewport's is its frame; twice to settle on a size.
        for _ in range(3):
            self.driver.set_window_rect(width=width + 200, height=height + 200)
            inner = self.execute("return [innerWidth, innerHeight]", [])
            rect = self.driver.get_window_rect()
            wanted = (width + rect["width"] - inner[0], height + rect["height"] - inner[1])
            self.driver.set_window_rect(width=wanted[0], height=wanted[1])
            inner = self.execute("return [innerWidth, innerHeight]", [])
            if tuple(inner) == (width, height):
                return
        raise Failure("WebKit's viewport is %s, not %dx%d" % (inner, width, height))

    def screenshot(self, x, y, width, height):
        # The viewport's shot, in device px, cut to the rectangle.
        shot = Picture(self.driver.get_screenshot_as_png())
        ratio = self.session.ratio
        return shot.crop(int(x * ratio), int(y * ratio), int(width * ratio),
                         int(height * ratio))

    def logs(self):
        return [], []

    def log_tail(self):
        return log_tail(self.log)


class Firefox(Engine):
    """Firefox ESR, headless, driven by puppeteer-core over WebDriver BiDi through the Node
    bridge firefox.mjs (JSON lines on its stdin and stdout)."""

    name = "firefox"

    def start(self):
        session = self.session
        check(os.path.exists(FIREFOX), "no browser at %s (firefox-esr)" % FIREFOX)
        node = os.environ.get("KUZMERKA_NODE") or shutil.which("node") or shutil.which("nodejs")
        check(node and os.path.exists(node), "no node (KUZMERKA_NODE or on PATH) for the "
              "Firefox bridge")
        self.log = os.path.join(session.profile, "bridge.log")
        self.profile = os.path.join(session.profile, "firefox")
        os.mkdir(self.profile)
        log = open(self.log, "ab")
        self.bridge = subprocess.Popen([node, BRIDGE], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=log,
                                       start_new_session=True)
        log.close()
        self.guarded([self.bridge.pid])
        self.next_id = 0
        width, height = session.viewport
        try:
            pid = self.command("launch", profile=self.profile, width=width, height=height,
                               ratio=session.ratio, touch=session.touch,
                               script=ERROR_RECORDER, timeout=90)
        except BridgeError as error:
            raise Failure("Firefox did not start: %s; the bridge's log ends: %s"
                          % (error.msg, log_tail(self.log)))
        # puppeteer starts Firefox in a process group of its own.
        self.guarded([pid])

    def command(self, op, timeout=COMMAND_TIMEOUT, **params):
        self.next_id += 1
        if self.bridge.poll() is not None:
            raise BridgeError("the Firefox bridge has ended (exit %s); its log ends: %s"
                              % (self.bridge.returncode, log_tail(self.log)))
        try:
            self.bridge.stdin.write((json.dumps({"id": self.next_id, "op": op, **params})
                                     + "\n").encode("utf-8"))
            self.bridge.stdin.flush()
        except OSError as error:
            raise BridgeError("the Firefox bridge took no command: %s" % error)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            ready = select.select([self.bridge.stdout], [], [], max(0, left))[0]
            if not ready:
                raise BridgeError("Firefox did not answer %s in %d s" % (op, timeout))
            line = self.bridge.stdout.readline()
            if not line:
                raise BridgeError("the Firefox bridge ended during %s; its log ends: %s"
                                  % (op, log_tail(self.log)))
            answer = json.loads(line)
            if answer.get("id") != self.next_id:
                continue
            if "error" in answer:
                raise BridgeError("%s: %s" % (op, answer["error"]))
            return answer.get("value")

    def quit(self):
        if getattr(self, "bridge", None):
            try:
                self.command("quit", timeout=20)
            except BridgeError:
                pass
            self.bridge.stdin.close()
            try:
                self.bridge.wait(10)
            except subprocess.TimeoutExpired:
                pass
            self.bridge = None
        super().quit()

    def get(self, url):
        self.command("goto", url=url)

    def refresh(self):
        self.command("reload")

    def title(self):
        return self.command("title")

    def execute(self, script, args):
        return self.command("eval", script=script, args=list(args), isAsync=False)

    def execute_async(self, script, args):
        return self.command("eval", script=script, args=list(args), isAsync=True)

    def element(self, element_id):
        if not self.execute("return !!document.getElementById(arguments[0])", [element_id]):
            raise BridgeError("no element #%s" % element_id)
        return element_id

    def click(self, element_id, element):
        x, y = point_of(self, element_id)
        self.click_at(x, y)

    def click_at(self, x, y):
        self.command("click", x=int(x), y=int(y))

    def drag(self, start, end):
        self.command("drag", start=list(map(int, start)), end=list(map(int, end)))

    def tap(self, x, y):
        self.command("tap", x=int(x), y=int(y))

    def keys(self, keys):
        steps, text = [], ""
        for key in "".join(keys):
            if key in BRIDGE_KEYS:
                if text:
                    steps.append({"text": text})
                    text = ""
                steps.append({"press": BRIDGE_KEYS[key]})
            else:
                check(not "\ue000" <= key <= "\uf8ff", "the bridge knows no key %r" % key)
                text += key
        if text:
            steps.append({"text": text})
        self.command("keys", keys=steps)

    def shift_tab(self):
        self.command("keys", keys=[{"down": "Shift"}, {"press": "Tab"}, {"up": "Shift"}])

    def viewport(self, width, height, ratio, touch):
        self.command("viewport", width=width, height=height, ratio=ratio, touch=touch)

    def screenshot(self, x, y, width, height):
        return Picture(base64.b64decode(self.command("screenshot", x=x, y=y, width=width,
                                                     height=height)))

    def logs(self):
        found = self.command("logs")
        return found["console"], found["network"]

    def windows(self):
        return self.command("handles")

    def window(self):
        return self.command("current")

    def switch_window(self, handle):
        self.command("switch", handle=handle)

    def log_tail(self):
        return log_tail(self.log)


ENGINE_CLASSES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


class Session:
    """A browser with a profile of its own, a server of its own, and the game's page loaded;
    a context manager."""

    def __init__(self, site, fixture, viewport=DESKTOP, touch=False, load=True, ratio=None,
                 engine="chromium"):
        self.site = site
        self.engine = ENGINE_CLASSES[engine](self)
        self.fixture = fixture
        self.viewport = viewport
        self.touch = touch
        # Device px to the CSS px: a phone's 2 with touch, else 1 unless asked.
        self.ratio = ratio or (2 if touch else 1)
        self.load = load
        self.started = False
        self.server = None
        self.profile = None
        # What went wrong in the page, gathered across its loads; each session fails at its
        # end on any of them but those a test allows, naming them.
        self.page_errors = []
        self.logged = []
        self.network = []
        self.allowed = []

    # -- lifetime --------------------------------------------------------------------------

    def __enter__(self):
        try:
            self.server = Server(self.site, self.recorder())
            # In memory where there is a tmpfs: on a busy disk, a profile's hundred small files
            # take seconds to make and remove.
            shm = "/dev/shm"
            self.profile = tempfile.mkdtemp(prefix="kuzmerka-web-",
                                            dir=shm if os.access(shm, os.W_OK) else None)
            self.start_browser()
            if self.viewport != DESKTOP or self.touch or self.ratio != 1:
                self.emulate(self.viewport, self.touch)
            if self.load:
                self.open()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start_browser(self):
        self.engine.start()
        self.started = True

    def log_tail(self):
        return self.engine.log_tail()

    def __exit__(self, exc_type, exc, traceback):
        try:
            if exc_type is None and self.started:
                self.check_clean()
        finally:
            self.close()
        return False

    # -- what every session holds to -------------------------------------------------------

    def allow(self, fragment, why):
        """Lets errors or failed loads that contain fragment pass, where the test provokes
        them on purpose (why)."""
        self.allowed.append((fragment, why))

    def gather(self):
        """Moves what the page and the browser have logged so far into the session's record:
        called before every navigation, which starts the page's record anew."""
        if not self.started:
            return
        try:
            self.page_errors += self.engine.execute("return window.__testErrors || []", [])
            self.engine.execute("if (window.__testErrors) __testErrors.length = 0", [])
        except DRIVER_ERRORS:
            pass
        try:
            logged, network = self.engine.logs()
        except DRIVER_ERRORS as error:
            # Unread, the logs would let every error pass.
            logged, network = ["the browser's logs could not be read: %s" % why(error)], []
        self.logged += logged
        self.network += network

    def problems(self):
        """Everything wrong so far that no test allowed."""
        self.gather()
        found = self.page_errors + self.logged + self.network
        if self.server:
            found += ["the server answered HTTP %d for %s" % (status, path)
                      for path, status in self.server.responses if status >= 400]
        return [p for p in found if not any(fragment in p for fragment, _ in self.allowed)]

    def check_clean(self):
        problems = self.problems()
        check(not problems, "the page logged errors or failed to load files:\n    %s"
              % "\n    ".join(problems))
        self.check_images()

    def check_images(self):
        """Every picture of the page loaded, at the density of the screen: the 2x one from
        srcset where a CSS px has two device px."""
        images = self.js("""return [...document.images].map(i => ({
            owner: (i.closest('[id]') || {}).id, src: i.src, srcset: i.getAttribute('srcset'),
            current: i.currentSrc, complete: i.complete, natural: [i.naturalWidth, i.naturalHeight],
            ratio: devicePixelRatio}));""")
        picture = tuple(form1.GAME["picturePixels"])
        for image in images:
            where = "the picture in #%s (%s)" % (image["owner"], image["current"] or image["src"])
            self.expect(image["complete"] and image["natural"][0] > 0 and image["current"],
                        "%s did not load: natural size %s" % (where, image["natural"]))
            if image["owner"] != "Image1":
                continue
            dense = image["ratio"] >= 2
            expected = image["src"]
            if dense:
                candidates = dict(reversed(part.split()) for part in
                                  (image["srcset"] or "").split(",") if part.strip())
                self.expect("2x" in candidates, "%s has no 2x candidate in srcset %r"
                            % (where, image["srcset"]))
                expected = urllib.parse.urljoin(image["src"], candidates["2x"])
            self.expect(image["current"] == expected,
                        "at a device pixel ratio of %g %s shows %s, not %s"
                        % (image["ratio"], where, image["current"], expected))
            # naturalWidth counts a candidate's pixels by its density: the file's own size is
            # that of the same file loaded without srcset.
            files = self.js_async("""const done = arguments[arguments.length - 1];
                const probe = new Image(); probe.onload = () => done([probe.naturalWidth,
                    probe.naturalHeight]); probe.onerror = () => done(null);
                probe.src = arguments[0];""", image["current"])
            size = tuple(v * (2 if dense else 1) for v in picture)
            self.expect(tuple(image["natural"]) == picture and files and tuple(files) == size,
                        "at a device pixel ratio of %g %s is %s CSS px from a file of %s px, "
                        "not %s from one of %s" % (image["ratio"], where, image["natural"],
                                                   files, picture, size))

    def close(self):
        self.engine.quit()
        self.started = False
        if self.server:
            self.server.stop()
        if self.profile:
            shutil.rmtree(self.profile, ignore_errors=True)
        return False

    # -- the page --------------------------------------------------------------------------

    def open(self, url=None):
        self.gather()
        self.get(url or self.server.url)
        self.wait_ready()

    def get(self, url):
        """Goes to url, ready or not."""
        try:
            self.engine.get(url)
        except DRIVER_ERRORS as error:
            self.fail("%s did not open: %s" % (url, why(error)))

    def wait_ready(self):
        # A window just opened, or a load just begun, may have no document element yet
        # (Firefox answers scripts then): that is "not ready", not a failure.
        self.wait("the page to be ready (data-ready=1 on <html>)",
                  lambda: self.js("const root = document.documentElement;"
                                  " return root ? root.dataset.ready : null") == "1")

    def reload(self):
        self.gather()
        try:
            self.engine.refresh()
        except DRIVER_ERRORS as error:
            self.fail("the reload failed: %s" % why(error))
        self.wait_ready()

    def emulate(self, viewport, touch):
        width, height = viewport
        try:
            self.engine.viewport(width, height, self.ratio, touch)
        except DRIVER_ERRORS as error:
            raise Failure("a viewport of %dx%d at a ratio of %g could not be set: %s"
                          % (width, height, self.ratio, why(error)))

    def cdp(self, command, **params):
        return self.engine.cdp(command, params)

    def title(self):
        return self.engine.title()

    def recorder(self):
        """The error recorder a server of the test's own must put into every page it serves,
        or None where the browser adds it itself."""
        return ERROR_RECORDER if self.engine.recorder_in_server() else None

    def only_chromium(self, what, reason):
        """Whether a check that only Chromium can make runs here; elsewhere says so."""
        if self.engine.name == "chromium":
            return True
        print("%s: not checked in %s, Chromium only (%s)" % (what, self.engine.name, reason))
        return False

    def manifest(self):
        """The page's manifest: {"url", "data", "errors"} as Chromium's own parser tells them
        (CDP); in the other engines the page's <link rel=manifest> fetched by the page and
        its text given as served, for the test to parse."""
        if self.engine.name == "chromium":
            return self.cdp("Page.getAppManifest")
        return self.js_async("""const done = arguments[arguments.length - 1];
            const link = document.querySelector('link[rel~="manifest"]');
            if (!link) return done({url: '', data: null, errors: []});
            fetch(link.href).then(r => r.ok ? r.text() : Promise.reject('HTTP ' + r.status))
                .then(text => done({url: link.href, data: text, errors: []}),
                      e => done({url: link.href, data: null, errors: [String(e)]}));""")

    def go_offline(self):
        """The browser's network off, where the browser can be told (CDP in Chromium): returns
        whether it was. Everywhere the test stops its server as well."""
        if not self.only_chromium("the page told it is offline (navigator.onLine)",
                                  "no network emulation without CDP; offline here is the "
                                  "test's server stopped"):
            return False
        self.cdp("Network.enable")
        self.cdp("Network.emulateNetworkConditions", offline=True, latency=0,
                 downloadThroughput=-1, uploadThroughput=-1)
        return True

    def windows(self):
        return self.engine.windows()

    def window(self):
        return self.engine.window()

    def switch_window(self, handle):
        self.engine.switch_window(handle)

    def js(self, script, *args):
        try:
            return self.engine.execute(script, args)
        except DRIVER_ERRORS as error:
            raise Failure("the page's script failed: %s\n  in: %s\n  console: %s"
                          % (why(error), script.strip()[:200], self.errors()))

    def js_async(self, script, *args):
        try:
            return self.engine.execute_async(script, args)
        except DRIVER_ERRORS as error:
            raise Failure("the page's script failed: %s\n  in: %s\n  console: %s"
                          % (why(error), script.strip()[:200], self.errors()))

    def errors(self):
        """The page's errors so far: uncaught ones, console.error, the browser's log and the
        failed loads."""
        try:
            return self.problems()
        except Failure:
            return self.page_errors + self.logged + self.network

    def state(self):
        try:
            return self.engine.execute(STATE, [])
        except DRIVER_ERRORS as error:
            return {"unreadable": why(error)}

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
            return self.engine.element(element_id)
        except DRIVER_ERRORS:
            self.fail("no element with id %r" % element_id)

    # -- reading the form ------------------------------------------------------------------

    def box(self, element_id):
        """An element's box relative to #Form1, in CSS px."""
        box = self.js("""
            const form = document.getElementById('Form1'), e = document.getElementById(arguments[0]);
            if (!form || !e) return null;
            const f = form.getBoundingClientRect(), r = e.getBoundingClientRect();
            return [r.left - f.left, r.top - f.top, r.width, r.height];
            """, element_id)
        self.expect(box is not None, "no element #%s or no #Form1" % element_id)
        return box[:4]

    def check_box(self, element_id, rect=None, tolerance=0.25):
        rect = rect or self.fixture.rect(element_id)
        box = self.box(element_id)
        self.expect(all(abs(a - b) <= tolerance for a, b in zip(box, rect)),
                    "#%s's box is %s, its rectangle in form1.json %s (CSS px within #Form1)"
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
                              return e && !e.closest('[hidden]'); });""", self.fixture.columns)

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

    def resolve_colour(self, css):
        """A CSS colour as the browser computes it: "CanvasText" becomes "rgb(0, 0, 0)"."""
        return self.js("""const probe = document.createElement('span');
            probe.style.color = arguments[0]; document.body.append(probe);
            const found = getComputedStyle(probe).color; probe.remove(); return found;""", css)

    def form_state(self):
        """Everything a control of the form shows, read at one moment: for each element with
        an id its showing, enabling, check, text, value and width; the live region; the open
        boxes; the running intervals."""
        return self.js("""
            const items = [...document.getElementById('Form1').querySelectorAll('[id]')];
            return {controls: Object.fromEntries(items.map(e => [e.id, [
                        !e.closest('[hidden]'), !!e.disabled, !!e.checked, e.value ?? null,
                        e.textContent, e.style.getPropertyValue('--shown'), e.style.color]])),
                    status: document.getElementById('status').textContent,
                    said: (window.__testSaid || []).length,
                    dialogs: [...document.querySelectorAll('dialog[open]')].map(d => d.id),
                    intervals: window.__testIntervals ? __testIntervals.size : -1};""")

    def said(self):
        """Every text the live region was given since the page loaded, in order."""
        return self.js("return window.__testSaid || []")

    def frames(self):
        """Waits two frames: what the page does of itself after an input (a box that opens as
        the one before closes, a paint) has been done by then."""
        self.js_async("const done = arguments[arguments.length - 1];"
                      "requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def screenshot(self, x, y, width, height):
        """A viewport rectangle (CSS px) as drawn, in device pixels: a Picture."""
        self.frames()
        try:
            return self.engine.screenshot(x, y, width, height)
        except DRIVER_ERRORS as error:
            self.fail("the screenshot failed: %s" % why(error))

    def viewport_box(self, element_id):
        return self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];""", element_id)

    def cursor_at(self, x, y):
        """What lies at a viewport point (the nearest element with an id) and its cursor."""
        return self.js("""const e = document.elementFromPoint(arguments[0], arguments[1]);
            return e && [(e.closest('[id]') || {}).id, getComputedStyle(e).cursor];""", x, y)

    def form_point(self, x, y):
        """A point of the form, in its CSS px, as a viewport point."""
        left, top = self.js("""const r = document.getElementById('Form1').getBoundingClientRect();
            return [r.left, r.top];""")
        return left + x, top + y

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
        if element is None:
            self.element(element_id)
        try:
            self.engine.click(element_id, element)
        except DRIVER_ERRORS as error:
            self.fail("clicking #%s failed: %s" % (element_id, why(error)))

    def click_at(self, x, y):
        """A real mouse click at a point of the viewport."""
        try:
            self.engine.click_at(x, y)
        except DRIVER_ERRORS as error:
            self.fail("clicking at %d, %d failed: %s" % (x, y, why(error)))

    def drag(self, start, end):
        """The mouse pressed at one viewport point, moved to another and released there."""
        try:
            self.engine.drag(start, end)
        except DRIVER_ERRORS as error:
            self.fail("pressing at %s and releasing at %s failed: %s" % (start, end, why(error)))

    def centre(self, element_id):
        """An element's middle in viewport CSS px."""
        return self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                          return [r.left + r.width / 2, r.top + r.height / 2];""", element_id)

    def tap(self, element_id):
        """A tap of one finger at the element's middle: the driver's touch pointer."""
        x, y = self.centre(element_id)
        try:
            self.engine.tap(x, y)
        except DRIVER_ERRORS as error:
            self.fail("tapping #%s failed: %s" % (element_id, why(error)))

    def keys(self, *keys):
        """Real key presses to whatever has the focus."""
        try:
            self.engine.keys(keys)
        except DRIVER_ERRORS as error:
            self.fail("typing %r failed: %s" % (keys, why(error)))

    def shift_tab(self):
        try:
            self.engine.shift_tab()
        except DRIVER_ERRORS as error:
            self.fail("Shift+Tab failed: %s" % why(error))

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
            """, self.fixture.columns)

    def ball_log(self):
        return self.js("return window.__ballLog || []")

    def answer_cheat(self, code, by="ok"):
        """Cheat, the code typed into the input box, and the box answered by OK, Enter,
        Zrušit or Esc."""
        self.click("Command5")
        self.wait("the cheat's input box to open", lambda: "inputBox" in self.open_dialogs())
        self.wait("the input box's field to have the focus", lambda: self.active() == "inputText")
        if code:
            # Long codes go in pieces, as typed: a single huge action list is slow to build.
            for start in range(0, len(code), 200):
                self.keys(code[start:start + 200])
        typed = self.js("return document.getElementById('inputText').value")
        self.expect(typed == code, "the input box holds %r after typing %r"
                    % (typed[:40], code[:40]))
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
        # The evaluated ball shows until the first hop: Stop's enabling tells Start was taken.
        self.wait("the ball to hop after Start (Stop enabled, one ball shown)",
                  lambda: self.enabled("Command2") and len(self.shown_balls()) == 1)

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
        light_red = self.resolve_colour(css_colour(form1.GAME["evaluatedBall"]["borderColour"]))
        self.expect(colour == light_red, "the evaluated ball is %s, not light red %s"
                    % (colour, light_red))
        right = picked == column
        label, other = ("Label3", "Label2") if right else ("Label2", "Label3")
        word = form1.result_text(right)
        self.expect(self.shown(label) and not self.shown(other),
                    "picked column %d, ball in %d: expected %s (%s) alone to show"
                    % (picked, column, label, word))
        self.expect(self.text(label) == word, "#%s says %r, not %r" % (label, self.text(label),
                                                                       word))
        expected = score_before + (1 if right else -1)
        shown_score = form1.shown_score(expected)
        self.wait("the score to read %s" % shown_score, lambda: self.score() == shown_score)
        said = form1.said_result(right, expected)
        self.wait("the live region to say %r" % said, lambda: self.text("status") == said)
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


class Picture:
    """A PNG screenshot's pixels (8 bits a channel, RGB or RGBA, not interlaced)."""

    def __init__(self, data):
        check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
        at, chunks = 8, {}
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            chunks.setdefault(kind, []).append(data[at + 8:at + 8 + length])
            at += 12 + length
        self.width, self.height, depth, colour, _, _, interlace = struct.unpack(
            ">IIBBBBB", chunks[b"IHDR"][0])
        check(depth == 8 and colour in (2, 6) and not interlace,
              "the screenshot's PNG is of a kind this reader does not read")
        size = 3 if colour == 2 else 4
        raw = zlib.decompress(b"".join(chunks[b"IDAT"]))
        stride = self.width * size
        rows, previous = [], bytearray(stride)
        for y in range(self.height):
            kind = raw[y * (stride + 1)]
            row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
            for i in range(stride):
                left = row[i - size] if i >= size else 0
                up = previous[i]
                corner = previous[i - size] if i >= size else 0
                if kind == 1:
                    row[i] = (row[i] + left) & 0xFF
                elif kind == 2:
                    row[i] = (row[i] + up) & 0xFF
                elif kind == 3:
                    row[i] = (row[i] + (left + up) // 2) & 0xFF
                elif kind == 4:
                    p = left + up - corner
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                    row[i] = (row[i] + (left if pa <= pb and pa <= pc
                                        else up if pb <= pc else corner)) & 0xFF
            rows.append([tuple(row[x * size:x * size + 3]) for x in range(self.width)])
            previous = row
        self.rows = rows

    def pixel(self, x, y):
        return self.rows[y][x]

    def crop(self, x, y, width, height):
        picture = Picture.__new__(Picture)
        picture.width, picture.height = width, height
        picture.rows = [row[x:x + width] for row in self.rows[y:y + height]]
        return picture

    def ring(self, colour, face):
        """How thick a ring of colour is drawn across the middle of each side, left, right,
        top and bottom, in pixels: the run, from the edge, of pixels nearer colour than face."""
        def near(p):
            return distance(p, colour) < distance(p, face)

        def run(pixels):
            pixels = list(pixels)
            start = next((i for i, p in enumerate(pixels) if near(p)), len(pixels))
            end = next((i for i, p in enumerate(pixels[start:], start) if not near(p)),
                       len(pixels))
            return end - start

        middle_row = self.rows[self.height // 2]
        middle_column = [row[self.width // 2] for row in self.rows]
        return [run(middle_row), run(reversed(middle_row)), run(middle_column),
                run(reversed(middle_column))]

    def nearest(self, colour):
        """The pixel nearest to colour."""
        return min((p for row in self.rows for p in row), key=lambda p: distance(p, colour))


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def rgb(css):
    """"rgb(1, 2, 3)" as (1, 2, 3)."""
    return tuple(int(float(v)) for v in css[css.index("(") + 1:css.index(")")].split(",")[:3])


def right(column):
    return column


def wrong(column):
    return (column + 1) % 7
