"""Drives kuzmerka.exe under Wine in its own Xvfb and Wine prefix, whose desktop is brought up
before the game starts: starts it, keeps what it says on stderr, reads it through
the probe (a Win32 program run in the same prefix), clicks and types with xdotool, grabs the
screen, and ends the prefix's wineserver whatever happens."""

import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

# The end-to-end drivers' Xvfb, failures and CTest entry point serve the Wine tests too; the
# window as a player must meet it comes from the fixture, form1.json.
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "fixture"))
import driver  # noqa: E402
import form1  # noqa: E402
from driver import Failure, check, main, start_xvfb  # noqa: E402,F401

TITLE = form1.FORM["caption"]
TWIPS_PER_INCH = 1440
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}
# Now and then Wine cannot start a process: it finds the address where every process maps the
# data it shares with the system (0x7ffe0000) already taken in the new process's random layout,
# says this, and ends it with status 1 before any of the program's code ran (seen here once in
# more than ten thousand starts, on an idle machine). A new process has a new layout, so such a
# start is made again, on the record, up to this many times.
WINE_START_FAILED = "failed to map the shared user data"
WINE_STARTS = 3
# Wine's errors, in the game's log on stderr; and how many of its last lines a failure quotes.
GAME_DEBUG = "-all,err+all"
GAME_LOG_LINES = 15
# The program that brings the prefix's desktop up (built beside the probe), what it says once
# the desktop is up, and how long a busy machine may take to bring it up.
DESKTOP_EXE = "kuzmerka_desktop.exe"
DESKTOP_UP = "desktop up"
DESKTOP_TIMEOUT = 180
# How long the prefix's wineserver stays after its last process ends. The desktop program holds
# the desktop while the test lives, so this only bounds how long a server outlives a test that
# was killed outright (a CTest timeout), which no "wineserver -k" follows.
SERVER_LINGER = 30


# The controls that are child windows, by their design rectangles in twips.
COMMANDS = {number: form1.twips("Command%d" % number) for number in form1.CAPTIONS}
CAPTIONS = form1.CAPTIONS
TEXTS = {number: form1.twips("Text%d" % number) for number in (1, 2)}
COLUMNS = form1.COLUMNS
# Windowless items the form draws.
SCORE = form1.twips("Label1")
HELP = form1.twips("Label9")
RIGHT = form1.twips("Label3")
WRONG = form1.twips("Label2")
PICTURE = form1.twips("Image1")
PATCHES = {number: form1.twips("Label%d" % number) for number in (6, 7, 8)}
CLIENT = (form1.FORM["clientWidth"], form1.FORM["clientHeight"])
CHEAT_TITLE = form1.TEXTS["cheatTitle"]
ERROR_TITLE = form1.TEXTS["errorTitle"]


def option(column):
    return form1.twips("Option1", column)


def cup(column):
    return form1.twips("Shape1", column)


def ball(column):
    return form1.twips("Shape2", column)


def pixels(twips, dpi=96):
    """Twips as pixels at a DPI, rounded as the window rounds them."""
    return int(twips * dpi / TWIPS_PER_INCH + 0.5)


def rect(design, dpi=96):
    """A design rectangle (left, top, width, height in twips) in pixels at a DPI."""
    left, top, width, height = design
    x, y = pixels(left, dpi), pixels(top, dpi)
    return [x, y, pixels(width, dpi), pixels(height, dpi)]


def centre(design, dpi=96):
    x, y, width, height = rect(design, dpi)
    return x + width // 2, y + height // 2


def region(image, box):
    x, y, width, height = box
    return image.crop((x, y, x + width, y + height))


def count(image, box, test):
    return sum(1 for pixel in region(image, box).getdata() if test(pixel))


def dark(pixel):  # outlines and text in the window-text colour
    return max(pixel) < 90


def red(pixel):  # the score, &H000000FF
    r, g, b = pixel
    return r >= 200 and g <= 70 and b <= 70


def light_red(pixel):  # the evaluated ball's outline, &H008080FF
    r, g, b = pixel
    return r >= 230 and 100 <= g <= 170 and 100 <= b <= 170


