"""Messages another program forges, sent and posted from the probe, against the rule of what the
window takes: a click from a disabled command button (WM_COMMAND, BM_CLICK), the hop timer's
WM_TIMER while Timer1 is off, BM_SETCHECK on an option, a WM_COMMAND naming the picture, which
has no window to send one. Each is refused, and the game is as it
was: its controls as the probe reads them (text, enabled, visible, checked, focused), the score
and the help text as a screen reader reads them, and every pixel of the window. A posted click
of the enabled "?" beside them shows that forged messages reach the game at all. After a refused
BM_SETCHECK the Right arrow still picks the next option. Every case runs, and each failure is
named; after one, the next case starts a new game."""

import contextlib
import os
import sys

import winedriver
from winedriver import CAPTIONS as COMMAND_CAPTIONS
from winedriver import COLUMNS, COMMANDS, HELP, SCORE, Failure, check

HOP_TIMER = 1  # the window's timer id for Timer1
MAX_SCORE = winedriver.form1.MAX_SCORE
STATES = ["ready", "stopped", "picked", "max"]

# state, how, message, control ("command", n) / ("option", column) / ("design", name) / None,
# value, and what the message did where the window took it against the rule. The states come in
# the order a game reaches them; a case whose message is taken (the last item None) expects the
# help text shown.
CASES = [
    ("ready", "send", "WM_COMMAND", ("command", 4), 0, "the disabled Vyhodnoť evaluated"),
    ("ready", "post", "WM_COMMAND", ("command", 4), 0, "the disabled Vyhodnoť evaluated"),
    ("ready", "send", "BM_CLICK", ("command", 2), 0, "the disabled Stop stopped"),
    ("ready", "post", "BM_CLICK", ("command", 2), 0, "the disabled Stop stopped"),
    ("ready", "post", "WM_TIMER", None, HOP_TIMER, "a tick with Timer1 off hopped"),
    ("ready", "send", "WM_TIMER", None, HOP_TIMER, "a tick with Timer1 off hopped"),
    ("ready", "send", "BM_SETCHECK", ("option", 3), 1, "a disabled option shows checked"),
    ("ready", "post", "BM_SETCHECK", ("option", 3), 1, "a disabled option shows checked"),
    ("stopped", "post", "WM_TIMER", None, HOP_TIMER, "a tick after Stop moved the ball"),
    ("stopped", "send", "WM_TIMER", None, HOP_TIMER, "a tick after Stop moved the ball"),
    ("stopped", "send", "WM_COMMAND", ("command", 1), 0, "the disabled Start started"),
    ("stopped", "post", "WM_COMMAND", ("command", 6), 0, None),
    ("picked", "send", "BM_SETCHECK", ("option", 0), 0, "the pick's check mark was cleared"),
    ("picked", "post", "BM_SETCHECK", ("option", 2), 1, "an option shows checked unpicked"),
    # Last of its state: the Right arrow then picks option 1.
    ("picked", "send", "BM_SETCHECK", ("option", 1), 1, "an option shows checked unpicked"),
    ("max", "send", "WM_COMMAND", ("command", 1), 0, "the disabled Start started at MAX"),
    ("max", "post", "WM_COMMAND", ("command", 1), 0, "the disabled Start started at MAX"),
    ("max", "send", "BM_CLICK", ("command", 1), 0, "the disabled Start started at MAX"),
    # The picture, which shows whole at MAX, is no child window: a click of it comes only as
    # WM_LBUTTONUP on the form, never as WM_COMMAND.
    ("max", "send", "WM_COMMAND", ("design", "Image1"), 0, "a WM_COMMAND ended the game"),
]


def game_status(session):
    status = session.game.poll()
    if status is None:
        return "the game still runs (pid %d)" % session.game.pid
    return "the game has ended with status %d" % status


def wineservers(session):
    """The wineservers that serve the session's prefix: the directory of each, by pid."""
    marker = ("WINEPREFIX=" + session.prefix).encode()
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as cmdline:
                program = os.path.basename(cmdline.read().split(b"\0")[0])
            with open("/proc/%s/environ" % pid, "rb") as environ:
                environment = environ.read().split(b"\0")
            directory = os.readlink("/proc/%s/cwd" % pid)
        except OSError:
            continue
        if program.startswith(b"wineserver") and marker in environment:
            found[int(pid)] = directory
    return found


