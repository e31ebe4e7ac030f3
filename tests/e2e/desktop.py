"""A real window manager on a driver.Session's Xvfb: openbox with a configuration of its own,
and xprop's reading of a window's properties."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

import driver

# Openbox fills in its defaults for everything an empty configuration leaves out.
EMPTY_CONFIG = '<?xml version="1.0"?>\n<openbox_config xmlns="http://openbox.org/3.4/rc"/>\n'


class Openbox:
    """Openbox managing the session's screen; use as a context manager inside the session."""

    def __init__(self, session):
        self.session = session
        self.process = None

    def __enter__(self):
        driver.check(shutil.which("openbox"), "openbox is not installed")
        self.home = tempfile.mkdtemp(prefix="kuzmerka-openbox-")
        config = os.path.join(self.home, "rc.xml")
        with open(config, "w") as rc:
            rc.write(EMPTY_CONFIG)
        # Its own home and configuration folders, so that no rc.xml, menu or autostart of this
        # machine's user or system takes part.
        env = dict(self.session.env, HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CONFIG_DIRS=os.path.join(self.home, "config-dirs"),
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"))
        self.log = os.path.join(self.home, "openbox.log")
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                ["openbox", "--sm-disable", "--config-file", config], env=env,
                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            self.wait_until_managing()
        except BaseException:
            self.__exit__()
            raise
        return self

    def log_tail(self):
        with open(self.log, errors="replace") as log:
            return "".join(log.readlines()[-20:])

    def wait_until_managing(self, timeout=20):
        """Until openbox has taken the screen: the root window names its check window, and that
        window names itself and Openbox, as EWMH has a window manager announce itself."""
        x = self.session.x
        check_atom = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
        name_atom = x.intern_atom("_NET_WM_NAME")
        utf8 = x.intern_atom("UTF8_STRING")
        root = x.screen().root
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            driver.check(self.process.poll() is None, "openbox ended with status %s:\n%s"
                         % (self.process.returncode, self.log_tail()))
            found = root.get_full_property(check_atom, 0)
            if found and found.value:
                child = x.create_resource_object("window", found.value[0])
                own = child.get_full_property(check_atom, 0)
                name = child.get_full_property(name_atom, utf8)
                if own and list(own.value) == [found.value[0]] and name \
                        and name.value in (b"Openbox", "Openbox"):
                    return
            time.sleep(0.05)
        raise driver.Failure("openbox did not take the screen within %d s:\n%s"
                             % (timeout, self.log_tail()))

    def __exit__(self, *exc):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
        return False


def xprop(session, window, *names):
    """xprop's text for the named properties of a window."""
    result = subprocess.run(["xprop", "-id", str(window), *names], env=session.env,
                            capture_output=True, text=True, timeout=30)
    driver.check(result.returncode == 0, "xprop -id %s failed: %s" % (window, result.stderr))
    return result.stdout


def size_hints(session, window):
    """WM_NORMAL_HINTS as xprop prints them: {"minimum": (w, h), "maximum": (w, h), ...}."""
    text = xprop(session, window, "WM_NORMAL_HINTS")
    return {kind: (int(width), int(height)) for kind, width, height in
            re.findall(r"specified (\w+) size: (\d+) by (\d+)", text)}


def wm_class(session, window):
    """WM_CLASS as xprop prints it, `WM_CLASS(STRING) = "instance", "class"`."""
    text = xprop(session, window, "WM_CLASS")
    found = re.search(r'WM_CLASS\(STRING\) = "([^"]*)", "([^"]*)"', text)
    driver.check(found, "window %s has no WM_CLASS of two strings: %r" % (window, text))
    return found.group(1), found.group(2)


def transient_for(session, window):
    """WM_TRANSIENT_FOR's window id, or None."""
    text = xprop(session, window, "WM_TRANSIENT_FOR")
    found = re.search(r"WM_TRANSIENT_FOR\(WINDOW\): window id # (0x[0-9a-f]+)", text)
    return int(found.group(1), 16) if found else None


def atoms(session, window, name):
    """The atoms of an ATOM list property, `NAME(ATOM) = A, B`, as a set of names."""
    text = xprop(session, window, name)
    found = re.search(re.escape(name) + r"\(ATOM\) = (.*)", text)
    return {atom.strip() for atom in found.group(1).split(",") if atom.strip()} if found \
        else set()
