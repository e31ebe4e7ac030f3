#!/usr/bin/python3
"""Puts known faults into a copy of the tree, one at a time, and names the tests that catch them.

    scripts/mutate.py [-j N] [--no-baseline] [NAME ...]    run every mutation, or those named
    scripts/mutate.py --list                                list the mutations and their tests

Each mutation is a unified diff against the product in scripts/mutations/NAME.patch, headed by
comment lines: the first says what the fault is, then one line per preset names the CTest tests
expected to catch it, and an optional line names build targets beyond the default ones:

    # The last option button at left 6720 twips instead of 6600.
    # release: tst_window tst_desktop
    # web: web_form
    # build web: web_zip

For each preset that the chosen mutations name (release, windows, web) the script keeps one
scratch copy of the tree and its build directory, build/mutate/PRESET/ and
build/mutate/PRESET/build/PRESET/: it brings the copy up to the working tree (without build/,
dist/ and .git; with --head, to the last commit), builds it and runs the named tests on the
copy as it is, so that a test that already fails counts for no mutation; then, for each
mutation, it applies the diff, builds incrementally, runs the named tests with -R '^(a|b)$',
and puts the patched files back, checking the whole copy against what was synced. Logs and
each run's JUnit file go to build/mutate/logs/PRESET/. With --parallel the presets run at
once. The tests' processes carry a mark in their environment: any still running when ctest
returns are ended and named in the report.

A mutation is KILLED when a named test that passed on the unmutated copy fails with it, and
SURVIVED when every such test passes. A diff that no longer applies, a build that fails (no
kill: the fault never ran), a named test that exists in no build, or one that did not run, is an
ERROR. The exit status is 1 when any mutation survived or ended in an error, else 0.
"""

import argparse
import hashlib
import io
import os
import re
import signal
import subprocess
import sys
import tarfile
import threading
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MUTATIONS = os.path.join(HERE, "mutations")
SCRATCH = os.path.join(ROOT, "build", "mutate")
PRESETS = ("release", "windows", "web")
# Never copied into the scratch trees: the builds (the scratch trees live there) and the rest
# git leaves out.
SKIPPED_TOP = {"build", "dist", ".git"}
SKIPPED_ANYWHERE = {"__pycache__"}
# Each preset's environment beyond the caller's: the Qt tests draw off screen, as the test
# presets set it, and Emscripten's optimizer finds Debian's acorn.
PRESET_ENVIRONMENT = {
    "release": {"QT_QPA_PLATFORM": "offscreen"},
    "windows": {},
    "web": {"NODE_PATH": "/usr/share/nodejs"},
}
# The children running now, and whether the run is being stopped.
RUNNING = set()
STOPPING = threading.Event()


class Interrupted(Exception):
    pass


# Marks every process a test run starts, so that one left behind can be found and ended.
MARK = "KUZMERKA_MUTATE_RUN"


class Mutation:
    def __init__(self, name, path):
        self.name = name
        self.path = path
        self.title = ""
        self.tests = {}    # preset -> [test names]
        self.targets = {}  # preset -> [extra build targets]
        self.files = []    # the paths the diff changes, relative to the tree
        with open(path, encoding="utf-8") as patch:
            text = patch.read()
        for line in text.splitlines():
            if line.startswith("--- "):
                break
            if not line.startswith("#"):
                continue
            body = line[1:].strip()
            match = re.fullmatch(r"(build )?(release|windows|web):\s*(.*)", body)
            if match:
                into = self.targets if match.group(1) else self.tests
                into.setdefault(match.group(2), []).extend(match.group(3).split())
            elif not self.title:
                self.title = body
        for match in re.finditer(r"^\+\+\+ (\S+)", text, re.MULTILINE):
            target = match.group(1)
            self.files.append(target[2:] if target.startswith("b/") else target)
        if not self.files:
            raise SystemExit("mutate: %s changes no file" % path)
        if not self.tests:
            raise SystemExit("mutate: %s names no test" % path)
        for file in self.files:
            if file.startswith("tests/") or ".." in file.split("/"):
                raise SystemExit("mutate: %s changes %s: a mutation changes the product only"
                                 % (path, file))

    def presets(self):
        return [preset for preset in PRESETS if preset in self.tests]


