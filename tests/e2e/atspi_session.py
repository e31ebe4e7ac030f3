"""The game as assistive technology meets it: a private session bus and AT-SPI bus with
accessibility switched on as a desktop does, an Xvfb display, the real binary, and an AT-SPI
client in this process that walks the game's tree, runs its actions and collects its events."""

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

import desktop
import driver

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
POLL = 0.02  # seconds between looks at the bus while waiting
WAIT = 20  # seconds for the game to answer a step; ample on a loaded two-core machine
MAX_TABS = 20  # more than the window's controls: a walk that never arrives must end
# Roles are compared as enums: their names change between releases (AT-SPI 2.52 and later
# call a push button "button", 2.46 "push button"), their values do not.
Role = Atspi.Role


def role_name(role):
    """A role as this release of AT-SPI names it, for messages only."""
    return role.value_nick.replace("-", " ") if role is not None else "?"


def wait_until(condition, what, timeout=WAIT):
    """condition()'s first true value, pumping the client's events meanwhile; fails naming
    what did not happen."""
    deadline = time.monotonic() + timeout
    while True:
        pump()
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise driver.Failure("within %g s, %s did not happen" % (timeout, what))
        time.sleep(POLL)


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def read_line(stream, what, timeout=10):
    """One line a child prints at start-up, without hanging when it never does."""
    ready, _, _ = select.select([stream], [], [], timeout)
    if not ready:
        raise driver.Failure("%s printed nothing within %g s" % (what, timeout))
    line = stream.readline().strip()
    if not line:
        raise driver.Failure("%s ended without printing its address" % what)
    return line


def start_group(command, env, **kwargs):
    # A process group of its own: the buses start children (the registry, activated
    # services) that must go with them.
    return subprocess.Popen(command, env=env, start_new_session=True, **kwargs)


