"""The Orca screen reader with the real binary under openbox: a keyboard turn, then the scripted
session of announcements.py, played while Orca runs, and what Orca says, read from its debug log
and from what its speech server was given: each result with its new score and each cheat that
changed the display is spoken once, with no move by the player, in order, and nothing else the
game announces is.

Speech is on, as a player has it: Orca 45 and later present a notification only while speech
is enabled. The speech server is the test's own: started by the test in the session's own
XDG_RUNTIME_DIR, where Orca's speech client finds it, and ended with the test on every path.
With no sound device it is silent; Orca logs every utterance all the same."""

import contextlib
import os
import re
import signal
import socket
import subprocess
import threading
import time

import announcements
import atspi_session
import driver
from atspi_session import Desktop, Gio, GLib, Role
from driver import form1
from test_atspi import EVALUATE, OPTIONS, START, STOP, score_of_label

RESULTS = (form1.result_text(True), form1.result_text(False))
# Every phrase the game announces; each must be said as often as the announcements due hold it.
ANNOUNCED = RESULTS + (form1.said_help(),) + tuple(
    text for key, text in form1.SPOKEN["cheat"].items() if key != "joiner")
# Orca answers each event with a burst of calls to the game, then speaks. A burst's calls come
# milliseconds apart even on a busy machine; this much silence after one means Orca has done
# with the event. It is the one settle time here, spent once per step.
QUIET = 1.0
ORCA_STARTS = 60  # seconds; Orca's start, imports and all, is slow on a loaded machine
ORCA_REACTS = 30  # seconds for Orca to finish answering one step
# "SPEECH OUTPUT: 'Start push button.' {'established': False}", the voice's settings optional;
# with a speech server they hold a nested dictionary: "{..., 'family': {'name': None, ...}}".
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'\s?(?:\{.*\})?$")


@contextlib.contextmanager
def only_orca_of_this_user(patience=120):
    """Orca quits when another process named orca runs for the same user: runs of this test
    (and of the web's, web_orca) take turns, and any other Orca is a clear failure, not a
    silent one."""
    # An abstract socket's name is free again the moment its holder ends, however it ends,
    # and leaves no file behind.
    lock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    name = "\0kuzmerka-orca-%d" % os.getuid()
    deadline = time.monotonic() + patience
    waiting = False
    while True:
        try:
            lock.bind(name)
            break
        except OSError:
            if time.monotonic() > deadline:
                lock.close()
                raise driver.Failure("another run of this test kept its Orca for %g s"
                                     % patience)
            if not waiting:
                print("Waiting for another run of this test to end its Orca", flush=True)
                waiting = True
            time.sleep(0.2)
    try:
        # An Orca this lock does not cover (a run from another copy of the tree, say) is
        # waited out too; one that stays is named.
        others = orcas()
        if others:
            print("Waiting for this user's Orca (pids %s) to end" % " ".join(others), flush=True)
        while others and time.monotonic() < deadline:
            time.sleep(0.2)
            others = orcas()
        driver.check(not others, "Orca already runs for this user (pids %s); it would make "
                     "the test's Orca quit at start" % " ".join(others))
        yield
    finally:
        lock.close()


