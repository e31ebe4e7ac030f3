"""What the game announces to assistive technology by itself, as a sequence: a scripted session
played through the accessibility bus (turns, "?", a wrong code, a cancelled cheat, the codes),
every announcement event the game sent during it recorded in order, and the whole list held to
what the fixture says is announced: one for each result, each cheat that changed the
display and each "?", none for anything else.

An announcement is what a screen reader presents with no move by the player: a notification
becoming showing (its name, and its description, the score beside a result), or an
object:announcement event (its text)."""

import time

import atspi_session
import driver
import test_atspi
from atspi_session import Atspi, Role
from driver import form1
from test_atspi import (CANCEL_BUTTON, CHEAT_TITLE, CODES, ERROR_TITLE, EVALUATE, HELP,
                        OK_BUTTON, OPTIONS, START, STOP, box, button, gone, open_cheat_box,
                        press_in, score_of_label, text_boxes_showing, wait_options,
                        wait_picked)

BALL_BOX = form1.spoken_name("Text2")
PICTURE = form1.spoken_name("Image1")
WRONG_CODE = form1.TEXTS["notCodes"][1]
KINDS = ("object:state-changed:showing", "object:announcement")


class Said:
    def __init__(self, name, description=""):
        self.name, self.description = name, description

    def key(self):
        return self.name, self.description

    def __eq__(self, other):
        return self.key() == other.key()

    def __repr__(self):
        return repr(self.name) + (" (%r)" % self.description if self.description else "")


def result(right, score):
    """A result as the fixture says it is announced: its word, with the new score beside."""
    return Said(form1.result_text(right), form1.result_description(score))


def cheat_said(codes):
    """What the fixture says a run of codes announces, one after the other."""
    for entry in form1.SPOKEN["cheatSequences"]:
        if entry["codes"] == list(codes):
            return [Said(said) for said in entry["said"]]
    raise KeyError("the fixture names no announcements for the codes %s" % (codes,))


class Recorder:
    """Every announcement event of the game, in order, read as it arrives."""

    def __init__(self, pid):
        self.pid = pid
        self.said = []
        self.listener = Atspi.EventListener.new(self.heard)
        for kind in KINDS:
            driver.check(self.listener.register(kind), "could not listen to %s" % kind)

    def heard(self, event):
        source = event.source
        if source is None or atspi_session.safe(source.get_process_id) != self.pid:
            return
        if event.type == "object:announcement":
            self.said.append(Said(str(event.any_data)))
        elif event.type == "object:state-changed:showing" and event.detail1 == 1 \
                and atspi_session.safe(source.get_role) == Role.NOTIFICATION:
            self.said.append(Said(atspi_session.safe(source.get_name, ""),
                                  atspi_session.safe(source.get_description, "")))


def barrier(desk):
    """Returns once the game has answered a call sent after everything it did so far: the
    events it sent before the answer come in first, on the same connection."""
    for _ in range(2):
        box(desk, BALL_BOX)
        atspi_session.pump()