def green(pixel):  # "SPRÁVNĚ", &H0000C000
    r, g, b = pixel
    return g >= 140 and r <= 90 and b <= 90


def dark_red(pixel):  # "ŠPATNĚ", &H000000C0
    r, g, b = pixel
    return r >= 140 and g <= 70 and b <= 70


def make_prefix(path):
    """A fresh Wine prefix at path, made once per run; tests copy it."""
    env = dict(os.environ, WINEPREFIX=path, **WINE_ENV)
    env.pop("DISPLAY", None)
    try:
        subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=240,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=240)
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False)
    check(os.path.exists(os.path.join(path, "system.reg")), "wineboot made no registry")


def read_text(path):
    with open(path, "rb") as text:
        return text.read().decode("utf-8", "replace")


def game_said(log):
    """The last lines of what the game (and Wine in it) said on stderr, for a failure."""
    lines = read_text(log).splitlines()
    if not lines:
        return "the game said nothing on stderr"
    return "the game's last %d of %d lines on stderr:\n    %s" % (
        min(len(lines), GAME_LOG_LINES), len(lines), "\n    ".join(lines[-GAME_LOG_LINES:]))


class Desktop:
    """Brings a prefix's desktop up before any program under test runs, and holds it until
    closed: the first window of a fresh session makes Wine start the desktop process
    (explorer.exe), and on a busy machine its start can fail, after which every window of the
    session fails. So a small program makes the first window; where it fails, the prefix's
    processes end and it starts again, on the record. The prefix's wineserver must not run
    yet; it is started here, for the session, and logs go to logdir."""

    def __init__(self, exe, env, logdir):
        check(os.path.exists(exe), "no %s at %s" % (DESKTOP_EXE, exe))
        self.process = None
        try:
            self.bring_up(exe, env, logdir)
        except BaseException:
            self.close()
            raise

    def bring_up(self, exe, env, logdir):
        deadline = time.monotonic() + DESKTOP_TIMEOUT
        attempt = 0
        while True:
            attempt += 1
            # One wineserver for the session, which no pause between programs ends.
            subprocess.run(["wineserver", "-p%d" % SERVER_LINGER], env=env, check=True,
                           timeout=60)
            log = os.path.join(logdir, "desktop-%d.log" % attempt)
            with open(log, "wb") as output:
                self.process = subprocess.Popen(
                    ["wine", exe], env=dict(env, WINEDEBUG=GAME_DEBUG),
                    stdin=subprocess.PIPE, stdout=output, stderr=output)
            while self.process.poll() is None and time.monotonic() < deadline:
                if DESKTOP_UP in read_text(log).splitlines():
                    return
                time.sleep(0.1)
            said = read_text(log).strip()[-600:]
            check(self.process.poll() is not None and time.monotonic() < deadline,
                  "the prefix's desktop did not come up within %d s in %d starts of %s; the "
                  "last said: %r" % (DESKTOP_TIMEOUT, attempt, DESKTOP_EXE, said))
            print("%s start %d: no desktop (status %d), saying %r" % (
                DESKTOP_EXE, attempt, self.process.returncode, said), file=sys.stderr)
            # A desktop that came up without its window driver stays so, and takes no new
            # one: its processes end, and the next start brings up a new desktop.
            self.process.stdin.close()
            subprocess.run(["wineserver", "-k"], env=env, check=False, timeout=60)
            subprocess.run(["wineserver", "-w"], env=env, check=False, timeout=60)

    def close(self):
        """Lets the desktop go; the prefix's processes are best ended first (wineserver -k)."""
        if self.process:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            self.process.stdin.close()