def load_mutations(folder):
    found = {}
    for entry in sorted(os.listdir(folder)):
        if entry.endswith(".patch"):
            name = entry[:-len(".patch")]
            found[name] = Mutation(name, os.path.join(folder, entry))
    return found


def log(message):
    print(message, flush=True)


def tree_files(top):
    """The tree's files as relative paths, without what never goes into a scratch copy."""
    files = set()
    for folder, subfolders, names in os.walk(top):
        relative = os.path.relpath(folder, top)
        if relative == ".":
            subfolders[:] = [s for s in subfolders if s not in SKIPPED_TOP]
        subfolders[:] = [s for s in subfolders if s not in SKIPPED_ANYWHERE]
        for name in names:
            path = os.path.normpath(os.path.join(relative, name))
            files.add(path)
    return files


def working_tree():
    """The working tree's files: {path: (content, executable)}."""
    files = {}
    for path in tree_files(ROOT):
        full = os.path.join(ROOT, path)
        if os.path.islink(full) or not os.path.isfile(full):
            continue
        with open(full, "rb") as text:
            files[path] = (text.read(), os.access(full, os.X_OK))
    return files


def committed_tree():
    """HEAD's files, as git archive gives them, and what git ignores beside them that the
    set-up installs into the tree (axe-core in tests/web/node_modules): {path: (content,
    executable)}."""
    archive = subprocess.run(["git", "-C", ROOT, "archive", "--format=tar", "HEAD"],
                             capture_output=True, check=True).stdout
    ignored = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--others", "--ignored",
                              "--exclude-standard"], capture_output=True, check=True).stdout
    everything = working_tree()
    files = {path: everything[path] for path in ignored.decode().split("\0")
             if path in everything}
    with tarfile.open(fileobj=io.BytesIO(archive)) as tar:
        for member in tar.getmembers():
            top = member.name.split("/", 1)[0]
            if member.isfile() and top not in SKIPPED_TOP:
                files[os.path.normpath(member.name)] = (tar.extractfile(member).read(),
                                                        bool(member.mode & 0o111))
    return files


def sync(copy, source):
    """Brings the scratch copy up to the source's files, by content. A file written gets the
    time of the write, never the source's: a file put back after a mutation must be newer than
    what was built from the mutation, or the build would keep the mutated objects. Returns the
    paths that differed."""
    differing = []
    for path in sorted(tree_files(copy) - set(source)):
        differing.append(path)
        os.remove(os.path.join(copy, path))
    for path, (content, executable) in sorted(source.items()):
        there = os.path.join(copy, path)
        try:
            with open(there, "rb") as text:
                same = text.read() == content and os.access(there, os.X_OK) == executable
        except OSError:
            same = False
        if same:
            continue
        differing.append(path)
        os.makedirs(os.path.dirname(there), exist_ok=True)
        with open(there, "wb") as text:
            text.write(content)
        os.chmod(there, 0o755 if executable else 0o644)
    return differing


def leftovers(token):
    """The processes that still carry this run's mark in their environment; a token that ends
    in "-" stands for every run of this process."""
    found = []
    needle = ("%s=%s" % (MARK, token)).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as environ:
                variables = environ.read().split(b"\0")
                if any(v == needle or (needle.endswith(b"-") and v.startswith(needle))
                       for v in variables):
                    with open("/proc/%s/cmdline" % entry, "rb") as cmdline:
                        found.append((int(entry), cmdline.read().replace(b"\0", b" ").decode(
                            errors="replace").strip()))
        except OSError:
            continue
    return found


def end_leftovers(token):
    """Ends, by their ids, the processes a test run left behind, and says which they were."""
    left = leftovers(token)
    for pid, _ in left:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline and any(os.path.exists("/proc/%d" % p) for p, _ in left):
        time.sleep(0.1)
    for pid, _ in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return left


