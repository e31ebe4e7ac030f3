"""The real binary natively on Wayland, with no X server: under weston's headless backend it
maps its window, and a screenshot of the compositor shows the design in the window's client
area, the seven cup outlines where the design puts them and the red score "0"."""

import math
import os
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image, ImageChops

import driver

COLUMNS = 7
# A background no pixel of the window has, so the window stands out from the desktop.
BACKGROUND = (0x20, 0x40, 0xA0)
WESTON_CONFIG = """[core]
idle-time=0
[shell]
background-image=none.png
background-color=0xff%02x%02x%02x
panel-position=none
""" % BACKGROUND


SCORE = driver.rect("Label1")


def cup(column):
    return driver.rect("Shape1", column)


def dark(pixel):  # the cups' outlines, in the window-text colour
    return max(pixel) <= 96


def red(pixel):  # the score, &H000000FF
    r, g, b = pixel
    return r >= 200 and g <= 70 and b <= 70


def stop(process, timeout=10):
    """Ends a process and whatever it started: weston runs its shell and keyboard clients."""
    if process is None or process.poll() is not None:
        return
    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            return
        try:
            process.wait(timeout)
            return
        except subprocess.TimeoutExpired:
            pass


def tail(path, lines=20):
    try:
        with open(path, errors="replace") as log:
            return "".join(log.readlines()[-lines:])
    except OSError:
        return ""


class Weston:
    """A headless weston with its own runtime directory and socket, and the game in it."""

    def __init__(self, binary):
        self.binary = binary
        self.weston = None
        self.game = None

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="kuzmerka-wayland-")
        driver.check(os.stat(self.runtime).st_mode & 0o777 == 0o700,
                     "the runtime directory is not private (mode 0700)")
        self.socket = "kuzmerka-%d" % os.getpid()
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as ini:
            ini.write(WESTON_CONFIG)
        # No X server anywhere: the game must find Wayland or nothing.
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                   "QT_QPA_PLATFORM", "XAUTHORITY")}
        self.env["XDG_RUNTIME_DIR"] = self.runtime
        self.weston_log = os.path.join(self.runtime, "weston.log")
        with open(self.weston_log, "w") as log:
            self.weston = subprocess.Popen(
                ["weston", "--config=" + config, "--backend=headless-backend.so",
                 "--use-pixman", "--debug", "--socket=" + self.socket],
                env=self.env, stdout=log, stderr=subprocess.STDOUT, cwd=self.runtime,
                start_new_session=True)
        self.env["WAYLAND_DISPLAY"] = self.socket
        self.wait_for_socket()
        return self

    def wait_for_socket(self, timeout=20):
        path = os.path.join(self.runtime, self.socket)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            driver.check(self.weston.poll() is None, "weston ended with status %s:\n%s"
                         % (self.weston.returncode, tail(self.weston_log)))
            if os.path.exists(path):
                return
            time.sleep(0.05)
        raise driver.Failure("weston's socket %s did not appear within %d s:\n%s"
                             % (self.socket, timeout, tail(self.weston_log)))

    def start(self):
        self.game_log = os.path.join(self.runtime, "game.log")
        game_env = dict(self.env, QT_QPA_PLATFORM="wayland")
        with open(self.game_log, "w") as log:
            self.game = subprocess.Popen([self.binary], env=game_env, stdout=log,
                                         stderr=subprocess.STDOUT, start_new_session=True)

    def check_game_running(self):
        if self.game.poll() is not None:
            raise driver.Failure("the game ended with status %d before showing the design:\n%s"
                                 % (self.game.returncode, tail(self.game_log)))

    def screenshot(self):
        """The whole output as weston draws it, or None if it could not be taken."""
        shots = tempfile.mkdtemp(dir=self.runtime, prefix="shot-")
        try:
            result = subprocess.run(["weston-screenshooter"], env=self.env, cwd=shots,
                                    capture_output=True, text=True, timeout=30)
            self.screenshooter_error = result.stderr.strip()
            names = [name for name in os.listdir(shots) if name.endswith(".png")]
            if result.returncode != 0 or len(names) != 1:
                return None
            with Image.open(os.path.join(shots, names[0])) as image:
                return image.convert("RGB")
        finally:
            shutil.rmtree(shots, ignore_errors=True)

    def __exit__(self, *exc):
        stop(self.game)
        stop(self.weston)
        shutil.rmtree(self.runtime, ignore_errors=True)
        return False


def frame(image):
    """The bounding box of everything that is not the desktop: the window with its decoration."""
    difference = ImageChops.difference(image, Image.new("RGB", image.size, BACKGROUND))
    return difference.convert("L").point(lambda value: 255 if value > 24 else 0).getbbox()


