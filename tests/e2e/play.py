"""Real input helpers the X drivers share: the cheat box answered by typing into it, and the
proof that the game went on after a click that must not end it."""

import contextlib
import time

from Xlib import X, Xatom

import driver
from driver import form1

WAIT = 10  # seconds for the game to answer a click or to open or close a box
CHEAT = driver.middle("Command5")


def wait_for_dialog(session, title, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        driver.check(session.running(), "the game ended while opening %r" % title)
        found = session.xdotool("search", "--onlyvisible", "--name", "^%s$" % title,
                                check_status=False).split()
        if found:
            return found[0]
        time.sleep(0.05)
    raise driver.Failure("no dialog titled %r appeared" % title)


def wait_gone(session, dialog, timeout=WAIT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shown = session.xdotool("search", "--onlyvisible", "--name", ".", check_status=False)
        if dialog not in shown.split():
            return
        time.sleep(0.05)
    raise driver.Failure("dialog %s did not close" % dialog)


def primary_selection(session, timeout=WAIT):
    """The text of the X PRIMARY selection, asked of its owner as any X client asks it."""
    x = session.x
    window = x.screen().root.create_window(0, 0, 1, 1, 0, x.screen().root_depth)
    target, prop = x.intern_atom("UTF8_STRING"), x.intern_atom("KUZMERKA_PRIMARY")
    window.convert_selection(Xatom.PRIMARY, target, prop, X.CurrentTime)
    x.flush()
    deadline = time.monotonic() + timeout
    try:
        while time.monotonic() < deadline:
            while x.pending_events():
                event = x.next_event()
                if event.type == X.SelectionNotify and event.requestor == window:
                    driver.check(event.property != X.NONE,
                                 "the PRIMARY selection's owner refused it as UTF-8 text")
                    return window.get_full_property(prop, target).value.decode("utf-8")
            time.sleep(0.02)
        raise driver.Failure("no answer to a request for the PRIMARY selection")
    finally:
        window.destroy()
        x.flush()


def map_characters(session, texts):
    """Gives every character of texts that the keyboard map lacks a key of its own, before
    the game starts and reads the map. xdotool types such a character by remapping a key for
    a moment, and a client that has not read the new map yet loses it (seen: the first of
    three full-width digits)."""
    x = session.x
    first = x.display.info.min_keycode
    count = x.display.info.max_keycode - first + 1
    keymap = x.get_keyboard_mapping(first, count)
    known = {keysym for keysyms in keymap for keysym in keysyms}
    wanted = []
    for character in sorted({character for text in texts for character in text}):
        keysym = ord(character) if ord(character) < 0x100 else 0x1000000 + ord(character)
        if keysym not in known:
            wanted.append(keysym)
    free = [first + index for index, keysyms in enumerate(keymap) if not any(keysyms)]
    driver.check(len(free) >= len(wanted), "the keyboard map has %d free keys for %d "
                 "characters" % (len(free), len(wanted)))
    width = len(keymap[0])
    for keycode, keysym in zip(free, wanted):
        x.change_keyboard_mapping(keycode, [(keysym,) * width])
    x.sync()


def answer_cheat(session, text):
    """Opens the cheat box, types text into it key by key and presses Return; fails unless
    the box's field holds the text to the letter before Return, read back through the
    selection that selecting all of it makes."""
    session.click(*CHEAT)
    box = wait_for_dialog(session, form1.TEXTS["cheatTitle"])
    session.xdotool("windowfocus", "--sync", box)
    if text:
        session.xdotool("type", "--delay", "20", text)
        session.xdotool("key", "ctrl+a")
        typed = primary_selection(session)
        driver.check(typed == text, "the cheat box's field holds %r after typing %r"
                     % (typed, text))
    session.xdotool("key", "Return")
    wait_gone(session, box)


def close_error_box(session):
    error = wait_for_dialog(session, form1.TEXTS["errorTitle"])
    session.xdotool("windowfocus", "--sync", error)
    session.xdotool("key", "Return")
    wait_gone(session, error)


def went_on(session, what):
    """Fails unless the game answers a click after what, by opening the cheat box (closed
    again, with its error box, by Escape and Return): X delivers the clicks in order, so an
    answer to the later one proves the game did not end on what. The box is there in every
    state and changes nothing."""
    try:
        session.click(*CHEAT)
        box = wait_for_dialog(session, form1.TEXTS["cheatTitle"])
        session.xdotool("windowfocus", "--sync", box)
        session.xdotool("key", "Escape")
        wait_gone(session, box)
        close_error_box(session)
        return
    except driver.Failure as failure:
        if session.running():
            with contextlib.suppress(driver.Failure):
                session.wait_exit(WAIT)
        if session.running():
            raise driver.Failure("after %s the game, still running, did not answer a click "
                                 "on Cheat: %s" % (what, failure)) from None
    raise driver.Failure("%s ended the game (status %d)" % (what, session.game.poll()))