def run(command, cwd, environment, output, token=None):
    """Runs a command with its output into the file `output`; returns its status. An interrupt
    reaches the child too (it shares the terminal's process group); the child is waited for."""
    env = dict(os.environ)
    env.update(environment)
    if token is not None:
        env[MARK] = token
    if STOPPING.is_set():
        raise Interrupted()
    with open(output, "w", encoding="utf-8") as out:
        child = subprocess.Popen(command, cwd=cwd, env=env, stdout=out, stderr=subprocess.STDOUT)
        RUNNING.add(child)
        try:
            status = child.wait()
        except BaseException:
            child.send_signal(signal.SIGINT)
            try:
                child.wait(timeout=30)
            except subprocess.TimeoutExpired:
                child.kill()
                child.wait()
            raise
        finally:
            RUNNING.discard(child)
    if STOPPING.is_set():
        raise Interrupted()
    return status


def relative(path):
    return os.path.relpath(path, ROOT)


def build_error(path):
    """The first line of a failed build's log that says why."""
    with open(path, encoding="utf-8", errors="replace") as text:
        lines = [line.strip() for line in text if line.strip()]
    for pattern in (r"\berror\b", r"FAILED:", r"CMake Error"):
        for line in lines:
            if re.search(pattern, line):
                return line
    return lines[-1] if lines else "(no output)"


FAILURE_LINES = (
    re.compile(r"^FAIL!\s"),                        # Qt Test
    re.compile(r"^FAIL:"),                          # the Python drivers
    re.compile(r"^\w*(Error|Exception|Failure)\b.*:"),  # a Python exception's last line
    re.compile(r"^\*\*\*"),                         # ctest's own
    re.compile(r"\b(FAIL|ERROR|Error|error)\b"),
)


def first_failure_line(output):
    """The line that says why, and the one after it where the line ends in a colon."""
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for pattern in FAILURE_LINES:
        for at, line in enumerate(lines):
            if pattern.search(line):
                if line.endswith(":") and at + 1 < len(lines):
                    line += " " + lines[at + 1]
                return line
    return lines[-1] if lines else "(no output)"


def shortened(text, width=150):
    text = text.splitlines()[0] if text else ""
    return text if len(text) <= width else text[:width - 1] + "…"


class Preset:
    """One preset's scratch copy and build directory."""

    def __init__(self, name, jobs):
        self.name = name
        self.jobs = jobs
        self.copy = os.path.join(SCRATCH, name)
        self.relative_build = os.path.join("build", name)
        self.build = os.path.join(self.copy, self.relative_build)
        self.logs = os.path.join(SCRATCH, "logs", name)
        self.environment = PRESET_ENVIRONMENT[name]
        self.available = set()
        self.baseline = {}  # test -> passed, on the unmutated copy
        self.snapshot = {}  # path -> digest, as synced

    def contents(self):
        digests = {}
        for path in tree_files(self.copy):
            with open(os.path.join(self.copy, path), "rb") as text:
                digests[path] = hashlib.sha256(text.read()).hexdigest()
        return digests

    def changed(self):
        """The paths where the copy is no longer as it was synced."""
        now = self.contents()
        return sorted(path for path in set(now) | set(self.snapshot)
                      if now.get(path) != self.snapshot.get(path))

    def prepare(self, source, targets):
        """Syncs and builds the unmutated copy. Returns an error, or None."""
        os.makedirs(self.copy, exist_ok=True)
        os.makedirs(self.logs, exist_ok=True)
        changed = sync(self.copy, source)
        self.snapshot = self.contents()
        log("[%s] copy synced: %d file(s) brought up to the tree" % (self.name, len(changed)))
        if not os.path.exists(os.path.join(self.build, "CMakeCache.txt")):
            output = os.path.join(self.logs, "configure.log")
            status = run(["cmake", "--preset", self.name, "-B", self.relative_build], self.copy,
                         self.environment, output)
            if status != 0:
                return "the configure failed (%s): %s" % (relative(output), build_error(output))
        error = self.make("unmutated", targets)
        if error:
            return error
        output = os.path.join(self.logs, "list.log")
        if run(["ctest", "--test-dir", self.build, "-N"], self.copy, self.environment,
               output) != 0:
            return "ctest -N failed (%s)" % relative(output)
        with open(output, encoding="utf-8") as listed:
            self.available = set(re.findall(r"Test\s+#\d+: (\S+)", listed.read()))
        return None

    def make(self, label, targets):
        output = os.path.join(self.logs, "build-%s.log" % label)
        command = ["cmake", "--build", self.relative_build]
        status = run(command, self.copy, self.environment, output)
        if status == 0 and targets:
            extra = os.path.join(self.logs, "build-%s-targets.log" % label)
            status = run(command + ["--target"] + sorted(targets), self.copy, self.environment,
                         extra)
            output = extra
        if status != 0:
            return "the build failed (%s): %s" % (relative(output), build_error(output))
        return None

    def test(self, label, names):
        """Runs the named tests; returns {name: (status, message, output)} and the processes
        the run left behind. status: passed, failed or notrun."""
        junit = os.path.join(self.logs, "tests-%s.xml" % label)
        if os.path.exists(junit):
            os.remove(junit)
        output = os.path.join(self.logs, "tests-%s.log" % label)
        regex = "^(%s)$" % "|".join(re.escape(name) for name in names)
        token = "%d-%s-%s" % (os.getpid(), self.name, label)
        try:
            run(["ctest", "--test-dir", self.build, "-R", regex, "-j", str(self.jobs),
                 "--output-on-failure", "--output-junit", junit],
                self.copy, self.environment, output, token)
        finally:
            # An interrupted ctest leaves its tests running.
            left = end_leftovers(token)
        results = {}
        if os.path.exists(junit):
            for case in ElementTree.parse(junit).getroot().iter("testcase"):
                name = case.get("name")
                out = case.findtext("system-out") or ""
                failure = case.find("failure")
                status = case.get("status")
                if status == "run" and failure is None:
                    results[name] = ("passed", "", out)
                elif status == "fail" or failure is not None:
                    message = failure.get("message", "") if failure is not None else ""
                    line = first_failure_line(out)
                    if message and message != "Failed":
                        line = "%s: %s" % (message, line)
                    results[name] = ("failed", line, out)
                else:
                    results[name] = ("notrun", first_failure_line(out), out)
        for name in names:
            results.setdefault(name, ("notrun", "ctest reported nothing (%s)" % relative(output),
                                      ""))
        return results, left