def window_lost(game, answer):
    """Why the probe found no game window, from what it said, the game's process, the X
    display and the prefix's wineservers: a program of the prefix reaches the game's server
    by its directory, and one that finds none there starts a server of its own."""
    session = game.session
    probe = session.last_probe or {}
    shown = session.xdotool("search", "--name", "^%s$" % winedriver.TITLE,
                            check_status=False).split()
    servers = wineservers(session)
    unreachable = ["%s (now %s)" % (where, servers.get(pid, "ended")) for pid, where
                   in game.servers.items() if servers.get(pid) != where
                   or not os.path.exists(os.path.join(where, "socket"))]
    if session.game.poll() is not None:
        cause = "the game has ended"
    elif not shown:
        cause = "the game runs, but its window is gone from the display"
    elif unreachable:
        cause = ("the game runs and shows its window, but its wineserver cannot be reached at "
                 "%s, so the probe started one of its own" % ", ".join(unreachable))
    else:
        cause = "the game runs and shows its window, but the probe did not find it"
    return ("the probe found no game window: %s. The probe %s answered %s with status %s, "
            "saying on stderr %r; X windows titled %r: %s; the prefix's wineservers at the "
            "game's start: %s, now: %s"
            % (cause, probe.get("args"), answer, probe.get("status"), probe.get("stderr"),
               winedriver.TITLE, shown or "none", game.servers, servers))


def described(game):
    """The probe's description of the game's window, which names its controls."""
    state = game.session.probe()
    if "children" not in state:
        raise Failure(window_lost(game, state))
    return state


def probed(game, key, *args):
    """A probe command's answer, which holds key where the probe found the window and did its
    part."""
    answer = game.session.probe(*args)
    if not answer:
        raise Failure(window_lost(game, answer))
    check(key in answer, "probe %s: %s" % (args, answer))
    return answer


def control_id(session, state, control):
    kind, number = control
    if kind == "design":
        return number  # the probe finds its id
    found = (session.command(state, number) if kind == "command"
             else session.option_button(state, number))
    return found["id"]


def snapshot(game):
    """The game as other programs see it: controls, score, help text, pixels."""
    session = game.session
    state = described(game)
    tree = session.accessible()
    return {
        "controls": state["children"],
        "score": winedriver.item_at(tree, state, SCORE)["name"],
        "help": winedriver.shown(winedriver.item_at(tree, state, HELP)),
        "pixels": session.grab(),
    }


def differences(before, after):
    said = []
    for old, new in zip(before["controls"], after["controls"]):
        changed = {key: (old[key], new[key]) for key in old if old[key] != new[key]}
        if changed:
            said.append("%s %r: %s" % (old["class"], old["text"], changed))
    for key in ("score", "help"):
        if before[key] != after[key]:
            said.append("%s %r -> %r" % (key, before[key], after[key]))
    if before["pixels"].tobytes() != after["pixels"].tobytes():
        first, second = before["pixels"], after["pixels"]
        changed = [(x, y) for x in range(first.width) for y in range(first.height)
                   if first.getpixel((x, y)) != second.getpixel((x, y))]
        xs, ys = [x for x, _ in changed], [y for _, y in changed]
        said.append("%d pixels within (%d, %d)-(%d, %d)" % (
            len(changed), min(xs), min(ys), max(xs), max(ys)))
    return said


