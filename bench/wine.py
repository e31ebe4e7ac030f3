"""The Windows build under Wine, for bench/run: kuzmerka.exe beside the Win32 floor (an empty
window of the same size and title, bench/win32/baseline.cpp), in one Wine prefix of its own
with one wineserver kept running, on bench/run's Xvfb. See bench/README.md.

From outside the programs: the X server shows when a window is mapped and painted and what
reaches the screen (DAMAGE), /proc the memory and CPU of the Windows process and of the
wineserver, and Wine's own trace channel "win" every invalidation a window asks for
(RedrawWindow, which InvalidateRect and the controls' own updates go through), with its window
handle, rectangle and time."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from Xlib import X, protocol
from Xlib.ext import damage

TITLE = "Kuzmerka"
CLIENT_SIZE = (535, 431)
TWIPS_PER_PIXEL = 15
HOP_INTERVAL_MS = 150
TICK_GROUP_S = 0.030
SETTLE_S = 1.0
# Design rectangles in twips (left, top, width, height): Command1 ("Start"), Shape2 (the ball
# of column i: left 960 + 960 i) and Text2.
COMMAND1_TWIPS = (2280, 240, 855, 375)
BALL_TWIPS = [(960 + 960 * i, 1440, 255, 255) for i in range(7)]
TEXT2_TWIPS = (7200, 1440, 375, 375)

TARGET_STARTUP = 1.10
TARGET_MEMORY = 1.25

# The game, the Win32 floor, and the floor of a window of standard controls (not a target: it
# shows how much of the gap is the system's for any such window).
PROGRAMS = ("game", "baseline", "controls")


def pixels(twips):
    return tuple(v // TWIPS_PER_PIXEL for v in twips)


def cpu_ns(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as stat:
                total += int(stat.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def memory_kb(pid):
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as rollup:
        for line in rollup:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                values[parts[0].rstrip(":")] = int(parts[1])
    return values


def programs(build_dir, error):
    """The command lines of kuzmerka.exe and the two floors, built in the windows preset's build
    directory."""
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        if os.path.abspath(build_dir) != os.path.join(repo, "build", "windows"):
            raise error("%s is not a configured build directory" % build_dir)
        subprocess.run(["cmake", "--preset", "windows"], cwd=repo, check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "kuzmerka",
                    "kuzmerka_win32_baseline", "kuzmerka_win32_controls"], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(build_dir, "bench", "win32", "programs.txt")) as listing:
        game, baseline, controls = listing.read().split()
    return {"game": [game], "baseline": [baseline], "controls": [controls, "--controls"]}


class Prefix:
    """A fresh Wine prefix whose wineserver (and Wine's own services) stay up between runs, so
    that every run pays the same: starting one Windows process."""

    def __init__(self, server, error):
        self.error = error
        self.home = tempfile.mkdtemp(prefix="kuzmerka-bench-wine-")
        self.env = dict(server.env(), HOME=self.home, WINEPREFIX=os.path.join(self.home, "p"),
                        WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        subprocess.run(["wineboot", "-i"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120)
        self.server = subprocess.Popen(["wineserver", "-f", "-p"], env=self.env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine's services start with the first program; an unmeasured run of it starts them.
        self.wineserver_pid = self.server.pid

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=60)
        try:
            self.server.wait(10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()
        shutil.rmtree(self.home, ignore_errors=True)


class Run:
    """One run of a Windows program under Wine: its window found mapped and painted, then
    closed as a window manager closes it."""

    def __init__(self, server, prefix, exe, trace=None):
        self.server, self.prefix, self.exe, self.trace = server, prefix, exe, trace
        self.process = self.window = None

    def start(self, samples=None, timeout=30):
        self.server.events(0)
        env = dict(self.prefix.env)
        stderr = subprocess.DEVNULL
        if self.trace:
            env["WINEDEBUG"] = "+timestamp,+pid,+win"
            stderr = open(self.trace, "w")
        started = time.monotonic()
        self.process = subprocess.Popen(["wine", *self.exe], env=env,
                                        stdout=subprocess.DEVNULL, stderr=stderr)
        if self.trace:
            stderr.close()
        deadline = started + timeout
        while self.window is None:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise self.prefix.error("%s mapped no window titled %r" % (" ".join(self.exe), TITLE))
            for event in self.server.events(0.005):
                if (event.type == X.MapNotify and event.event == self.server.root
                        and event.window.get_wm_name() == TITLE):
                    self.window = event.window
        mapped = time.monotonic() - started
        if not samples:
            return mapped, None
        while time.monotonic() < deadline:
            if all(self.server.pixel(self.window, p) == rgb for p, rgb in samples.items()):
                painted = time.monotonic() - started
                self.cpu_to_painted = cpu_ns(self.process.pid) / 1e6
                return mapped, painted
            time.sleep(0.0002)
        raise self.prefix.error("%s never painted its window" % " ".join(self.exe))

    def sample_points(self):
        width, height = CLIENT_SIZE
        points = {}
        for fx in (0.02, 0.5, 0.98):
            for fy in (0.02, 0.5, 0.98):
                point = (int(width * fx), int(height * fy))
                rgb = self.server.pixel(self.window, point)
                if rgb != b"\0\0\0":
                    points[point] = rgb
        if not points:
            raise self.prefix.error("%s painted nothing but black" % " ".join(self.exe))
        return points

    def click(self, x, y):
        subprocess.run(["xdotool", "mousemove", "--window", str(self.window.id), str(x), str(y),
                        "click", "1", "mousemove", "790", "590"], env=self.prefix.env,
                       check=True)

    def stop(self):
        if self.process and self.process.poll() is None:
            if self.window is not None:
                x = self.server.x
                self.window.send_event(protocol.event.ClientMessage(
                    window=self.window, client_type=x.intern_atom("WM_PROTOCOLS"),
                    data=(32, [x.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0])))
                x.flush()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.server.events(0.05)
        self.window = None


def calibrate(server, prefix, exe):
    run = Run(server, prefix, exe)
    try:
        run.start()
        time.sleep(SETTLE_S)
        return run.sample_points()
    finally:
        run.stop()


def side_by_side(server, prefix, exes, runs, idle_s):
    """Paired rounds, the order turned every round: start-up, memory one second after, and
    while idle the CPU of the process and of the wineserver and what reaches the screen."""
    samples = {name: calibrate(server, prefix, exes[name]) for name in PROGRAMS}
    results = {name: {} for name in PROGRAMS}
    for round_number in range(runs):
        # The order turns every round, so that no program always follows the same one.
        shift = round_number % len(PROGRAMS)
        order = PROGRAMS[shift:] + PROGRAMS[:shift]
        order = order[::-1] if round_number % 2 else order
        for name in order:
            run = Run(server, prefix, exes[name])
            r = results[name]
            try:
                mapped, painted = run.start(samples[name])
                r.setdefault("mapped", []).append(mapped * 1000)
                r.setdefault("startup", []).append(painted * 1000)
                r.setdefault("startup_cpu", []).append(run.cpu_to_painted)
                time.sleep(SETTLE_S)
                pid = run.process.pid
                memory = memory_kb(pid)
                r.setdefault("rss", []).append(memory["Rss"] / 1024)
                r.setdefault("pss", []).append(memory["Pss"] / 1024)
                r.setdefault("anon", []).append(memory.get("Pss_Anon", 0) / 1024)
                run.window.damage_create(damage.DamageReportRawRectangles)
                server.x.sync()
                server.events(0)
                begin = (cpu_ns(pid), cpu_ns(prefix.wineserver_pid))
                end_time = time.monotonic() + idle_s
                rectangles = 0
                while time.monotonic() < end_time:
                    rectangles += sum(1 for e in server.events(end_time - time.monotonic())
                                      if e.type == server.damage_notify)
                r.setdefault("idle_ms", []).append((cpu_ns(pid) - begin[0]) / 1e6)
                r.setdefault("idle_server_ms", []).append(
                    (cpu_ns(prefix.wineserver_pid) - begin[1]) / 1e6)
                r.setdefault("idle_damage", []).append(rectangles)
            finally:
                run.stop()
        print("  wine round %d/%d done" % (round_number + 1, runs), file=sys.stderr)
    return results


# --- the tick, seen by the X server and by Wine's trace -----------------------------------------

def hopping(server, prefix, exe, hop_s):
    """The game alone, untraced: Start clicked; CPU of the game and of the wineserver over
    hop_s seconds, and every rectangle that reaches the screen."""
    samples = calibrate(server, prefix, exe)
    run = Run(server, prefix, exe)
    try:
        run.start(samples)
        time.sleep(SETTLE_S)
        run.window.damage_create(damage.DamageReportRawRectangles)
        server.x.sync()
        left, top, width, height = pixels(COMMAND1_TWIPS)
        run.click(left + width // 2, top + height // 2)
        time.sleep(SETTLE_S)
        server.events(0)
        pid = run.process.pid
        begin = (cpu_ns(pid), cpu_ns(prefix.wineserver_pid), time.monotonic())
        paints = []
        while time.monotonic() - begin[2] < hop_s:
            for event in server.events(0.05):
                if event.type == server.damage_notify:
                    a = event.area
                    paints.append((time.monotonic(), (a.x, a.y, a.width, a.height)))
        seconds = time.monotonic() - begin[2]
        cpu = ((cpu_ns(pid) - begin[0]) / 1e9 / seconds * 100,
               (cpu_ns(prefix.wineserver_pid) - begin[1]) / 1e9 / seconds * 100)
        return cpu, paints
    finally:
        run.stop()


def bursts(events):
    """Events (time, ...) grouped into ticks: closer together than TICK_GROUP_S is one tick."""
    groups, last = [], None
    for event in events:
        if last is None or event[0] - last > TICK_GROUP_S:
            groups.append([])
        groups[-1].append(event)
        last = event[0]
    return groups


TRACE_LINE = re.compile(r"^(\d+\.\d+):([0-9a-f]+):([0-9a-f]+):trace:win:(\w+) (.*)$")
# A window's title and class (a versioned class, as Common Controls 6 gives, after "->"), its
# position and size as created, and its parent.
CREATE = re.compile(r'^(?:L"(.*?)"|\(null\)) L"([^"]*)"(?:->L"[^"]*")? ex=\w+ style=\w+ '
                    r"(-?\d+),(-?\d+) (-?\d+)x(-?\d+) parent=(\w+)")
CREATED = re.compile(r"^hwnd (0x[0-9a-f]+) cs ")
MOVED = re.compile(r"^hwnd (0x[0-9a-f]+), after \S+, (-?\d+),(-?\d+) \((\d+)x(\d+)\), "
                   r"flags (\w+)")
REDRAW = re.compile(r"^(0x[0-9a-f]+) (?:whole window|rect \((-?\d+),(-?\d+)\)-\((-?\d+),"
                    r"(-?\d+)\)|region \S+ box \((-?\d+),(-?\d+)\)-\((-?\d+),(-?\d+)\))")
SWP_NOSIZE, SWP_NOMOVE = 0x1, 0x2


def read_trace(path):
    """The game's windows ({hwnd: [title, class, parent, rect]}) and every invalidation its
    process asked for, as (monotonic raw time, hwnd, rect or None for the whole window)."""
    windows, pending, redraws = {}, {}, []
    game_pid = None
    with open(path, errors="replace") as trace:
        for line in trace:
            match = TRACE_LINE.match(line.rstrip("\n"))
            if not match:
                continue
            when, pid, tid, function, rest = match.groups()
            if function == "WIN_CreateWindowEx":
                m = CREATE.match(rest)
                if m:
                    title, cls, x, y, w, h, parent = m.groups()
                    title = title or ""
                    pending[tid] = [title, cls, int(parent, 16), [int(x), int(y), int(w), int(h)]]
                    if title == TITLE and int(parent, 16) == 0:
                        game_pid = pid
            elif function == "NtUserCreateWindowEx":
                m = CREATED.match(rest)
                if m and tid in pending:
                    windows[int(m.group(1), 16)] = pending.pop(tid)
            elif function == "NtUserSetWindowPos":
                m = MOVED.match(rest)
                if m and int(m.group(1), 16) in windows:
                    rect = windows[int(m.group(1), 16)][3]
                    flags = int(m.group(6), 16)
                    if not flags & SWP_NOMOVE:
                        rect[0:2] = int(m.group(2)), int(m.group(3))
                    if not flags & SWP_NOSIZE:
                        rect[2:4] = int(m.group(4)), int(m.group(5))
            elif function == "NtUserRedrawWindow" and pid == game_pid:
                m = REDRAW.match(rest)
                if m:
                    numbers = [int(v) for v in m.groups()[1:] if v is not None]
                    rect = tuple(numbers) if numbers else None
                    redraws.append((float(when), int(m.group(1), 16), rect))
    return windows, redraws


def inside(rect, box):
    """rect (left, top, right, bottom) lies within box (x, y, width, height)."""
    x, y, w, h = box
    return rect[0] >= x and rect[1] >= y and rect[2] <= x + w and rect[3] <= y + h


def traced_ticks(server, prefix, exe, idle_s, ticks_wanted, error):
    """The game with Wine's trace of invalidations: idle_s seconds idle, then Start and
    ticks_wanted ticks. Returns the idle invalidations and, per tick, what was invalidated."""
    trace = os.path.join(prefix.home, "win.trace")
    samples = calibrate(server, prefix, exe)
    run = Run(server, prefix, exe, trace=trace)
    try:
        run.start(samples, timeout=60)
        time.sleep(SETTLE_S)
        idle_from = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
        time.sleep(idle_s)
        idle_to = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
        left, top, width, height = pixels(COMMAND1_TWIPS)
        run.click(left + width // 2, top + height // 2)
        # xdotool has pressed, released and moved the pointer away when it returns.
        clicked = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
        time.sleep(ticks_wanted * HOP_INTERVAL_MS / 1000 + 0.5)
        # Closing repaints what loses the focus; that is no tick's.
        closing = time.clock_gettime(time.CLOCK_MONOTONIC_RAW)
    finally:
        run.stop()
    windows, redraws = read_trace(trace)
    forms = [h for h, (title, _, parent, _) in windows.items() if title == TITLE and not parent]
    if len(forms) != 1:
        raise error("the trace shows %d top-level windows titled %r" % (len(forms), TITLE))
    form = forms[0]
    text2 = [h for h, (_, cls, parent, rect) in windows.items()
             if parent == form and cls.lower() == "edit" and tuple(rect) == pixels(TEXT2_TWIPS)]
    if len(text2) != 1:
        raise error("the trace shows %d edit boxes at Text2's place" % len(text2))
    idle = [r for r in redraws if idle_from <= r[0] < idle_to]
    # The Start button's own repaint comes at the click; the first tick 150 ms after it.
    ticks = bursts([r for r in redraws
                    if clicked + HOP_INTERVAL_MS / 2000 <= r[0] < closing])
    balls = [pixels(b) for b in BALL_TWIPS]

    def name(hwnd, rect):
        if hwnd == text2[0]:
            return "Text2"
        if hwnd == form:
            if rect is None:
                return "the whole form"
            for i, ball in enumerate(balls):
                if inside(rect, ball):
                    return "ball %d" % (i + 1)
            return "form %s" % (rect,)
        title, cls, _, _ = windows.get(hwnd, ("?", "?", 0, None))
        return "%s %r" % (cls, title)

    named = [sorted({name(h, rect) for _, h, rect in tick}) for tick in ticks]
    return idle, named, [tick[0][0] - clicked for tick in ticks]


def row(label, results, key, unit, fmt="%.1f", target=None):
    base = statistics.median(results["baseline"][key])
    cells = []
    for name in PROGRAMS:
        values = results[name][key]
        cell = "%s %s (%s–%s)" % (name, fmt % statistics.median(values), fmt % min(values),
                                  fmt % max(values))
        if name != "baseline" and base:
            cell += " ×%.3f" % (statistics.median(values) / base)
        cells.append(cell)
    line = "  %-20s %s %s" % (label, "   ".join(cells), unit)
    if target is not None:
        ratio = statistics.median(results["game"][key]) / base
        line += "   target game ≤ ×%.2f: %s" % (target, verdict(ratio <= target))
    print(line)


def verdict(ok):
    return "meets target" if ok else "MISSES TARGET"


def report(server, build_dir, runs, idle_s, hop_s, ticks_wanted, error):
    """Section 7 of bench/run."""
    if not shutil.which("wine") or not shutil.which("wineserver"):
        print("  not measured: Wine is not installed (Debian packages wine, wine64)")
        return
    exes = programs(build_dir, error)
    print("  Programs: game = %s; baseline = %s, an empty Win32 window of the same size and "
          "title; controls = %s, the baseline with the game's manifest (Common Controls 6) "
          "and one button and one text box" % tuple(" ".join(os.path.basename(a) for a in
                                                               exes[name]) for name in PROGRAMS))
    version = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout
    print("  %s, one prefix, one wineserver kept running (-p), %d paired rounds"
          % (version.strip(), runs))
    prefix = Prefix(server, error)
    try:
        calibrate(server, prefix, exes["baseline"])  # starts Wine's services, unmeasured
        r = side_by_side(server, prefix, exes, runs, idle_s)
        row("start-up to painted", r, "startup", "ms", target=TARGET_STARTUP)
        row("  of it to mapped", r, "mapped", "ms")
        row("  on the CPU", r, "startup_cpu", "ms")
        row("RSS after 1 s", r, "rss", "MiB", fmt="%.2f", target=TARGET_MEMORY)
        row("PSS after 1 s", r, "pss", "MiB", fmt="%.2f")
        row("  of it anonymous", r, "anon", "MiB", fmt="%.2f", target=TARGET_MEMORY)
        row("idle CPU, process", r, "idle_ms", "ms", fmt="%.2f")
        row("  the wineserver's", r, "idle_server_ms", "ms", fmt="%.2f")
        idle_damage = max(r["game"]["idle_damage"])
        print("  %-20s game %d, baseline %d (most in any run of %.0f s); target game 0: %s" % (
            "idle, on screen", idle_damage, max(r["baseline"]["idle_damage"]), idle_s,
            verdict(idle_damage == 0)))

        (game_cpu, server_cpu), paints = hopping(server, prefix, exes["game"], hop_s)
        print("  %-20s game %.3f %% of one core, the wineserver %.3f %%, over %.0f s" % (
            "hopping CPU", game_cpu, server_cpu, hop_s))
        painted = bursts(paints)
        if len(painted) < 2:
            raise error("the game painted %d ticks in %.0f s under Wine" % (len(painted),
                                                                             hop_s))
        gaps = [(b[0][0] - a[0][0]) * 1000 for a, b in zip(painted, painted[1:])]
        deviations = [g - max(1, round(g / HOP_INTERVAL_MS)) * HOP_INTERVAL_MS for g in gaps]
        sizes = {}
        for _, (_, _, w, h) in paints:
            sizes[(w, h)] = sizes.get((w, h), 0) + 1
        print("  %-20s %d painting ticks, interval median %+.2f ms from whole hops, largest "
              "|deviation| %.2f ms" % ("tick intervals", len(painted),
                                       statistics.median(deviations),
                                       max(abs(d) for d in deviations)))
        print("  %-20s %.1f rectangles a painting tick; sizes %s" % (
            "damaged on screen", len(paints) / len(painted),
            ", ".join("%dx%d ×%d" % (w, h, n) for (w, h), n in sorted(sizes.items()))))

        idle, named, offsets = traced_ticks(server, prefix, exes["game"], idle_s, ticks_wanted, error)
        print("  %-20s %d while idle for %.0f s; target 0: %s" % (
            "invalidations", len(idle), idle_s, verdict(not idle)))
        # By kind: how many balls, whether Text2, and anything else by name.
        kinds = {}
        for tick in named:
            balls = sum(1 for n in tick if n.startswith("ball "))
            others = [n for n in tick if not n.startswith("ball ")]
            kind = " + ".join(["%d ball%s" % (balls, "" if balls == 1 else "s")] + others)
            kinds[kind] = kinds.get(kind, 0) + 1
        print("  %-20s %d ticks traced (WINEDEBUG=+win): %s" % (
            "a tick invalidates", len(named), "; ".join(
                "%s in %d" % (kind, count)
                for kind, count in sorted(kinds.items(), key=lambda item: -item[1]))))
        bad = [tick for tick in named
               if sum(1 for n in tick if n.startswith("ball ")) > 2
               or any(not (n.startswith("ball ") or n == "Text2") for n in tick)]
        for tick, offset in zip(named, offsets):
            if tick in bad:
                print("  %-20s %s, %.0f ms after the click" % ("  more", " + ".join(tick),
                                                              offset * 1000))
        print("  %-20s %s" % ("RESULT", "each tick invalidates only the old ball, the new ball "
                              "and Text2" if not bad and named else
                              "MISSES TARGET: %d of %d ticks invalidate more" % (len(bad),
                                                                                len(named))))
    finally:
        prefix.close()