def apply_patch(mutation, copy, dry_run):
    command = ["patch", "-p1", "--forward", "--batch", "--fuzz=0", "--no-backup-if-mismatch",
               "--reject-file=-", "-d", copy, "-i", mutation.path]
    if dry_run:
        command.append("--dry-run")
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode == 0, " | ".join(
        line.strip() for line in (done.stdout + done.stderr).splitlines() if line.strip())


class Outcome:
    def __init__(self, mutation):
        self.mutation = mutation
        self.verdict = None   # KILLED, SURVIVED, ERROR
        self.detail = ""
        self.notes = []
        self.seconds = 0.0
        self.killers = []     # (preset, test, its first failure line)
        self.passed = []
        self.errors = []
        self.lock = threading.Lock()

    def add(self, seconds=0.0, error=None, note=None, killer=None, passed=None):
        with self.lock:
            self.seconds += seconds
            if error:
                self.errors.append(error)
            if note:
                self.notes.append(note)
            if killer:
                self.killers.append(killer)
            if passed:
                self.passed.append(passed)


def mutate(preset, mutation, outcome):
    """Applies one mutation to the preset's copy, builds, tests, and puts the files back."""
    names = mutation.tests[preset.name]
    present = [name for name in names if name in preset.available]
    missing = [name for name in names if name not in preset.available]
    if missing:
        outcome.add(note="%s: not in this build: %s" % (preset.name, " ".join(missing)))
    broken = [name for name in present if not preset.baseline.get(name, True)]
    if broken:
        outcome.add(note="%s: fail unmutated, not counted: %s" % (preset.name, " ".join(broken)))
    counted = [name for name in present if name not in broken]
    if not counted:
        return
    originals = {}
    for file in mutation.files:
        path = os.path.join(preset.copy, file)
        if not os.path.isfile(path):
            outcome.add(error="%s: the diff changes %s, which the tree lacks" % (preset.name, file))
            return
        with open(path, "rb") as text:
            originals[file] = text.read()
    applies, said = apply_patch(mutation, preset.copy, dry_run=True)
    if not applies:
        outcome.add(error="%s: the diff does not apply: %s" % (preset.name, said))
        return
    try:
        applies, said = apply_patch(mutation, preset.copy, dry_run=False)
        if not applies:
            outcome.add(error="%s: the diff does not apply: %s" % (preset.name, said))
            return
        error = preset.make(mutation.name, mutation.targets.get(preset.name, []))
        if error:
            outcome.add(error="%s: %s" % (preset.name, error))
            return
        results, left = preset.test(mutation.name, counted)
    finally:
        # Put back as it was, with the time of now, so that the next build rebuilds it.
        for file, content in originals.items():
            with open(os.path.join(preset.copy, file), "wb") as text:
                text.write(content)
    if left:
        outcome.add(note="%s: ended %d process(es) the tests left behind: %s" % (
            preset.name, len(left), "; ".join(command for _, command in left)))
    for name in counted:
        status, line, _ = results[name]
        if status == "failed":
            outcome.add(killer=(preset.name, name, line))
        elif status == "passed":
            outcome.add(passed=name)
        else:
            outcome.add(error="%s: %s did not run: %s" % (preset.name, name, line))