class Game:
    """One game in its own session, brought forward from state to state."""

    def __init__(self, exe, probe, template):
        self.stack = contextlib.ExitStack()
        self.session = self.stack.enter_context(winedriver.Session(exe, probe, template))
        try:
            self.session.start()
            self.session.focus_window()
        except BaseException:
            # The session ends, and a failure quotes what the game said.
            if not self.stack.__exit__(*sys.exc_info()):
                raise
        self.servers = wineservers(self.session)
        self.state = "ready"

    def close(self):
        self.stack.close()

    def reach(self, wanted):
        while self.state != wanted:
            step = {"ready": self.stop_a_turn, "stopped": self.pick_first,
                    "picked": self.play_to_max}[self.state]
            step()
            self.state = STATES[STATES.index(self.state) + 1]

    def stop_a_turn(self):
        s = self.session
        s.press(COMMANDS[1])
        s.wait_for(lambda state: s.text_box(state, 2)["text"] != "", "a first tick")
        s.press(COMMANDS[2])
        s.wait_for(lambda state: s.option_button(state, 0)["enabled"], "Stop")

    def pick_first(self):
        # A real click, which gives the option the focus as well.
        s = self.session
        s.press(winedriver.option(0))
        s.wait_for(lambda state: s.text_box(state, 1)["text"] == "0"
                   and s.option_button(state, 0)["focused"], "the pick of option 0")

    def play_to_max(self):
        s = self.session
        s.press(COMMANDS[4])
        state = s.wait_for(lambda state: not s.command(state, 4)["enabled"], "the evaluation")
        score = int(winedriver.item_at(s.accessible(), state, SCORE)["name"])
        ids = [s.command(state, n)["id"] for n in (1, 2, 4)] + [s.text_box(state, 2)["id"]]
        ids += [s.option_button(state, c)["id"] for c in range(COLUMNS)]
        probed(self, "played", "play", str(MAX_SCORE - score), *map(str, ids))
        state = described(self)
        check(winedriver.item_at(s.accessible(), state, SCORE)["name"] == "MAX",
              "the game did not reach MAX")
        check(not s.command(state, 1)["enabled"], "Start enabled at MAX")

    def right_picks_next(self):
        s = self.session
        s.focus_window()
        s.key("Right")
        s.wait_for(lambda state: s.text_box(state, 1)["text"] == "1"
                   and [s.option_button(state, c)["checked"] for c in range(COLUMNS)]
                   == [int(c == 1) for c in range(COLUMNS)],
                   "the Right arrow picking option 1 alone", timeout=5)


def run_case(game, case):
    state_name, how, message, control, value, fault = case
    s = game.session
    game.reach(state_name)
    probed(game, "settled", "settle")
    before = snapshot(game)
    target = control_id(s, described(game), control) if control else value
    probed(game, "sent" if how == "send" else "posted",
           "forge", how, message, str(target), *([str(value)] if control else []))
    try:
        after = snapshot(game)
    except Failure as failure:
        raise Failure("%s: %s" % (fault or "a taken message", failure)) from None
    if fault is None:
        check(after["help"] and not before["help"],
              "a %s %s was not taken: the help text did not show" % (how, message))
        return
    problems = []
    said = differences(before, after)
    if said:
        problems.append("%s; the game changed: %s" % (fault, "; ".join(said)))
    if case is [c for c in CASES if c[0] == "picked"][-1]:
        try:
            game.right_picks_next()
        except Failure as failure:
            problems.append(str(failure))
    check(not problems, "; and ".join(problems))


def case_name(case):
    state, how, message, control, value, _ = case
    if control is None:
        target = "the window, timer %d" % value
    elif control[0] == "command":
        target = "%s (Command%d)" % (COMMAND_CAPTIONS[control[1]], control[1])
    elif control[0] == "design":
        target = control[1]
    else:
        target = "Option1(%d)" % control[1] + (", %d" % value if message == "BM_SETCHECK" else "")
    then = ", then Right" if case is [c for c in CASES if c[0] == "picked"][-1] else ""
    return "%s: %s %s, %s%s" % (state, "sent" if how == "send" else "posted", message, target, then)


def test(exe, probe, template):
    failures = []
    game = None
    try:
        for case in CASES:
            name = case_name(case)
            game = game or Game(exe, probe, template)
            try:
                run_case(game, case)
                print("ok:", name)
            except Failure as failure:
                # Whatever failed may be the game's doing: the failure says whether the game
                # still runs and what it said.
                failures.append("%s: %s; %s\n  %s" % (
                    name, failure, game_status(game.session),
                    winedriver.game_said(game.session.game_log)))
                print("FAILED:", failures[-1])
                game.close()
                game = None
    finally:
        if game:
            game.close()
    check(not failures, "%d of %d cases failed:\n  %s" % (
        len(failures), len(CASES), "\n  ".join(failures)))


if __name__ == "__main__":
    winedriver.main(test)
