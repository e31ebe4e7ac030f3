"""The Windows installer under Wine, in a prefix of its own: a silent install puts the game in
the user's programs folder, its shortcut in the user's Start menu and its entry in the user's
"Apps" list (HKCU), nothing in the machine's; the shortcut starts the installed game, whose
window appears; a silent uninstall removes all three and nothing else.

Usage: test_installer.py SETUP_EXE PACKAGED_EXE VERSION DESKTOP_EXE [PREFIX_TEMPLATE]"""

import os
import re
import shutil
import struct
import subprocess
import tempfile
import time

from Xlib import X, display, protocol

from winedriver import GAME_DEBUG, Desktop, Failure, check, game_said, main, start_xvfb

TITLE = "Kuzmerka"
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\Kuzmerka"
PE_MACHINE_AMD64 = 0x8664
# The names Wine's loader goes by in a process's argv, before the program's own path.
WINE_LOADERS = {"wine", "wine64", "wine-preloader", "wine64-preloader"}
# Where Wine's own programs stand (explorer, services, the device and plug-and-play hosts).
WINE_FOLDERS = {"c:\\windows", "c:\\windows\\system32", "c:\\windows\\syswow64"}


def pe_machine(path):
    """The machine field of a PE file's COFF header."""
    with open(path, "rb") as f:
        data = f.read(4096)
    check(data[:2] == b"MZ", "%s is not a Windows executable" % path)
    offset = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[offset:offset + 4] == b"PE\0\0", "%s has no PE header" % path)
    return struct.unpack_from("<H", data, offset + 4)[0]


class Prefix:
    """An Xvfb and a fresh Wine prefix of our own, a copy of the run's template when there is
    one, with its desktop up before any program runs; the prefix's wineserver is ended on
    exit."""

    def __init__(self, desktop_exe, template=None):
        self.desktop_exe = desktop_exe
        self.template = template

    def __enter__(self):
        self.home = tempfile.mkdtemp(prefix="kuzmerka-wine-")
        self.xvfb = self.x = self.desktop = self.game_log = None
        try:
            self.start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def start(self):
        self.xvfb, display_name = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display_name, HOME=self.home,
                        WINEPREFIX=os.path.join(self.home, "prefix"), WINEARCH="win64",
                        WINEDEBUG="-all",
                        # No offer to install Mono or Gecko, and no desktop menu entries
                        # written outside the prefix for the Start menu's shortcuts.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        self.x = display.Display(self.env["DISPLAY"])
        if self.template:
            check(os.path.exists(os.path.join(self.template, "system.reg")),
                  "no Wine prefix template at %s" % self.template)
            shutil.copytree(self.template, self.env["WINEPREFIX"], symlinks=True)
        else:
            self.run("wineboot", "-i", timeout=240)
            subprocess.run(["wineserver", "-w"], env=self.env, timeout=240)
        self.desktop = Desktop(self.desktop_exe, self.env, self.home)

    def run(self, *command, timeout=120, check_status=True):
        # Output to files, not pipes: a program that wine starts on our behalf inherits them,
        # and a pipe would stay open until it ends.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            try:
                code = subprocess.run(command, env=self.env, stdout=out, stderr=err,
                                      timeout=timeout).returncode
            except subprocess.TimeoutExpired:
                raise Failure("%s did not end within %d s" % (" ".join(command), timeout))
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(command, code, out.read(), err.read())
        if check_status:
            check(result.returncode == 0, "%s failed with status %d:\n%s%s" % (
                " ".join(command), result.returncode, result.stdout, result.stderr))
        return result

    def windows_variable(self, name):
        value = self.run("wine", "cmd", "/c", "echo", "%" + name + "%").stdout.strip()
        check(value and "%" not in value, "Wine's cmd knows no %s" % name)
        return value

    def unix_path(self, windows_path):
        return self.run("winepath", "-u", windows_path).stdout.strip()

    def registry_values(self, key):
        """The values of a registry key, {name: (type, data)}, or None when it is absent."""
        result = self.run("wine", "reg", "query", key, check_status=False)
        if result.returncode != 0:
            return None
        values = {}
        for line in result.stdout.splitlines():
            match = re.match(r"^ {4}(\S+) {4}(REG_\w+) {4}(.*)$", line.rstrip("\r"))
            if match:
                values[match.group(1)] = (match.group(2), match.group(3))
        return values

    def start_game(self, shortcut):
        """Starts what a shortcut names, as the Start menu does. Wine hands its stderr on to
        the program started, so the game's log holds Wine's errors in the game."""
        self.game_log = os.path.join(self.home, "game.log")
        with open(self.game_log, "wb") as log:
            code = subprocess.run(["wine", "start", shortcut],
                                  env=dict(self.env, WINEDEBUG=GAME_DEBUG),
                                  stdout=subprocess.DEVNULL, stderr=log, timeout=120).returncode
        check(code == 0, "wine start %s failed with status %d" % (shortcut, code))

    def wait_for_prefix(self, what, timeout=120, done=lambda: True):
        """Waits until no program of the prefix runs but Wine's own and the desktop's, what
        among them: the desktop holds the prefix's wineserver, so no "wineserver -w" ends.
        With done, also until done() says that what was waited for has happened, since a
        program that hands over to one it starts may be seen between the two."""
        deadline = time.monotonic() + timeout
        while True:
            running = programs_of(self.env["WINEPREFIX"], {self.desktop.process.pid})
            if not running and done():
                return
            if not running and time.monotonic() >= deadline:
                return  # the checks that follow say what is missing
            check(time.monotonic() < deadline, "%s or another program of the prefix still "
                  "runs after %d s: %s" % (what, timeout, sorted(running.values())))
            time.sleep(0.1)

    def __exit__(self, kind, failure, traceback):
        # Whatever failed after the game started may be the game's doing: the failure says
        # what the game said.
        if isinstance(failure, Failure) and self.game_log:
            failure.args = ("%s\n%s" % (failure, game_said(self.game_log)),)
        if hasattr(self, "env"):
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        if self.desktop:
            self.desktop.close()
        try:
            if self.x:
                self.x.close()
        except Exception:
            pass
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()
        shutil.rmtree(self.home, ignore_errors=True)
        return False