def judge(outcome):
    m = outcome.mutation
    if outcome.killers:
        # The first in the order the mutation names them, whichever preset ended first.
        outcome.killers.sort(key=lambda k: (PRESETS.index(k[0]), m.tests[k[0]].index(k[1])))
        _, name, line = outcome.killers[0]
        outcome.verdict = "KILLED"
        outcome.detail = "%s: %s" % (name, line)
        if len(outcome.killers) > 1:
            outcome.detail += "  (also: %s)" % " ".join(n for _, n, _ in outcome.killers[1:])
    elif outcome.errors:
        outcome.verdict = "ERROR"
        outcome.detail = outcome.errors[0]
    elif not outcome.passed:
        outcome.verdict = "ERROR"
        outcome.detail = "none of its tests ran: %s" % " ".join(
            name for preset in m.presets() for name in m.tests[preset])
    else:
        outcome.verdict = "SURVIVED"
        outcome.detail = "passed: %s" % " ".join(outcome.passed)


def run_preset(name, using, source, args, outcomes):
    try:
        preset_run(name, using, source, args, outcomes)
    except Interrupted:
        pass


def preset_run(name, using, source, args, outcomes):
    """One preset's part: the unmutated copy built and tested, then each mutation in turn."""
    preset = Preset(name, max(1, args.jobs))
    started = time.monotonic()
    targets = set()
    for m in using:
        targets.update(m.targets.get(name, []))
    error = preset.prepare(source, targets)
    if error:
        log("[%s] %s" % (name, error))
        for m in using:
            outcomes[m.name].add(error="%s: unmutated copy: %s" % (name, error))
        return
    log("[%s] unmutated copy built in %.0f s" % (name, time.monotonic() - started))
    if not args.no_baseline:
        named = sorted({t for m in using for t in m.tests[name] if t in preset.available})
        if named:
            started = time.monotonic()
            results, left = preset.test("unmutated", named)
            preset.baseline = {t: results[t][0] == "passed" for t in named}
            failing = [t for t in named if not preset.baseline[t]]
            log("[%s] unmutated: %d test(s) in %.0f s%s" % (
                name, len(named), time.monotonic() - started,
                "; failing already: " + "; ".join(
                    "%s (%s)" % (t, results[t][1]) for t in failing) if failing else ""))
            if left:
                log("[%s] ended %d process(es) the unmutated tests left behind"
                    % (name, len(left)))
    for m in using:
        started = time.monotonic()
        outcome = outcomes[m.name]
        try:
            mutate(preset, m, outcome)
        finally:
            outcome.add(seconds=time.monotonic() - started)
            # The copy must be as it was synced, byte for byte, before the next mutation.
            changed = preset.changed()
            if changed:
                outcome.add(error="%s: the copy was not put back: %s"
                            % (name, " ".join(changed)))
                log("[%s] the copy differs after %s, synced again: %s"
                    % (name, m.name, " ".join(changed)))
                sync(preset.copy, source)
                preset.snapshot = preset.contents()
        log("[%s] %s done in %.0f s" % (name, m.name, time.monotonic() - started))


