"""The real binary under a real window manager, openbox on Xvfb: the main window asks for its
fixed size and carries its icon and the class the desktop entry names; the cheat box, and
the error box after it, are transient for it and modal; and closing the window from the window
manager, as a player does, ends the program with status 0."""

import configparser
import os
import time

from Xlib import X, protocol

import desktop
import driver
from driver import form1

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
CHEAT = driver.middle("Command5")


def startup_wm_class():
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    path = os.path.join(SOURCE, "packaging", "app.desktop.in")
    with open(path, encoding="utf-8") as entry:
        parser.read_file(entry)
    value = parser["Desktop Entry"].get("StartupWMClass")
    driver.check(value, "packaging/app.desktop.in names no StartupWMClass")
    return value


def check_fixed_size(session, window):
    hints = desktop.size_hints(session, window)
    for kind in ("minimum", "maximum"):
        driver.check(hints.get(kind) == driver.CLIENT_SIZE,
                     "WM_NORMAL_HINTS %s size is %s, not %d x %d (hints: %s)"
                     % (kind, hints.get(kind), *driver.CLIENT_SIZE, hints))
    _, _, width, height = session.geometry()
    driver.check((width, height) == driver.CLIENT_SIZE,
                 "under openbox the client area is %d x %d" % (width, height))
    # Openbox reads the hints: it offers neither resizing nor maximising such a window.
    allowed = desktop.atoms(session, window, "_NET_WM_ALLOWED_ACTIONS")
    driver.check("_NET_WM_ACTION_CLOSE" in allowed,
                 "openbox does not offer to close the window: %s" % sorted(allowed))
    offered = allowed & {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                         "_NET_WM_ACTION_MAXIMIZE_VERT"}
    driver.check(not offered, "openbox offers %s on a fixed-size window" % sorted(offered))


def icons(session, window):
    """The images of _NET_WM_ICON: (width, height, ARGB pixels) each."""
    prop = session.x.create_resource_object("window", window).get_full_property(
        session.x.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
    driver.check(prop is not None and prop.format == 32, "the window has no _NET_WM_ICON")
    data, images = list(prop.value), []
    while len(data) >= 2:
        width, height = data[0], data[1]
        driver.check(width > 0 and height > 0 and len(data) >= 2 + width * height,
                     "_NET_WM_ICON is malformed at a %d x %d image" % (width, height))
        images.append((width, height, data[2:2 + width * height]))
        data = data[2 + width * height:]
    driver.check(not data, "_NET_WM_ICON has %d stray values at its end" % len(data))
    return images


def check_icon(session, window):
    images = icons(session, window)
    sizes = [(width, height) for width, height, _ in images]
    usable = [(width, pixels) for width, height, pixels in images
              if width == height and (width in (16, 32) or width > 32)]
    driver.check(usable, "_NET_WM_ICON has no square image of 16, 32 or more px: %s" % sizes)
    for side, pixels in usable:
        opaque = [pixel & 0xFFFFFF for pixel in pixels if pixel >> 24 >= 128]
        driver.check(len(opaque) >= len(pixels) // 10 and len(set(opaque)) >= 3,
                     "the %d px icon is blank (%d opaque pixels, %d colours)"
                     % (side, len(opaque), len(set(opaque))))


def check_class(session, window):
    instance, class_ = desktop.wm_class(session, window)
    expected = startup_wm_class()
    driver.check(class_ == expected,
                 "WM_CLASS is %r, %r: its class is not the desktop entry's StartupWMClass %r"
                 % (instance, class_, expected))


def visible_windows(session, title):
    found = session.xdotool("search", "--all", "--onlyvisible", "--pid", str(session.game.pid),
                            "--name", "^%s$" % title, check_status=False)
    return [int(window) for window in found.split()]


def wait_for(what, probe, session, found=None, timeout=10):
    """Polls probe() until it returns a true value, while the game runs; found() tells what
    there was instead."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        driver.check(session.running(), "the game ended while waiting for %s" % what)
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    raise driver.Failure("no %s within %d s%s" % (what, timeout,
                                                  ": " + found() if found else ""))


def check_dialog(session, window, title):
    """A box of the game: shown, transient for the main window, modal; Escape closes it."""
    box = wait_for("box titled %r" % title, lambda: visible_windows(session, title), session)[0]
    # Qt and openbox set these around the mapping, so they may come a moment after it.
    transient = lambda: desktop.transient_for(session, box)
    wait_for("WM_TRANSIENT_FOR on the box %r naming the main window 0x%x" % (title, window),
             lambda: transient() == window, session,
             lambda: "WM_TRANSIENT_FOR is %s" % (hex(transient()) if transient() else "unset"))
    state = lambda: desktop.atoms(session, box, "_NET_WM_STATE")
    wait_for("_NET_WM_STATE_MODAL in the _NET_WM_STATE of the box %r" % title,
             lambda: "_NET_WM_STATE_MODAL" in state(), session,
             lambda: "_NET_WM_STATE is %s" % sorted(state()))
    session.xdotool("windowactivate", "--sync", str(box))
    session.xdotool("key", "Escape")
    wait_for("closing of the box %r on Escape" % title,
             lambda: box not in visible_windows(session, title), session)


def check_cheat_boxes(session, window):
    """The cheat box, and the error box that a cancelled code brings, like a wrong one."""
    session.click(*CHEAT)
    check_dialog(session, window, form1.TEXTS["cheatTitle"])
    check_dialog(session, window, form1.TEXTS["errorTitle"])
    driver.check(window in visible_windows(session, driver.TITLE),
                 "the main window went away with the cheat boxes")


def close_from_window_manager(session, window):
    """_NET_CLOSE_WINDOW to the root window, as a taskbar or the title bar's close button asks
    the window manager; openbox then sends the window WM_DELETE_WINDOW."""
    x = session.x
    root = x.screen().root
    event = protocol.event.ClientMessage(
        window=x.create_resource_object("window", window),
        client_type=x.intern_atom("_NET_CLOSE_WINDOW"),
        data=(32, [X.CurrentTime, 2, 0, 0, 0]))  # 2: on the user's direct action
    root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
    x.flush()


def test(binary):
    with driver.Session(binary) as session, desktop.Openbox(session):
        window = session.start()
        check_fixed_size(session, window)
        check_icon(session, window)
        check_class(session, window)
        check_cheat_boxes(session, window)
        close_from_window_manager(session, window)
        status = session.wait_exit()
        driver.check(status == 0, "closed by openbox, the game ended with status %d" % status)


if __name__ == "__main__":
    driver.main(test)
