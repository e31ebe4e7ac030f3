"""A start that fails says why: under Wine with DISPLAY naming no X server, Wine loads no window
driver and the game's window cannot be made. The game then ends at once with a non-zero status,
and its message, with the system's words for the error, is on the debugger output, which Wine
prints on stderr as warnings of channel seh (Wine 8 and 10); the message box it tries as well
cannot be shown, and must not keep it waiting."""

import os
import re
import shutil
import subprocess
import tempfile
import time

import winedriver
from winedriver import WINE_ENV, check

# Wine writes the text in the system's code page, which has no "ř" (Wine 8), or as a wide
# string with "ř" escaped (Wine 10, which writes the narrow one too).
MESSAGE = re.compile(r"Okno hry nelze vytvo(?:ř|r|\?|\\0159)it: (.*?) ?\(chyba (\d+)\)")
ENDS_WITHIN = 60


def free_display():
    """A display number no X server listens on, by socket file or abstract socket."""
    with open("/proc/net/unix") as sockets:
        listening = sockets.read()
    for number in range(4242, 4342):
        socket = "/tmp/.X11-unix/X%d" % number
        if not os.path.exists(socket) and socket not in listening:
            return ":%d" % number
    raise winedriver.Failure("no free display number in :4242 to :4341")


def test(exe, probe, template):
    check(os.path.exists(os.path.join(template, "system.reg")),
          "no Wine prefix template at %s: run the wine_prefix test first" % template)
    workdir = tempfile.mkdtemp(prefix="kuzmerka-wine-nodisplay-")
    prefix = os.path.join(workdir, "prefix")
    env = dict(os.environ, WINEPREFIX=prefix, DISPLAY=free_display(), **WINE_ENV)
    env["WINEDEBUG"] = "-all,err+all,warn+seh"
    try:
        shutil.copytree(template, prefix, symlinks=True)
        log = os.path.join(workdir, "game.log")
        started = time.monotonic()
        # To a file, not a pipe: the processes Wine starts for the game keep its stderr open.
        with open(log, "wb") as output:
            game = subprocess.Popen(["wine", exe], env=env, stdout=subprocess.DEVNULL,
                                    stderr=output)
        try:
            status = game.wait(ENDS_WITHIN)
        except subprocess.TimeoutExpired:
            game.kill()
            game.wait()
            raise winedriver.Failure(
                "with no X server (DISPLAY=%s) the game did not end within %d s; its stderr "
                "ends: %r" % (env["DISPLAY"], ENDS_WITHIN, winedriver.read_text(log)[-800:]))
        took = time.monotonic() - started
        said = winedriver.read_text(log)
        check(status != 0, "with no X server the game ended with status 0 in %.1f s; "
              "its stderr ends: %r" % (took, said[-800:]))
        found = MESSAGE.search(said)
        check(found, "with no X server the game ended (status %d, %.1f s) but its message is "
              "not on the debugger output; its stderr ends: %r"
              % (status, took, said[-800:]))
        reason, error = found.group(1), int(found.group(2))
        check(error != 0 and reason.strip(" .:") != "",
              "the message does not give the system's reason: %r" % found.group(0))
        print("status %d after %.1f s: %s" % (status, took, found.group(0)))
    finally:
        subprocess.run(["wineserver", "-k"], env=env, check=False, timeout=60)
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    winedriver.main(test)