class Script:
    """The scripted session; settle(since, what, hopping) waits for a listener to answer a
    step, as a screen reader does, before the next (hopping: the ball hops meanwhile)."""

    def __init__(self, desk, score=0, settle=None):
        self.desk = desk
        self.score = score
        self.settle = settle or (lambda since, what, hopping: None)
        self.recorder = Recorder(desk.pid)
        self.groups = []  # what, expected, [(step, said)]

    def step(self, what, action):
        mark = len(self.recorder.said)
        since = time.monotonic()
        action()
        barrier(self.desk)
        self.settle(since, what, what == START)
        barrier(self.desk)
        self.groups[-1][2].append((what, self.recorder.said[mark:]))

    def group(self, what, expected, steps):
        self.groups.append((what, expected, []))
        for name, action in steps:
            self.step(name, action)

    # The steps.

    def start(self):
        button(self.desk, START).do("Press")
        self.desk.wait_usable(Role.PUSH_BUTTON, STOP)

    def stop(self):
        button(self.desk, STOP).do("Press")
        wait_options(self.desk)
        test_atspi.check_ball_hidden(self.desk)

    def ball(self):
        """Where the ball hides: the column the ball's box last read (hidden or not, a client
        reads it), or the first ball's before any hop."""
        text = box(self.desk, BALL_BOX)
        return int(text) if text else form1.GAME["firstBallColumn"]

    def pick(self, right):
        ball = self.ball()
        option = OPTIONS[ball if right else (ball + 1) % form1.COLUMNS]
        self.desk.find("radio button %r" % option, role=Role.RADIO_BUTTON,
                       name=option).do("Toggle")
        wait_picked(self.desk, option)
        self.desk.wait_usable(Role.PUSH_BUTTON, EVALUATE)
        return ball

    def evaluate(self, ball, right):
        self.score += 1 if right else -1
        shown = form1.shown_score(self.score)
        button(self.desk, EVALUATE).do("Press")
        atspi_session.wait_until(
            lambda: [node for node in self.desk.tree() if node.role == Role.LABEL
                     and score_of_label(node.name) == shown],
            "the score label showing %s after Vyhodnoť" % shown)
        self.desk.wait_usable(Role.PUSH_BUTTON, START)
        revealed = test_atspi.balls_showing(self.desk)
        driver.check(revealed == [ball], "Vyhodnoť showed the ball in columns %s, where the "
                     "ball's box said %d" % (revealed, ball))

    def turn(self, right):
        picked = {}
        self.group("a %s turn" % ("right" if right else "wrong"),
                   [result(right, self.score + (1 if right else -1))],
                   [(START, self.start), (STOP, self.stop),
                    ("a pick", lambda: picked.update(ball=self.pick(right))),
                    (EVALUATE, lambda: self.evaluate(picked["ball"], right))])

    def help(self):
        rule = form1.TEXTS["rule"]
        self.group('"?"', [Said(form1.said_help())], [('"?"', lambda: (
            button(self.desk, HELP).do("Press"),
            self.desk.find("the rule showing after \"?\"", role=Role.LABEL, name=rule,
                           showing=True)))])

    def answer(self, code):
        """Types code into the cheat box and presses OK."""
        dialog, field = open_cheat_box(self.desk)
        driver.check(Atspi.EditableText.insert_text(field.accessible, 0, code,
                                                    len(code.encode())),
                     "EditableText refused to insert %r into the cheat box's field" % code)
        driver.check(field.text() == code, "the cheat box's field reads %r after inserting %r"
                     % (field.text(), code))
        press_in(self.desk, dialog, OK_BUTTON)
        gone(self.desk, CHEAT_TITLE)

    def error_box(self, what):
        error = self.desk.find("the error box %r after %s" % (ERROR_TITLE, what), depth=1,
                               name=ERROR_TITLE)
        press_in(self.desk, error, OK_BUTTON)
        gone(self.desk, ERROR_TITLE)

    def wrong_code(self):
        what = "the wrong code %r" % WRONG_CODE
        self.group(what, [], [(what, lambda: (self.answer(WRONG_CODE), self.error_box(what)))])

    def cancel(self):
        def cancelled():
            dialog, _ = open_cheat_box(self.desk)
            press_in(self.desk, dialog, CANCEL_BUTTON)
            gone(self.desk, CHEAT_TITLE)
            self.error_box("a cancelled cheat")
        self.group("a cancelled cheat", [], [("a cancelled cheat", cancelled)])

    def effect(self, code):
        """Waits for what a code shows, where it shows anything."""
        desk = self.desk
        if code == CODES["showAll"]:
            desk.find("the whole picture showing after %s" % code, name=PICTURE, showing=True)
        elif code == CODES["showBoxes"]:
            atspi_session.wait_until(lambda: len(text_boxes_showing(desk)) == 2,
                                     "the two text boxes showing after %s" % code)

    def codes(self, codes):
        self.group("the codes %s" % ", ".join(codes), cheat_said(codes),
                   [("the code %s" % code, lambda code=code: (self.answer(code),
                                                              self.effect(code)))
                    for code in codes])

    def play(self):
        self.turn(right=False)
        self.turn(right=True)
        self.help()
        self.wrong_code()
        self.cancel()
        self.codes([CODES["hidePatches"]])
        self.codes([CODES["showAll"], CODES["hidePatches"]])
        self.codes([CODES["showBoxes"], CODES["showBoxes"]])
        self.turn(right=True)
        return self

    def expected(self):
        return [said for _, expected, _ in self.groups for said in expected]

    def said(self):
        return [said for _, _, steps in self.groups for _, step in steps for said in step]

    def account(self):
        """Each group's expected and recorded announcements, step by step."""
        lines = []
        for what, expected, steps in self.groups:
            lines.append("  %s: expected %s" % (what, expected or "none"))
            for step, said in steps:
                lines.append("    %s: %s" % (step, said or "none"))
        return "\n".join(lines)

    def check(self):
        """The whole ordered list of announcements against the fixture's."""
        barrier(self.desk)
        said = self.said()
        late = self.recorder.said[len(said):]
        driver.check(said == self.expected() and not late,
                     "the game announced %s%s, where %s are due:\n%s"
                     % (said, " and later %s" % late if late else "", self.expected(),
                        self.account()))