class SpeechServer:
    """The session's own speech-dispatcher, started before Orca in the session's runtime
    directory, where Orca's speech client looks for it. It runs in the foreground as a child of
    the test, never as a shared daemon, and ends with the test.

    A machine with no sound device would make every output module fail, and the server would
    abort at start: it plays into ALSA's null device instead, through a module that also writes
    down each message it is given to speak, which is what the player hears."""

    CONFIG = """LogLevel 3
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "heard" "sd_generic" "heard.conf"
DefaultModule "heard"
"""
    # Text reaches the module in UTF-8 and stays so for every language Orca may speak in (Orca
    # 48 sets none, and the server takes "c" from LANG=C.UTF-8); a language the module does not
    # list would be recoded into Latin-1, losing the Czech letters.
    LANGUAGES = ("c", "C", "en", "en-us", "en-US", "en_US", "en-gb", "en-GB", "cs", "cs-CZ")
    MODULE = """GenericExecuteSynth "echo \\'$DATA\\' >> %s"
""" + "".join('AddVoice "%s" "MALE1" "%s"\nGenericLanguage "%s" "%s" "utf-8"\n'
              % (code, code, code, code) for code in LANGUAGES)

    def __init__(self, desk):
        self.desk = desk
        runtime = desk.env["XDG_RUNTIME_DIR"]
        self.socket = os.path.join(runtime, "speech-dispatcher", "speechd.sock")
        self.pid_dir = os.path.join(runtime, "speech-dispatcher", "pid")
        self.log_dir = os.path.join(desk.home, "speechd-log")
        self.heard_path = os.path.join(desk.home, "speechd-heard.txt")
        config = os.path.join(desk.home, "speechd-config")
        os.makedirs(os.path.join(config, "modules"))
        os.mkdir(self.log_dir)
        with open(os.path.join(config, "speechd.conf"), "w") as conf:
            conf.write(self.CONFIG)
        with open(os.path.join(config, "modules", "heard.conf"), "w") as conf:
            conf.write(self.MODULE % self.heard_path)
        self.process = desk.spawn(
            ["speech-dispatcher", "--run-single", "--communication-method", "unix_socket",
             "--socket-path", self.socket, "--timeout", "0", "--log-dir", self.log_dir,
             "--config-dir", config],
            desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        atspi_session.wait_until(self.listening, "the speech server (pid %d) listening on %s"
                                 % (self.process.pid, self.socket), timeout=ORCA_STARTS)

    def heard(self):
        """Every message the server was given to speak, in order."""
        with contextlib.suppress(FileNotFoundError), open(self.heard_path, encoding="utf-8",
                                                          errors="replace") as heard:
            return [line.rstrip("\n") for line in heard]
        return []

    def listening(self):
        if self.process.poll() is not None:
            raise driver.Failure("the speech server ended at start with status %s\n%s"
                                 % (self.process.returncode, self.log()))
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(self.socket)
            return True
        except OSError:
            return False
        finally:
            probe.close()

    def log(self):
        lines = ["The speech server's log:"]
        with contextlib.suppress(OSError):
            for name in sorted(os.listdir(self.log_dir)):
                with open(os.path.join(self.log_dir, name), encoding="utf-8",
                          errors="replace") as log:
                    lines += ["  %s: %s" % (name, line.rstrip()) for line in log][-20:]
        return "\n".join(lines)

    def others(self):
        """Live speech servers in the session's runtime directory other than this one: one
        that Orca spawned itself would mean it did not speak through the test's."""
        found = []
        with contextlib.suppress(OSError):
            for name in os.listdir(self.pid_dir):
                with contextlib.suppress(OSError, ValueError, IndexError), \
                        open(os.path.join(self.pid_dir, name)) as pid_file:
                    pid = int(pid_file.read().split()[0])
                    if pid != self.process.pid and is_speech_dispatcher(pid):
                        found.append(pid)
        return found

    def end(self):
        """Ends the speech server, and any other one found in the session; fails if Orca
        started one of its own or one outlives SIGTERM."""
        others = self.others()
        for pid in others:
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
        atspi_session.end_group(self.process)
        driver.check(not others, "Orca spoke through a speech server of its own (pids %s), "
                     "not the session's" % " ".join(map(str, others)))
        driver.check(not is_speech_dispatcher(self.process.pid),
                     "the speech server (pid %d) outlived the test" % self.process.pid)


def is_speech_dispatcher(pid):
    """Whether pid is a live speech-dispatcher (a pid file can outlive its process, and its
    number can be taken again)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)
        with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
            command = cmdline.read().split(b"\0")[0]
    except OSError:
        return False
    # A zombie has ended; its parent only has not reaped it yet.
    return os.path.basename(command) == b"speech-dispatcher" and fields[1].split()[0] != "Z"


def orcas():
    found = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"],
                           capture_output=True, text=True)
    return found.stdout.split()


class Orca:
    """Orca on the session's buses, and a monitor of what it sends on the AT-SPI bus."""

    def __init__(self, desk):
        self.desk = desk
        self.prefs = os.path.join(desk.home, "orca-prefs")
        os.mkdir(self.prefs)
        self.log_path = os.path.join(desk.home, "orca-debug.out")
        # Braille off: there is no display; speech on, through the session's speech server.
        self.process = desk.spawn(
            ["orca", "-d", "braille", "-u", self.prefs, "--debug-file", self.log_path],
            desk.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.bus = Gio.DBusConnection.new_for_address_sync(
            desk.a11y_bus_address(),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        self.heard = []  # when each message from Orca went by
        self.lock = threading.Lock()
        self.names = atspi_session.wait_until(
            self.connections, "Orca (pid %d) connecting to the AT-SPI bus"
            % self.process.pid, timeout=ORCA_STARTS)
        atspi_session.wait_until(self.listening,
                                 "Orca registering for focus and window events",
                                 timeout=ORCA_STARTS)
        self.monitor()

    def call(self, method, args, path="/org/freedesktop/DBus", interface="org.freedesktop.DBus",
             destination="org.freedesktop.DBus", bus=None):
        return (bus or self.bus).call_sync(destination, path, interface, method, args, None,
                                           Gio.DBusCallFlags.NONE, 5000, None).unpack()

    def check_running(self):
        if self.process.poll() is not None:
            others = [pid for pid in orcas() if pid != str(self.process.pid)]
            raise driver.Failure("Orca ended at start with status %s%s" % (
                self.process.returncode, ", as another Orca of this user (pids %s) runs"
                % " ".join(others) if others else ""))

    def connections(self):
        self.check_running()
        names = []
        for name in self.call("ListNames", None)[0]:
            if not name.startswith(":"):
                continue
            try:
                pid = self.call("GetConnectionUnixProcessID", GLib.Variant("(s)", (name,)))[0]
            except GLib.Error:
                continue
            if pid == self.process.pid:
                names.append(name)
        return names

    def listening(self):
        self.check_running()
        registered = self.call("GetRegisteredEvents", None, path="/org/a11y/atspi/registry",
                               interface="org.a11y.atspi.Registry",
                               destination="org.a11y.atspi.Registry")[0]
        # The registry keeps them as "Object:StateChanged:Focused", "Window:Activate:".
        kinds = {kind.lower() for name, kind in registered if name in self.names}
        return {"object:statechanged:focused", "window:activate:"} <= kinds

    def monitor(self):
        """Hears every message Orca sends on the AT-SPI bus, on a connection of its own."""
        self.monitor_bus = Gio.DBusConnection.new_for_address_sync(
            self.desk.a11y_bus_address(),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

        def heard(connection, message, incoming):
            if incoming and message.get_sender() in self.names:
                with self.lock:
                    self.heard.append(time.monotonic())
                return None  # a monitor must never answer what it overhears
            return message

        self.monitor_bus.add_filter(heard)
        self.call("BecomeMonitor", GLib.Variant("(asu)", (
            ["sender='%s'" % name for name in self.names], 0)),
            interface="org.freedesktop.DBus.Monitoring", bus=self.monitor_bus)

    def settle(self, since, what, quiet=True):
        """Waits until Orca has reacted to what happened at since and has gone quiet.

        While the ball hops Orca never goes quiet (each hop is an event it looks at), so
        then only its reaction is waited for."""
        def settled():
            driver.check(self.process.poll() is None,
                         "Orca ended with status %s while %s" % (self.process.returncode, what))
            with self.lock:
                after = [moment for moment in self.heard if moment >= since]
            return after and (not quiet or time.monotonic() - after[-1] >= QUIET)
        atspi_session.wait_until(settled, "Orca answering %s%s" % (
            what, " and going quiet for %g s" % QUIET if quiet else ""), timeout=ORCA_REACTS)

    def quiet(self, since, what, hopping):
        """Waits until Orca has said nothing on the bus for QUIET s since since; while the
        ball hops it never goes quiet, and then there is nothing to wait for."""
        def settled():
            driver.check(self.process.poll() is None,
                         "Orca ended with status %s while %s" % (self.process.returncode, what))
            with self.lock:
                last = max([since] + self.heard)
            return time.monotonic() - last >= QUIET
        if not hopping:
            atspi_session.wait_until(settled, "Orca going quiet for %g s after %s"
                                     % (QUIET, what), timeout=ORCA_REACTS)

    def end(self):
        """Ends Orca as a session does, and what it said, in order."""
        driver.check(self.process.poll() is None,
                     "Orca ended early with status %s" % self.process.returncode)
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(ORCA_REACTS)
        except subprocess.TimeoutExpired:
            raise driver.Failure("Orca did not end within %d s of SIGTERM%s"
                                 % (ORCA_REACTS, self.where_stuck())) from None
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return [match.group(1) for match in (SPEECH.search(line.rstrip("\n"))
                                                 for line in log) if match]

    def where_stuck(self):
        """Where Orca's threads are: its fault handler writes their stacks into its debug log
        on SIGABRT, unbuffered, where the rest of the log, buffered, is lost."""
        with contextlib.suppress(OSError):
            start = os.path.getsize(self.log_path)
            self.process.send_signal(signal.SIGABRT)
            with contextlib.suppress(subprocess.TimeoutExpired):
                self.process.wait(5)
            with open(self.log_path, "rb") as log:
                log.seek(start)
                lines = log.read().decode("utf-8", "replace").splitlines()
            stacks = [line for line in lines if line.startswith(("Thread 0x", "Current thread",
                                                                  "  File "))]
            if stacks:
                return "; its threads then:\n  " + "\n  ".join(stacks[:40])
        return "; its stacks could not be read"


def step(desk, orca, key, test, what, hopping=False):
    """Presses key, waits for the game's event that test picks and for Orca to answer it."""
    since = time.monotonic()
    mark = desk.events.mark()
    desk.key(key)
    event = desk.events.wait(mark, test, what)
    orca.settle(since, what, quiet=not hopping)
    return event


def focused_on(name):
    return lambda event: (event.type == "object:state-changed:focused" and event.detail1 == 1
                          and event.name == name)


def tab_and_press(desk, orca, test, what, pressed, pressed_what, hopping=False,
                  hopping_after=False):
    desk.tab_to(test, what, after_key=lambda at: orca.settle(at, "Tab", quiet=not hopping))
    return step(desk, orca, "space", pressed, pressed_what, hopping=hopping_after)


def keyboard_turn(desk, orca):
    """A turn by Tab and Space; the result shown and the score label's new name."""
    tab_and_press(desk, orca, lambda node: node.name == START, START,
                  lambda event: event.type == "object:state-changed:enabled"
                  and event.detail1 == 1 and event.name == STOP,
                  "Stop enabled after Start", hopping_after=True)
    tab_and_press(desk, orca, lambda node: node.name == STOP, STOP,
                  lambda event: event.type == "object:state-changed:enabled"
                  and event.detail1 == 1 and event.name in OPTIONS,
                  "the options enabled after Stop", hopping=True)
    desk.wait_usable(Role.RADIO_BUTTON, OPTIONS[-1])
    tab_and_press(desk, orca, lambda node: node.name in OPTIONS, "an option",
                  lambda event: event.type == "object:state-changed:checked"
                  and event.detail1 == 1, "an option checked by Space")
    desk.wait_usable(Role.PUSH_BUTTON, EVALUATE)
    desk.tab_to(lambda node: node.name == EVALUATE, EVALUATE,
                after_key=lambda pressed: orca.settle(pressed, "Tab"))

    since = time.monotonic()
    mark = desk.events.mark()
    desk.key("space")
    shown = desk.events.wait(mark, lambda event: event.type == "object:state-changed:showing"
                             and event.detail1 == 1 and event.name in RESULTS,
                             "the result showing after Vyhodnoť")
    renamed = desk.events.wait(mark, lambda event:
                               event.type == "object:property-change:accessible-name"
                               and event.role == Role.LABEL, "the score label's name changing")
    orca.settle(since, EVALUATE)
    return shown.name, renamed.name


def game_window(desk):
    found = atspi_session.wait_until(
        lambda: desk.session.xdotool("search", "--all", "--onlyvisible", "--pid",
                                     str(desk.pid), "--name", "^%s$" % re.escape(driver.TITLE),
                                     check_status=False).split(),
        "the game's window mapping")
    driver.check(len(found) == 1, "the game has %d visible windows titled %r"
                 % (len(found), driver.TITLE))
    return found[0]


# How Orca presents the window and a button, in the words of Orca 43 and 48 alike: Orca 48
# says "button" where Orca 43 says "push button", and may leave out the full stop.
FRAME_SAID = re.compile(r"^%s frame\.?$" % re.escape(driver.TITLE))


def button_said(name):
    return re.compile(r"^%s (?:push )?button\.?$" % re.escape(name))


def check_spoken(utterances, due):
    """The window and the buttons presented, and the announcements due said in order, each
    as often as it is due: lines are joined, as a speech server may cut a sentence in two."""
    driver.check(any(FRAME_SAID.match(said) for said in utterances),
                 "Orca never presented the window as the frame %r: %s"
                 % (driver.TITLE, utterances))
    for name in (START, STOP, EVALUATE):
        driver.check(any(button_said(name).match(said) for said in utterances),
                     "Orca never presented %r as a button: %s" % (name, utterances))
    text = " ".join(" ".join(utterances).split())
    # Orca names the role of every notification it presents, whatever its words.
    notifications = text.count("notification")
    driver.check(notifications == len(due), "Orca presented %d notifications, where %d are "
                 "due (%s): %s" % (notifications, len(due), due, utterances))
    for phrase in ANNOUNCED:
        expected = sum(said.name.count(phrase) for said in due)
        driver.check(text.count(phrase) == expected,
                     "%r was said %d times, where %d are due (%s): %s"
                     % (phrase, text.count(phrase), expected, due, utterances))
    position = 0
    for said in due:
        found = text.find(said.name, position)
        driver.check(found >= 0, "%r was not said after %r; the announcements due are %s: %s"
                     % (said.name, text[:position][-80:], due, utterances))
        position = found + len(said.name)
        if said.description:
            # A result is presented as a notification, its score following.
            driver.check("notification" in text[max(0, found - 20):found],
                         "%r was said, not as a notification: %r"
                         % (said.name, text[max(0, found - 40):position + 20]))
            driver.check(text[position:].lstrip(". ").startswith(said.description),
                         "%r was said without %r after it: %r"
                         % (said.name, said.description, text[found:position + 40]))


def activate_and_play(desk, orca):
    since = time.monotonic()
    desk.start_game()
    window = game_window(desk)
    desk.session.xdotool("windowactivate", "--sync", window)
    desk.events.wait(0, focused_on(START), "the focus on Start once the window is active")
    orca.settle(since, "the game's window becoming active")
    return keyboard_turn(desk, orca)


def test(binary):
    with only_orca_of_this_user(), Desktop(binary, window_manager=True) as desk:
        speech = SpeechServer(desk)
        try:
            play_and_listen(desk, speech)
        finally:
            # Before the session's runtime directory, where another one would leave its pid
            # file, goes.
            speech.end()


def play_and_listen(desk, speech):
    orca = Orca(desk)
    try:
        result, new_score = activate_and_play(desk, orca)
        score = score_of_label(new_score)
        driver.check(score is not None, "the score label is named %r after the turn"
                     % new_score)
        script = announcements.Script(desk, int(score), settle=orca.quiet).play()
        print("Announced on the bus, step by step:")
        print(script.account())
        script.check()
    except driver.Failure:
        if orca.process.poll() is None:
            print("Orca said, up to the failure:")
            for said in orca.end():
                print("  " + said)
        raise
    due = [announcements.Said(result, form1.result_description(int(score)))] + script.expected()
    utterances = orca.end()
    print("Orca said, from the game's start through the session:")
    for said in utterances:
        print("  " + said)
    heard = speech.heard()
    print("The speech server was given to speak:")
    for said in heard:
        print("  " + said)
    check_spoken(utterances, due)
    # What Orca logs it says, and what reached the speech server, which a player hears.
    try:
        check_spoken(heard, due)
    except driver.Failure as failure:
        raise driver.Failure("through the speech server: %s" % failure) from None
    driver.check(desk.session.running(), "the game ended while Orca ran")


if __name__ == "__main__":
    driver.main(test)