def end_group(process, timeout=5):
    if process is None or process.poll() is not None:
        if process is not None:
            kill_group(process.pid, signal.SIGKILL)
        return
    kill_group(process.pid, signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        pass
    kill_group(process.pid, signal.SIGKILL)
    process.wait()


def kill_group(pgid, sig):
    try:
        os.killpg(pgid, sig)
    except ProcessLookupError:
        pass


class Desktop:
    """The session around the game: buses, accessibility on, the display, a clean home.

    Use as a context manager; every process it starts ends with it, on every path."""

    def __init__(self, binary, window_manager=False):
        self.binary = binary
        self.window_manager = window_manager
        self.processes = []
        self.home = None
        self.session = None
        self.openbox = None

    def __enter__(self):
        try:
            self._set_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _set_up(self):
        self.home = tempfile.mkdtemp(prefix="kuzmerka-a11y-home-")
        config = os.path.join(self.home, ".config")
        os.mkdir(config)
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        base = {key: value for key, value in os.environ.items()
                if not key.startswith(("QT_", "DBUS_", "AT_SPI", "XDG_", "GTK_", "WAYLAND_"))
                and key not in ("DISPLAY", "NO_AT_BRIDGE")}
        base.update(HOME=self.home, XDG_CONFIG_HOME=config,
                    XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                    XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                    XDG_RUNTIME_DIR=runtime)

        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                          "--print-address=1"], base, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
        self.bus_address = read_line(bus.stdout, "the session bus")
        base["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address

        # The launcher gets no DISPLAY: with one it would also publish the bus on the root
        # window, where Qt finds it and turns accessibility on by itself. Without it the game
        # can only learn of the bus as a desktop's applications do, through IsEnabled.
        self.spawn([BUS_LAUNCHER, "--launch-immediately"], base,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.dbus = Gio.DBusConnection.new_for_address_sync(
            self.bus_address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        wait_until(lambda: self.name_owned("org.a11y.Bus"),
                   "the AT-SPI bus launcher taking the name org.a11y.Bus")
        self.dbus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                            "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                                          GLib.Variant("b", True))),
                            None, Gio.DBusCallFlags.NONE, 5000, None)
        enabled = self.dbus.call_sync(
            "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", ("org.a11y.Status", "IsEnabled")), None,
            Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
        driver.check(enabled, "org.a11y.Status IsEnabled stayed false after setting it")

        # This process is the client: libatspi finds the AT-SPI bus through the session bus
        # it reads from the environment, once, on its first call.
        for key in [key for key in os.environ if key.startswith(("AT_SPI", "DBUS_"))]:
            del os.environ[key]
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        os.environ.pop("DISPLAY", None)

        self.session = driver.Session(self.binary).__enter__()
        self.env = dict(base, DISPLAY=self.session.display_name)
        self.session.env = self.env
        if self.window_manager:
            self.start_window_manager()
        self.events = Events()

    def start_window_manager(self):
        self.openbox = desktop.Openbox(self.session).__enter__()

    def a11y_bus_address(self):
        return self.dbus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                   "GetAddress", None, GLib.VariantType("(s)"),
                                   Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]

    def spawn(self, command, env, **kwargs):
        process = start_group(command, env, **kwargs)
        self.processes.append(process)
        return process

    def name_owned(self, name):
        reply = self.dbus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "NameHasOwner",
                                    GLib.Variant("(s)", (name,)), None,
                                    Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def start_game(self):
        """Starts the game, waits for its window and for its application on the AT-SPI bus."""
        self.session.start()
        self.pid = self.session.game.pid
        wait_until(self.application,
                   "the game (pid %d) joining the AT-SPI bus with its window" % self.pid,
                   timeout=40)

    def application(self):
        """The game's application on the bus, found by process id, with its window in it."""
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = safe(lambda: desktop.get_child_at_index(index))
            if app is None or safe(app.get_process_id) != self.pid:
                continue
            if safe(app.get_child_count):
                return app
        return None

    def app(self):
        driver.check(self.session.running(), "the game ended unexpectedly")
        app = self.application()
        driver.check(app is not None, "the game's application left the AT-SPI bus")
        return app

    def tree(self):
        """A fresh walk of the game's tree: a list of Node, depth first."""
        nodes = []
        walk(self.app(), 0, nodes)
        return nodes

    def find(self, what, timeout=WAIT, **match):
        """The one node of a fresh walk matching role, name, …, waiting until there is one."""
        def found():
            hits = [node for node in self.tree() if node.matches(**match)]
            driver.check(len(hits) <= 1, "%d objects match %s: %s" % (
                len(hits), match, [str(node) for node in hits]))
            return hits[0] if hits else None
        return wait_until(found, what, timeout)

    def focused(self):
        hits = [node for node in self.tree() if node.focused]
        return hits[0] if len(hits) == 1 else None

    def wait_usable(self, role, name, usable=True, timeout=WAIT):
        return self.find("%s %r becoming %s" % (role_name(role), name,
                                                "enabled" if usable else "disabled"),
                         timeout=timeout, role=role, name=name, enabled=usable,
                         sensitive=usable)

    def key(self, name):
        self.session.xdotool("key", name)

    def tab_to(self, test, what, after_key=lambda pressed: None):
        """Tabs until the AT-SPI focus is on a control for which test holds; that control.

        after_key(when the Tab was pressed) runs once the focus has moved on each Tab."""
        for _ in range(MAX_TABS):
            current = wait_until(self.focused, "some control having the focus")
            if test(current):
                return current
            mark = self.events.mark()
            pressed = time.monotonic()
            self.key("Tab")
            self.events.wait(mark, lambda event: event.type == "object:state-changed:focused"
                             and event.detail1 == 1,
                             "the focus moving on from %s on Tab" % current)
            after_key(pressed)
        raise driver.Failure("%d Tabs never brought the focus to %s" % (MAX_TABS, what))

    def __exit__(self, *exc):
        if self.openbox is not None:
            self.openbox.__exit__(*exc)
        if self.session is not None:
            self.session.__exit__(*exc)
        for process in reversed(self.processes):
            end_group(process)
        for process in self.processes:
            if process.stdout:
                process.stdout.close()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
        return False


def safe(call, default=None):
    """An AT-SPI call on an object that may have gone away since it was found."""
    try:
        return call()
    except GLib.Error:
        return default


class Node:
    """What a client learns of one accessible object, read at once."""

    def __init__(self, accessible, depth):
        self.accessible = accessible
        self.depth = depth
        self.role = safe(accessible.get_role)
        self.name = safe(accessible.get_name, "")
        self.description = safe(accessible.get_description, "")
        states = safe(accessible.get_state_set)
        has = (lambda state: states.contains(state)) if states else (lambda state: False)
        self.enabled = has(Atspi.StateType.ENABLED)
        self.sensitive = has(Atspi.StateType.SENSITIVE)
        self.showing = has(Atspi.StateType.SHOWING)
        self.focused = has(Atspi.StateType.FOCUSED)
        self.checked = has(Atspi.StateType.CHECKED)

    def matches(self, **match):
        return all(getattr(self, key) == value for key, value in match.items())

    def offers(self, interface):
        return interface in (safe(self.accessible.get_interfaces) or [])

    def actions(self):
        if not self.offers("Action"):
            return []
        action = Atspi.Action
        return [safe(lambda: action.get_action_name(self.accessible, i), "")
                for i in range(safe(lambda: action.get_n_actions(self.accessible), 0))]

    def text(self):
        text = Atspi.Text
        driver.check(self.offers("Text"), "%s offers no text" % self)
        return text.get_text(self.accessible, 0, text.get_character_count(self.accessible))

    def do(self, action):
        names = self.actions()
        driver.check(action in names, "%s offers no %r action (it offers %s)" % (
            self, action, names))
        done = safe(lambda: Atspi.Action.do_action(self.accessible, names.index(action)))
        driver.check(done, "the %r action of %s failed" % (action, self))

    def __str__(self):
        return "%s %r" % (role_name(self.role), self.name)


def walk(accessible, depth, nodes):
    nodes.append(Node(accessible, depth))
    for index in range(safe(accessible.get_child_count, 0)):
        child = safe(lambda: accessible.get_child_at_index(index))
        if child is not None:
            walk(child, depth + 1, nodes)


def render(nodes):
    """The tree as a client sees it, one object a line."""
    lines = []
    for node in nodes:
        flags = [flag for flag, on in (("disabled", not node.enabled), ("focused", node.focused),
                                        ("checked", node.checked)) if on]
        lines.append("%s%s %r%s" % ("  " * node.depth, role_name(node.role), node.name,
                                    " [%s]" % ", ".join(flags) if flags else ""))
    return "\n".join(lines)


class Event:
    def __init__(self, event):
        self.type = event.type
        self.detail1 = event.detail1
        self.any_data = event.any_data
        source = event.source
        self.role = safe(source.get_role) if source else None
        self.name = safe(source.get_name, "") if source else ""
        self.description = safe(source.get_description, "") if source else ""
        self.at = time.monotonic()

    def __str__(self):
        return "%s(%d) on %s %r" % (self.type, self.detail1, role_name(self.role), self.name)


class Events:
    """Every event of the kinds asked for, in order, read as it arrives."""

    KINDS = ("object:state-changed:showing", "object:state-changed:focused",
             "object:property-change:accessible-name", "object:state-changed:checked",
             "object:state-changed:enabled",
             "window:activate")

    def __init__(self):
        self.seen = []
        self.listener = Atspi.EventListener.new(lambda event: self.seen.append(Event(event)))
        for kind in self.KINDS:
            driver.check(self.listener.register(kind), "could not listen to %s" % kind)

    def mark(self):
        pump()
        return len(self.seen)

    def since(self, mark):
        pump()
        return self.seen[mark:]

    def wait(self, mark, test, what, timeout=WAIT):
        """The first event after mark for which test holds."""
        def found():
            for event in self.since(mark):
                if test(event):
                    return event
            return None
        try:
            return wait_until(found, what, timeout)
        except driver.Failure as failure:
            raise driver.Failure("%s; events meanwhile: %s" % (
                failure, [str(event) for event in self.since(mark)] or "none"))