def client_area(image):
    """The window's client area: Qt draws the decoration on Wayland, a title bar above and an
    equal border on the other three sides, so the area is found from the frame's edges."""
    box = frame(image)
    if box is None:
        return None, "the screenshot shows no window, only the desktop"
    left, top, right, bottom = box
    width, height = right - left, bottom - top
    side = width - driver.CLIENT_SIZE[0]
    if side < 0 or side % 2 or side > 40:
        return None, "the window is %d px wide, which fits no %d px client area with equal " \
            "side borders" % (width, driver.CLIENT_SIZE[0])
    border = side // 2
    title = height - driver.CLIENT_SIZE[1] - border
    if title <= 0 or title > 80:
        return None, "the window is %d px high: no room for a title bar above a %d px client " \
            "area" % (height, driver.CLIENT_SIZE[1])
    return (left + border, top + title), None


def check_cup(image, origin, column):
    """The outline of a cup: a dark ring of 33 px across centred in the cup's rectangle,
    hollow, and nothing dark around it."""
    x, y, width, height = cup(column)
    centre_x, centre_y = origin[0] + x + width / 2, origin[1] + y + height / 2
    ring = ring_dark = inside_dark = outside_dark = 0
    for py in range(origin[1] + y - 4, origin[1] + y + height + 4):
        for px in range(origin[0] + x - 4, origin[0] + x + width + 4):
            distance = math.hypot(px + 0.5 - centre_x, py + 0.5 - centre_y)
            is_dark = dark(image.getpixel((px, py)))
            # The pen covers 12.5 to 16.5 px from the centre; its antialiased edges are left out.
            if 12.75 <= distance <= 16.25:
                ring += 1
                ring_dark += is_dark
            elif distance <= 11.5:
                inside_dark += is_dark
            elif distance >= 17.5:
                outside_dark += is_dark
    if ring_dark < 0.98 * ring:
        return "cup %d: only %d of the %d pixels of its outline are dark" % (
            column + 1, ring_dark, ring)
    if inside_dark:
        return "cup %d: %d dark pixels inside the outline" % (column + 1, inside_dark)
    if outside_dark:
        return "cup %d: %d dark pixels around the outline" % (column + 1, outside_dark)
    return None


def check_score(image, origin):
    left, top = origin
    x, y, width, height = SCORE
    inside = [(px, py) for py in range(top + y, top + y + height)
              for px in range(left + x, left + x + width) if red(image.getpixel((px, py)))]
    if len(inside) < 20:
        return "the score's rectangle has %d red pixels: no red \"0\"" % len(inside)
    middle = sum(px for px, _ in inside) / len(inside) - left
    if abs(middle - (x + width / 2)) > 4:
        return "the red score is not centred in its rectangle (at x = %.1f)" % middle
    client = image.crop((left, top, left + driver.CLIENT_SIZE[0], top + driver.CLIENT_SIZE[1]))
    total = sum(1 for pixel in client.getdata() if red(pixel))
    if total != len(inside):
        return "%d red pixels lie outside the score's rectangle" % (total - len(inside))
    return None


def problem(image):
    """What the screenshot lacks of the design, or None when it shows it."""
    origin, reason = client_area(image)
    if reason:
        return reason
    for column in range(COLUMNS):
        reason = check_cup(image, origin, column)
        if reason:
            return reason
    return check_score(image, origin)


def check_native_wayland(game):
    """The game talks Wayland through Qt's plugin, and xcb is not loaded at all."""
    with open("/proc/%d/maps" % game.pid) as maps:
        mapped = maps.read()
    driver.check("libqwayland" in mapped, "Qt's wayland platform plugin is not loaded")
    driver.check("libqxcb" not in mapped, "Qt's xcb platform plugin is loaded")
    with open("/proc/%d/environ" % game.pid, "rb") as environ:
        names = {entry.split(b"=", 1)[0] for entry in environ.read().split(b"\0") if entry}
    driver.check(b"DISPLAY" not in names, "the game was given an X display")


def test(binary, timeout=30):
    driver.check(shutil.which("weston") and shutil.which("weston-screenshooter"),
                 "weston or weston-screenshooter is not installed")
    with Weston(binary) as session:
        session.start()
        deadline = time.monotonic() + timeout
        reason = "weston-screenshooter took no screenshot"
        image = None
        while time.monotonic() < deadline:
            session.check_game_running()
            shot = session.screenshot()
            if shot is None:
                reason = "weston-screenshooter took no screenshot: %s" % (
                    session.screenshooter_error or "no file")
            else:
                image = shot
                reason = problem(image)
                if reason is None:
                    break
            time.sleep(0.1)
        if reason is not None:
            if image is not None:
                image.save("wayland-last.png")
                reason += " (the last screenshot is wayland-last.png in %s)" % os.getcwd()
            raise driver.Failure(reason + ":\n" + tail(session.game_log))
        session.check_game_running()
        check_native_wayland(session.game)
        session.check_game_running()


if __name__ == "__main__":
    driver.main(test)