class Session:
    """Xvfb, a private copy of the template prefix and the game; a context manager."""

    def __init__(self, exe, probe, template, dpi=96):
        self.exe = exe
        self.probe_exe = probe
        self.template = template
        self.dpi = dpi
        self.workdir = self.env = self.xvfb = None
        self.game = self.game_log = self.desktop = self.window = None
        self.starts = 0
        self.last_probe = None

    def __enter__(self):
        try:
            self.set_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def set_up(self):
        check(os.path.exists(os.path.join(self.template, "system.reg")),
              "no Wine prefix template at %s: run the wine_prefix test first" % self.template)
        self.workdir = tempfile.mkdtemp(prefix="kuzmerka-wine-")
        self.prefix = os.path.join(self.workdir, "prefix")
        shutil.copytree(self.template, self.prefix, symlinks=True)
        self.xvfb, self.display_name = start_xvfb("1280x1024x24")
        self.env = dict(os.environ, DISPLAY=self.display_name, WINEPREFIX=self.prefix,
                        **WINE_ENV)
        if self.dpi != 96:
            # The user's value, and the system's (HKEY_CURRENT_CONFIG), which Wine versions
            # read at different places; then the prefix starts anew, so that no process of it
            # keeps the old DPI.
            for key in (r"HKEY_CURRENT_USER\Control Panel\Desktop",
                        r"HKEY_LOCAL_MACHINE\System\CurrentControlSet\Hardware Profiles"
                        r"\Current\Software\Fonts"):
                self.wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                          str(self.dpi), "/f")
            subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=60)
            subprocess.run(["wineserver", "-w"], env=self.env, check=False, timeout=60)
        self.desktop = Desktop(
            os.path.join(os.path.dirname(os.path.abspath(self.probe_exe)), DESKTOP_EXE),
            self.env, self.workdir)

    def wine(self, *args, timeout=60):
        result = subprocess.run(["wine", *args], env=self.env, capture_output=True,
                                timeout=timeout)
        check(result.returncode == 0, "wine %s failed (%d): %s" % (
            args, result.returncode, result.stderr.decode(errors="replace")[-400:]))
        return result.stdout.decode("utf-8")

    def windows_path(self, path):
        """A Unix path as the Windows programs of the prefix name it."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def start(self):
        for attempt in range(1, WINE_STARTS + 1):
            # Each start has a log of its own, to a file: Wine hands its stderr on to the
            # processes it starts for the game, and a pipe would stay open with them.
            self.starts += 1
            self.game_log = os.path.join(self.workdir, "game-%d.log" % self.starts)
            with open(self.game_log, "wb") as log:
                self.game = subprocess.Popen(["wine", self.exe],
                                             env=dict(self.env, WINEDEBUG=GAME_DEBUG),
                                             stdout=subprocess.DEVNULL, stderr=log)
            try:
                self.window = self.wait_for_window()
                return self.window
            except Failure:
                said = read_text(self.game_log)
                if self.game.poll() is None or WINE_START_FAILED not in said \
                        or attempt == WINE_STARTS:
                    raise
                print("the game: Wine could not start it (start %d of %d), saying %r"
                      % (attempt, WINE_STARTS, said.strip()[-300:]), file=sys.stderr)

    def wait_for_window(self, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.game.poll() is None,
                  "the game ended (status %s) before showing its window" % self.game.poll())
            found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % TITLE,
                                 check_status=False).split()
            if found:
                self.window = int(found[0])
                state = self.probe()
                if state.get("title") == TITLE:
                    return self.window
            time.sleep(0.1)
        raise Failure("no window titled %r appeared within %d s" % (TITLE, timeout))

    def probe(self, *args):
        """The probe's JSON answer: the window, its controls, its accessible objects."""
        # Wine's own errors go to stderr, so that a failure quotes them.
        for attempt in range(1, WINE_STARTS + 1):
            result = subprocess.run(["wine", self.probe_exe, *args],
                                    env=dict(self.env, WINEDEBUG="-all,err+all"),
                                    capture_output=True, timeout=60)
            said = result.stderr.decode("utf-8", "replace")
            if result.returncode == 0 or WINE_START_FAILED not in said \
                    or attempt == WINE_STARTS:
                break
            print("probe %s: Wine could not start it (start %d of %d), saying %r"
                  % (args, attempt, WINE_STARTS, said.strip()[-300:]), file=sys.stderr)
        text = result.stdout.decode("utf-8").strip()
        # What the last probe did, for a failure that its answer ({} for no window) brings.
        self.last_probe = {"args": args, "status": result.returncode, "stdout": text[-300:],
                           "stderr": said[-600:]}
        try:
            answer = json.loads(text.splitlines()[-1]) if text else {}
        except json.JSONDecodeError as error:
            raise Failure("the probe printed no JSON (%s): %r" % (error, text[-300:]))
        if result.returncode == 2:
            return {}
        check(result.returncode == 0, "probe %s failed with status %d: %s; it said on stderr: %r"
              % (args, result.returncode, answer or text[-300:], said[-600:]))
        return answer

    def listen(self, milliseconds=None):
        """Starts a probe that hears the game's accessibility events, as a screen reader does,
        for that long, or, with no time given, until heard() is called; heard() gives each
        event heard, in order, as (kind, name, description)."""
        stop = os.path.join(self.workdir, "stop-listening-%d" % time.monotonic_ns())
        args = [str(milliseconds)] if milliseconds else ["0", self.windows_path(stop)]
        # Unbuffered, so that a line read leaves no other behind, unseen by select.
        listener = subprocess.Popen(["wine", self.probe_exe, "listen", *args],
                                    env=self.env, stdout=subprocess.PIPE, bufsize=0)
        ready = listener.stdout.readline().decode()
        check("listening" in ready, "the event listener did not start: %r" % ready)

        def heard(until=None, what=None, timeout=15):
            """All that was heard; with no time given, once until(events so far) holds, which
            fails naming what was awaited if it does not within the timeout."""
            if not milliseconds:
                events = []
                deadline = time.monotonic() + timeout
                while not (until is None or until(events)):
                    wait = deadline - time.monotonic()
                    ready = select.select([listener.stdout], [], [], max(wait, 0))[0]
                    line = listener.stdout.readline() if ready else b""
                    if not line:
                        listener.kill()
                        listener.wait()
                        raise Failure("%s was not heard within %d s; heard: %s"
                                      % (what, timeout, events))
                    answer = json.loads(line.decode("utf-8"))
                    if "event" in answer:
                        events.append(tuple(answer["event"]))
                with open(stop, "w"):
                    pass
            try:
                out, _ = listener.communicate(timeout=(milliseconds or 0) / 1000 + 30)
            except subprocess.TimeoutExpired:
                listener.kill()
                listener.wait()
                raise Failure("the event listener did not end")
            answer = json.loads(out.decode("utf-8").strip().splitlines()[-1])
            check("heard" in answer, "the listener failed: %s" % answer)
            return [tuple(event) for event in answer["heard"]]
        return heard

    def pointer(self, x, y):
        """Moves the mouse to a point of the client area, in pixels, and gives the pointer the
        system then shows: "no-drop", "arrow", or its handle where it is another."""
        left, top = self.client_origin()
        answer = self.probe("cursor", str(left + x), str(top + y))
        names = {answer["system"]["no"]: "no-drop", answer["system"]["arrow"]: "arrow"}
        return names.get(answer["cursor"], "cursor %d" % answer["cursor"])

    def control(self, state, design):
        """The child window standing at a design rectangle, as the probe read it."""
        wanted = rect(design, self.dpi)
        for child in state["children"]:
            if child["rect"] == wanted:
                return child
        raise Failure("no child control at %s px: %s" % (
            wanted, [(c["class"], c["text"], c["rect"]) for c in state["children"]]))

    def command(self, state, number):
        return self.control(state, COMMANDS[number])

    def text_box(self, state, number):
        return self.control(state, TEXTS[number])

    def option_button(self, state, column):
        return self.control(state, option(column))

    def accessible(self):
        """The form's accessible children by name of what they show, with visibility."""
        tree = self.probe("accessible")
        check("error" not in tree, "no IAccessible for the form: %s" % tree)
        return tree

    def press(self, design):
        """A real click in the middle of a control or item."""
        self.click(*centre(design, self.dpi))

    def focus_window(self):
        # Without a window manager nobody gives the game the keyboard; xdotool does.
        self.xdotool("windowfocus", "--sync", str(self.window))

    def open_box(self, title, what):
        """Waits for a modal box with this title over the game."""
        state = self.wait_for(lambda s: s.get("box") and s["box"]["title"] == title, what)
        check(not state["enabled"], "the game's window takes input while %s is open" % title)
        return state

    def cheat(self, code):
        """Presses Cheat and answers the input box with a code."""
        self.press(COMMANDS[5])
        self.open_box(CHEAT_TITLE, "the cheat's input box")
        self.probe("answer", "type", code)
        return self.no_box_follows(code)

    def no_box_follows(self, code):
        """After a code was given: the input box closes and no error box follows it."""
        self.wait_for(lambda s: not s.get("box") or s["box"]["title"] != CHEAT_TITLE,
                      "the input box closing")
        time.sleep(0.3)
        state = self.probe()
        check(not state.get("box"), "code %r brought a box: %s" % (code, state.get("box")))
        return state

    def play_right_turn(self):
        """Start, a tick, Stop, the ball's column picked, Vyhodnoť; the state after it."""
        self.press(COMMANDS[1])
        self.wait_for(lambda s: self.text_box(s, 2)["text"] != "", "a first tick")
        self.press(COMMANDS[2])
        state = self.wait_for(lambda s: self.option_button(s, 0)["enabled"], "Stop")
        self.press(option(self.ball_column(state)))
        self.wait_for(lambda s: self.command(s, 4)["enabled"], "the pick")
        self.press(COMMANDS[4])
        return self.wait_for(lambda s: not self.command(s, 4)["enabled"], "the evaluation")

    def ball_column(self, state):
        """The ball's column as the hidden Text2 holds it after a tick."""
        text = self.text_box(state, 2)["text"]
        check(text.isdigit() and int(text) < COLUMNS, "Text2 holds no column: %r" % text)
        return int(text)

    def xdotool(self, *args, check_status=True):
        return driver.xdotool(self.env, *args, check_status=check_status)

    def client_origin(self):
        """Where the client area's top-left corner is on the screen."""
        state = self.probe()
        origin = state.get("origin")
        check(origin is not None, "the probe gave no client origin: %s" % state)
        return origin

    def click(self, x, y):
        """A real left click at a point of the client area, in pixels."""
        left, top = self.client_origin()
        # Not --sync: it waits for a motion, and there is none when the pointer is there.
        self.xdotool("mousemove", str(left + x), str(top + y), "click", "1")

    def key(self, *keys):
        self.xdotool("key", "--delay", "80", *keys)

    def grab(self):
        """The client area as the screen shows it."""
        state = self.probe()
        left, top = state["origin"]
        _, _, width, height = state["client"]
        return ImageGrab.grab(xdisplay=self.display_name).crop(
            (left, top, left + width, top + height)).convert("RGB")

    def wait_exit(self, timeout=20):
        try:
            return self.game.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within %d s" % timeout)

    def wait_for(self, condition, what, timeout=15):
        """Polls the probe until condition(state) holds; fails naming what was awaited."""
        deadline = time.monotonic() + timeout
        state = None
        while time.monotonic() < deadline:
            state = self.probe()
            if state and condition(state):
                return state
            time.sleep(0.05)
        raise Failure("%s did not happen within %d s; last state: %s" % (what, timeout, state))

    def __exit__(self, kind, failure, traceback):
        # Whatever failed after the game started may be the game's doing: the failure says
        # what the game said.
        if isinstance(failure, Failure) and self.game_log:
            failure.args = ("%s\n%s" % (failure, game_said(self.game_log)),)
        # The prefix's server ends with every process of it, whether the test passed or not.
        if self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=60)
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.desktop:
            self.desktop.close()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        if self.workdir:
            shutil.rmtree(self.workdir, ignore_errors=True)
        return False


def item_at(tree, state, design, dpi=96):
    """The form's accessible child that stands at a design rectangle."""
    x, y, width, height = rect(design, dpi)
    left, top = state["origin"]
    for child in tree["children"]:
        if child["location"] == [left + x, top + y, width, height]:
            return child
    raise Failure("no accessible child at %s: %s" % (design, tree["children"]))


INVISIBLE = 0x8000  # STATE_SYSTEM_INVISIBLE


def shown(child):
    return not child["state"] & INVISIBLE
