"""Drives the real kuzmerka binary in its own Xvfb: finds its window, clicks, grabs it."""

import os
import re
import subprocess
import sys
import tempfile
import time

from PIL import ImageGrab
from Xlib import X, display, protocol

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "fixture"))
import form1  # noqa: E402

TITLE = form1.FORM["caption"]
CLIENT_SIZE = tuple(form1.FORM["clientPixels"])


def rect(name, index=None):
    """A control's rectangle in window pixels, x, y, width, height, from the fixture."""
    return form1.pixels(name, index)


def centre(area):
    """The middle of a rectangle in window pixels."""
    x, y, width, height = area
    return x + width // 2, y + height // 2


def middle(name, index=None):
    """The middle of a control in window pixels."""
    return centre(rect(name, index))


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def start_xvfb(screen="800x600x24"):
    """An Xvfb of its own and its display's name; -displayfd picks a free display number, so
    tests never share a server."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as numbers:
        number = numbers.readline().strip()
    if not number.isdigit():
        xvfb.kill()
        xvfb.wait()
        raise Failure("Xvfb did not start")
    return xvfb, ":" + number


def xdotool(env, *args, check_status=True):
    """xdotool's output, in the environment of a session's display."""
    try:
        result = subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True,
                                timeout=30)
    except subprocess.TimeoutExpired:
        raise Failure("xdotool %s did not finish within 30 s" % (args,)) from None
    if check_status:
        check(result.returncode == 0, "xdotool %s failed: %s" % (args, result.stderr))
    return result.stdout


class Session:
    """An Xvfb server with the game running in it; use as a context manager."""

    def __init__(self, binary, extra_env=None):
        self.binary = binary
        self.extra_env = extra_env or {}
        self.xvfb = None
        self.game = None
        self.window = None

    def __enter__(self):
        self.xvfb, self.display_name = start_xvfb()
        self.runtime_dir = tempfile.TemporaryDirectory(prefix="kuzmerka-run-")
        self.env = dict(os.environ, DISPLAY=self.display_name,
                        XDG_RUNTIME_DIR=self.runtime_dir.name)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.update(self.extra_env)
        self.x = display.Display(self.display_name)
        return self

    def start(self):
        self.game = subprocess.Popen([self.binary], env=self.env)
        self.window = self.wait_for_window()
        return self.window

    def wait_for_window(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            check(self.game.poll() is None, "the game ended before mapping its window")
            found = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % TITLE,
                                 check_status=False)
            ids = found.split()
            if ids:
                return int(ids[0])
            time.sleep(0.05)
        raise Failure("no window titled %r appeared" % TITLE)

    def xdotool(self, *args, check_status=True):
        return xdotool(self.env, *args, check_status=check_status)

    def geometry(self):
        """The window's client area: x, y, width, height on the screen."""
        found = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.env,
                               capture_output=True, text=True)
        if found.returncode != 0:
            raise Failure("the game's window is gone (%s): %s" % (
                "the game runs" if self.running() else
                "the game ended with status %d" % self.game.poll(), found.stderr.strip()))
        info = found.stdout
        value = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"),
                value("Width"), value("Height"))

    def click(self, x, y):
        """A real left click at a point of the client area."""
        left, top, _, _ = self.geometry()
        here = self.x.screen().root.query_pointer()
        # A synchronous move to where the pointer is waits for it to move until xdotool gives
        # up.
        if (here.root_x, here.root_y) != (left + x, top + y):
            self.xdotool("mousemove", "--sync", str(left + x), str(top + y))
        self.xdotool("click", "1")

    def grab(self):
        left, top, width, height = self.geometry()
        return ImageGrab.grab(xdisplay=self.display_name).crop(
            (left, top, left + width, top + height)).convert("RGB")

    def close_window(self):
        """Asks the window to close, as a window manager's close button does."""
        window = self.x.create_resource_object("window", self.window)
        protocols = self.x.intern_atom("WM_PROTOCOLS")
        delete = self.x.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        self.x.flush()

    def wait_exit(self, timeout=10):
        try:
            return self.game.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the game did not end within %d s" % timeout)

    def running(self):
        return self.game.poll() is None

    def __exit__(self, *exc):
        if self.game and self.game.poll() is None:
            self.game.kill()
            self.game.wait()
        try:
            self.x.close()
        except Exception:
            pass
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
            self.runtime_dir.cleanup()
        return False


def main(test):
    """Runs test with the command line's arguments and reports as a CTest test: exit 0 on
    success."""
    try:
        test(*sys.argv[1:])
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")