def processes():
    """The pid and first two arguments of each live process: Wine shows a Windows program's
    own path as its argv[0], or after its loader's name as argv[1]."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().decode(errors="replace").split("\0")[:2]
            with open("/proc/%s/stat" % entry) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if state != "Z":
            yield int(entry), argv


def processes_running(paths):
    """Pids of live processes that run one of these programs."""
    wanted = {path.lower() for path in paths}
    return [pid for pid, argv in processes() if wanted & {arg.lower() for arg in argv}]


def programs_of(prefix_path, leaving_out):
    """The programs, by pid, that the live processes of a prefix run, but Wine's own (its
    server, and what stands in C:\\windows or its system folders) and the pids leaving_out.
    Not all below C:\\windows: a user's temporary folder may lie there."""
    marker = ("WINEPREFIX=" + prefix_path).encode()
    found = {}
    for pid, argv in processes():
        program = argv[1] if os.path.basename(argv[0]) in WINE_LOADERS and len(argv) > 1 \
            else argv[0]
        folder = program.lower().replace("/", "\\").rsplit("\\", 1)[0]
        if pid in leaving_out or os.path.basename(program).startswith("wineserver") \
                or folder in WINE_FOLDERS:
            continue
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if marker in environment:
            found[pid] = program
    return found


def game_window(prefix, timeout=60):
    """The X window titled "Kuzmerka" and the pid Wine gave it (_NET_WM_PID)."""
    deadline = time.monotonic() + timeout
    pid_atom = prefix.x.intern_atom("_NET_WM_PID")
    while time.monotonic() < deadline:
        for window in prefix.x.screen().root.query_tree().children:
            name = window.get_wm_name()
            if name != TITLE or window.get_attributes().map_state != X.IsViewable:
                continue
            pid = window.get_full_property(pid_atom, X.AnyPropertyType)
            check(pid is not None, "the window %r has no _NET_WM_PID" % TITLE)
            return window, int(pid.value[0])
        time.sleep(0.1)
    raise Failure("no window titled %r appeared within %d s" % (TITLE, timeout))


def close_window(prefix, window):
    """What a window manager's close button sends; Wine turns it into WM_CLOSE."""
    protocols = prefix.x.intern_atom("WM_PROTOCOLS")
    delete = prefix.x.intern_atom("WM_DELETE_WINDOW")
    window.send_event(protocol.event.ClientMessage(
        window=window, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])))
    prefix.x.flush()


def check_installer_file(setup_exe):
    check(pe_machine(setup_exe) == PE_MACHINE_AMD64,
          "the installer is not a 64-bit (amd64) program; wine64 alone cannot run it")
    with open(setup_exe, "rb") as f:
        manifest = re.search(rb'requestedExecutionLevel\s+level="(\w+)"', f.read())
    check(manifest is not None, "the installer's manifest requests no execution level")
    check(manifest.group(1) == b"asInvoker",
          "the installer asks for %s rights instead of the user's own (asInvoker)"
          % manifest.group(1).decode())