def list_mutations(mutations):
    for m in mutations.values():
        log("%s\n    %s" % (m.name, m.title))
        for preset in m.presets():
            log("    %s: %s" % (preset, " ".join(m.tests[preset])))


def main():
    parser = argparse.ArgumentParser(
        description=__doc__.splitlines()[0],
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__.split("\n\n", 2)[2])
    parser.add_argument("names", nargs="*", metavar="NAME", help="the mutations to run")
    parser.add_argument("--list", action="store_true", help="list the mutations and stop")
    parser.add_argument("-j", "--jobs", type=int, default=1, help="tests run at once")
    parser.add_argument("--no-baseline", action="store_true",
                        help="do not first run the tests on the unmutated copy")
    parser.add_argument("--preset", action="append", choices=PRESETS,
                        help="only this preset's builds and tests (repeatable)")
    parser.add_argument("--parallel", action="store_true",
                        help="the presets at once, each with its own copy (else one by one)")
    parser.add_argument("--head", action="store_true",
                        help="copy the committed tree (HEAD) instead of the working tree")
    parser.add_argument("--mutations", default=MUTATIONS, metavar="DIR",
                        help="the folder of the .patch files (default: scripts/mutations)")
    args = parser.parse_args()

    mutations = load_mutations(args.mutations)
    if args.list:
        signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quietly, into head or less
        list_mutations(mutations)
        return 0
    unknown = [name for name in args.names if name not in mutations]
    if unknown:
        parser.error("no such mutation: %s (see --list)" % " ".join(unknown))
    chosen = [mutations[name] for name in (args.names or mutations)]
    outcomes = {m.name: Outcome(m) for m in chosen}

    source = committed_tree() if args.head else working_tree()
    presets = [name for name in PRESETS if (not args.preset or name in args.preset)
               and any(name in m.tests for m in chosen)]
    work = [(name, [m for m in chosen if name in m.tests]) for name in presets]
    try:
        if args.parallel:
            threads = [threading.Thread(target=run_preset, args=(name, using, source, args,
                                                                  outcomes)) for name, using in work]
            for thread in threads:
                thread.start()
            for thread in threads:
                while thread.is_alive():
                    thread.join(0.5)
        else:
            for name, using in work:
                run_preset(name, using, source, args, outcomes)
    except KeyboardInterrupt:
        STOPPING.set()
        for child in list(RUNNING):
            child.send_signal(signal.SIGINT)
        for thread in threading.enumerate():
            if thread is not threading.current_thread():
                thread.join()
        left = end_leftovers("%d-" % os.getpid())
        log("mutate: interrupted; the copies are put back%s"
            % ("; ended %d process(es) the tests left" % len(left) if left else ""))
        return 130

    log("")
    log("%-36s %-9s %6s  %s" % ("mutation", "verdict", "time", "detail"))
    report = []
    for m in chosen:
        outcome = outcomes[m.name]
        judge(outcome)
        log("%-36s %-9s %5.0fs  %s" % (m.name, outcome.verdict, outcome.seconds,
                                        shortened(outcome.detail)))
        for note in outcome.notes:
            log("%-36s %-9s %6s  note: %s" % ("", "", "", shortened(note)))
        report.append("%s %s %.0fs\n  tests: %s\n  %s\n%s" % (
            m.name, outcome.verdict, outcome.seconds,
            "; ".join("%s: %s" % (p, " ".join(m.tests[p])) for p in m.presets()),
            outcome.detail, "".join("  note: %s\n" % note for note in outcome.notes)))
    os.makedirs(os.path.join(SCRATCH, "logs"), exist_ok=True)
    with open(os.path.join(SCRATCH, "logs", "report.txt"), "w", encoding="utf-8") as text:
        text.write("\n".join(report))
    log("(in full: %s)" % relative(os.path.join(SCRATCH, "logs", "report.txt")))
    bad = [m.name for m in chosen if outcomes[m.name].verdict != "KILLED"]
    log("")
    log("%d mutation(s): %d killed, %d survived, %d error(s)" % (
        len(chosen), len(chosen) - len(bad),
        sum(outcomes[n].verdict == "SURVIVED" for n in bad),
        sum(outcomes[n].verdict == "ERROR" for n in bad)))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
