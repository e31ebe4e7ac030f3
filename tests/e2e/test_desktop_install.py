"""`cmake --install` into a fresh prefix lays out the game as a desktop expects: the binary in
bin/, a valid desktop entry, valid AppStream metainfo and the hicolor icons, all under one
application id, the one the program gives itself.

Usage: test_desktop_install.py BUILD_DIR CMAKE"""

import configparser
import os
import re
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

from PIL import Image

import driver

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
ICON_SIZES = (16, 32, 48, 64, 128, 256)


def program_app_id():
    """The id the program hands to QGuiApplication::setDesktopFileName."""
    with open(os.path.join(SOURCE, "qt", "application.h"), encoding="utf-8") as header:
        found = re.search(r'applicationId = "([^"]+)"', header.read())
    driver.check(found, "no applicationId in qt/application.h")
    return found.group(1)


def read_desktop_entry(path):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str  # keys are case-sensitive, Comment[cs] included
    with open(path, encoding="utf-8") as entry:
        parser.read_file(entry)
    return parser["Desktop Entry"]


def run(*command):
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    output = (result.stdout + result.stderr).strip()
    if output:
        print("$ %s\n%s" % (" ".join(command), output))
    return result.returncode, output


def check_desktop_entry(path, app_id, prefix):
    status, output = run("desktop-file-validate", path)
    driver.check(status == 0, "desktop-file-validate failed")
    driver.check("warning" not in output.lower(), "desktop-file-validate warns")
    entry = read_desktop_entry(path)
    driver.check(entry.get("Type") == "Application", "Type is not Application")
    driver.check(entry.get("Name") == "Kuzmerka", "Name is %r" % entry.get("Name"))
    for key in ("Comment", "Comment[cs]"):
        driver.check(entry.get(key), "no %s" % key)
    driver.check(entry.get("Comment") != entry.get("Comment[cs]"), "the comments are one text")
    categories = entry.get("Categories", "").split(";")
    driver.check(categories[0] == "Game", "Categories %r do not start with Game" % categories)
    driver.check(entry.get("Icon") == app_id, "Icon is %r, not the app id" % entry.get("Icon"))
    command = entry.get("Exec", "").split()[0]
    driver.check(os.access(os.path.join(prefix, "bin", command), os.X_OK),
                 "Exec %r is not the installed bin/ binary" % command)


def check_metainfo(path, app_id):
    status, _ = run("appstreamcli", "validate", "--no-net", path)
    driver.check(status == 0, "appstreamcli validate failed")
    component = ElementTree.parse(path).getroot()
    driver.check(component.findtext("id") == app_id, "metainfo id is not %r" % app_id)
    driver.check(component.findtext("launchable") == app_id + ".desktop",
                 "metainfo launches %r" % component.findtext("launchable"))
    driver.check(component.find("description/p") is not None, "metainfo has no description")
    image = component.find("screenshots/screenshot/image")
    driver.check(image is not None and image.text.startswith("https://"),
                 "metainfo has no screenshot image")


def check_icons(prefix, app_id):
    for size in ICON_SIZES:
        path = os.path.join(prefix, "share", "icons", "hicolor", "%dx%d" % (size, size),
                            "apps", app_id + ".png")
        driver.check(os.path.isfile(path), "no %d px icon" % size)
        with Image.open(path) as icon:
            driver.check(icon.size == (size, size),
                         "the %d px icon is %dx%d" % (size, *icon.size))


def test(build_dir, cmake):
    app_id = program_app_id()
    with tempfile.TemporaryDirectory(prefix="kuzmerka-install-") as prefix:
        status, _ = run(cmake, "--install", build_dir, "--prefix", prefix)
        driver.check(status == 0, "cmake --install failed")
        driver.check(os.access(os.path.join(prefix, "bin", "kuzmerka"), os.X_OK),
                     "no bin/kuzmerka")
        driver.check(not os.path.exists(os.path.join(prefix, "games")),
                     "a plain install uses Debian's games/")
        check_desktop_entry(os.path.join(prefix, "share", "applications", app_id + ".desktop"),
                            app_id, prefix)
        check_metainfo(os.path.join(prefix, "share", "metainfo", app_id + ".metainfo.xml"),
                       app_id)
        check_icons(prefix, app_id)
        for document in ("copyright", "changelog.gz"):
            driver.check(os.path.isfile(os.path.join(prefix, "share", "doc", "kuzmerka",
                                                     document)), "no %s" % document)


if __name__ == "__main__":
    driver.main(test)
