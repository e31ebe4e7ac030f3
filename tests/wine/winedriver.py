"""Drives kuzmerka.exe under Wine in its own Xvfb and Wine prefix: starts it, reads it through
the probe (a Win32 program run in the same prefix), clicks and types with xdotool, grabs the
screen, and ends the prefix's wineserver whatever happens."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab

TITLE = "Kuzmerka"
TWIPS_PER_INCH = 1440
WINE_ENV = {"WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml="}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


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


class Session:
    """Xvfb, a private copy of the template prefix and the game; a context manager."""

    def __init__(self, exe, probe, template, dpi=96):
        self.exe = exe
        self.probe_exe = probe
        self.template = template
        self.dpi = dpi
        self.xvfb = None
        self.game = None
        self.window = None

    def __enter__(self):
        check(os.path.exists(os.path.join(self.template, "system.reg")),
              "no Wine prefix template at %s: run the wine_prefix test first" % self.template)
        self.workdir = tempfile.mkdtemp(prefix="kuzmerka-wine-")
        self.prefix = os.path.join(self.workdir, "prefix")
        shutil.copytree(self.template, self.prefix, symlinks=True)
        read_fd, write_fd = os.pipe()
        # -displayfd picks a free display number, so tests never share a server.
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as numbers:
            number = numbers.readline().strip()
        check(number.isdigit(), "Xvfb did not start")
        self.display_name = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display_name, WINEPREFIX=self.prefix,
                        **WINE_ENV)
        if self.dpi != 96:
            self.wine("reg", "add", r"HKEY_CURRENT_USER\Control Panel\Desktop", "/v",
                      "LogPixels", "/t", "REG_DWORD", "/d", str(self.dpi), "/f")
        return self

    def wine(self, *args, timeout=60):
        result = subprocess.run(["wine", *args], env=self.env, capture_output=True,
                                timeout=timeout)
        check(result.returncode == 0, "wine %s failed (%d): %s" % (
            args, result.returncode, result.stderr.decode(errors="replace")[-400:]))
        return result.stdout.decode("utf-8")

    def start(self):
        self.game = subprocess.Popen(["wine", self.exe], env=self.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = self.wait_for_window()
        return self.window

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
        result = subprocess.run(["wine", self.probe_exe, *args], env=self.env,
                                capture_output=True, timeout=60)
        text = result.stdout.decode("utf-8").strip()
        try:
            answer = json.loads(text.splitlines()[-1]) if text else {}
        except json.JSONDecodeError as error:
            raise Failure("the probe printed no JSON (%s): %r" % (error, text[-300:]))
        if result.returncode == 2:
            return {}
        check(result.returncode == 0, "probe %s failed: %s" % (args, answer))
        return answer

    def child(self, state, control_id):
        for child in state["children"]:
            if child["id"] == control_id:
                return child
        raise Failure("no child control with id %d: %s" % (control_id, state["children"]))

    def xdotool(self, *args, check_status=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True,
                                text=True, timeout=30)
        if check_status:
            check(result.returncode == 0, "xdotool %s failed: %s" % (args, result.stderr))
        return result.stdout

    def client_origin(self):
        """Where the client area's top-left corner is on the screen."""
        state = self.probe()
        origin = state.get("origin")
        check(origin is not None, "the probe gave no client origin: %s" % state)
        return origin

    def click(self, x, y):
        """A real left click at a point of the client area, in pixels."""
        left, top = self.client_origin()
        self.xdotool("mousemove", "--sync", str(left + x), str(top + y))
        self.xdotool("click", "1")

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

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

    def __exit__(self, *exc):
        # The prefix's server ends with every process of it, whether the test passed or not.
        if self.env:
            subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=60)
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.workdir, ignore_errors=True)
        return False


def main(test):
    """Runs test(exe, probe, template) as a CTest test: exit 0 on success."""
    exe, probe, template = sys.argv[1:4]
    try:
        test(exe, probe, template)
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")