def check_registered(values, install_dir, version, packaged_exe):
    """The uninstall entry as the Apps list reads it."""
    check(values is not None, "no uninstall key HKCU\\%s after the install" % UNINSTALL_KEY)
    exe = install_dir + "\\kuzmerka.exe"
    uninstaller = '"%s\\uninstall.exe"' % install_dir
    expected = {
        "DisplayName": ("REG_SZ", "Kuzmerka"),
        "DisplayVersion": ("REG_SZ", version),
        "DisplayIcon": ("REG_SZ", exe + ",0"),
        "InstallLocation": ("REG_SZ", install_dir),
        "UninstallString": ("REG_SZ", uninstaller),
        "QuietUninstallString": ("REG_SZ", uninstaller + " /S"),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    for name, value in expected.items():
        check(values.get(name) == value, "uninstall value %s is %r, not %r"
              % (name, values.get(name), value))
    check(values.get("Publisher", ("", ""))[1], "the uninstall key names no Publisher")
    kind, size = values.get("EstimatedSize", (None, "0"))
    exe_kib = os.path.getsize(packaged_exe) // 1024
    check(kind == "REG_DWORD" and exe_kib <= int(size, 16) <= 4 * exe_kib + 1024,
          "EstimatedSize is %r (%s), not the installed size in KiB (the game alone is %d KiB)"
          % (size, kind, exe_kib))


def test(setup_exe, packaged_exe, version, desktop_exe, template=None):
    check_installer_file(setup_exe)
    with Prefix(desktop_exe, template) as prefix:
        local = prefix.windows_variable("LOCALAPPDATA")
        install_dir = local + "\\Programs\\Kuzmerka"
        start_menu = prefix.windows_variable("APPDATA") + \
            "\\Microsoft\\Windows\\Start Menu\\Programs"
        unix_install = prefix.unix_path(install_dir)
        unix_start_menu = prefix.unix_path(start_menu)
        unix_shortcut = os.path.join(unix_start_menu, "Kuzmerka.lnk")
        drive_c = prefix.unix_path("C:\\")
        # Other programs' shortcut and folder, which the uninstaller must leave alone.
        neighbours = [os.path.join(unix_start_menu, "Other.lnk"),
                      os.path.join(prefix.unix_path(local + "\\Programs"), "Other", "other.exe")]
        for path in neighbours:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write("not ours\n")

        prefix.run("wine", setup_exe, "/S", timeout=180)
        prefix.wait_for_prefix("the installer")
        installed = sorted(os.listdir(unix_install)) if os.path.isdir(unix_install) else None
        check(installed == ["LICENSE.txt", "kuzmerka.exe", "uninstall.exe"],
              "the install folder %s holds %r" % (install_dir, installed))
        with open(packaged_exe, "rb") as a, open(os.path.join(unix_install, "kuzmerka.exe"),
                                                 "rb") as b:
            check(a.read() == b.read(), "the installed kuzmerka.exe is not the packaged one")
        check(pe_machine(os.path.join(unix_install, "uninstall.exe")) == PE_MACHINE_AMD64,
              "the uninstaller is not a 64-bit program")
        check(os.path.isfile(unix_shortcut), "no Start-menu shortcut %s\\Kuzmerka.lnk"
              % start_menu)
        check_registered(prefix.registry_values("HKCU\\" + UNINSTALL_KEY), install_dir, version,
                         packaged_exe)
        # A per-user install touches nothing of the machine's.
        check(prefix.registry_values("HKLM\\" + UNINSTALL_KEY) is None,
              "the installer wrote an uninstall key to HKLM")
        for folder in ("Program Files", "Program Files (x86)", "ProgramData"):
            path = os.path.join(drive_c, folder, "Kuzmerka")
            check(not os.path.exists(path), "the installer wrote %s" % path)

        # The shortcut starts the installed game: its window belongs to that very program.
        prefix.start_game(start_menu + "\\Kuzmerka.lnk")
        window, pid = game_window(prefix)
        installed_game = (install_dir + "\\kuzmerka.exe",
                          os.path.join(unix_install, "kuzmerka.exe"))
        running = processes_running(installed_game)
        check(pid in running, "the window %r belongs to pid %d, not to the installed game %r"
              % (TITLE, pid, running))
        close_window(prefix, window)
        prefix.wait_for_prefix("the game")
        check(pid not in processes_running(installed_game),
              "the game still runs after its window was closed")
        prefix.game_log = None  # what fails from here on is not the game's doing

        # The uninstaller copies itself away and returns at once; the prefix's end is its end.
        prefix.run("wine", unix_install + "/uninstall.exe", "/S")
        prefix.wait_for_prefix("the uninstaller", done=lambda: not os.path.exists(unix_install))
        check(not os.path.exists(unix_install), "the uninstall left %s: %r" % (
            install_dir, os.listdir(unix_install) if os.path.isdir(unix_install) else None))
        check(not os.path.exists(unix_shortcut), "the uninstall left the Start-menu shortcut")
        check(prefix.registry_values("HKCU\\" + UNINSTALL_KEY) is None,
              "the uninstall left the key HKCU\\%s" % UNINSTALL_KEY)
        for path in neighbours:
            check(os.path.isfile(path), "the uninstall removed %s, which is not ours" % path)


if __name__ == "__main__":
    main(test)
