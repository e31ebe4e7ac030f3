"""The .deb that cpack builds from the build tree: lintian finds no error in it, it follows
Debian's games layout, depends on the fonts and the libraries the binary needs, recommends
Qt's Czech translations and its Wayland plugin, and the binary unpacked from it starts under
Xvfb and shows its window with the icon and the class its desktop entry names.

Usage: test_desktop_deb.py BUILD_DIR CPACK"""

import configparser
import glob
import os
import shutil
import subprocess
import tempfile

import driver
from test_desktop_install import ICON_SIZES, program_app_id

# dpkg-shlibdeps finds the libraries; the fonts are ours to name.
REQUIRED_DEPENDS = ("fonts-liberation2", "fonts-dejavu-core", "libqt6widgets6", "libc6")
# Czech dialog buttons, and the native Wayland platform plugin.
REQUIRED_RECOMMENDS = ("qt6-translations-l10n", "qt6-wayland")


def run(*command, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, timeout=240, cwd=cwd)
    driver.check(result.returncode == 0, "%s failed:\n%s%s" % (" ".join(command),
                                                               result.stdout, result.stderr))
    return result.stdout


def build_package(build_dir, cpack):
    out = os.path.join(build_dir, "packaging", "deb")
    shutil.rmtree(out, ignore_errors=True)
    run(cpack, "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-G", "DEB",
        "-B", out, cwd=build_dir)
    packages = glob.glob(os.path.join(out, "kuzmerka_*.deb"))
    driver.check(len(packages) == 1, "cpack made %r" % packages)
    return packages[0]


def check_lintian(package):
    result = subprocess.run(["lintian", "--no-tag-display-limit", package],
                            capture_output=True, text=True, timeout=240)
    print(result.stdout, end="")
    errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
    driver.check(not errors, "lintian reports errors:\n" + "\n".join(errors))
    driver.check(result.returncode == 0, "lintian failed: %s" % result.stderr)


def check_control(package):
    field = lambda name: run("dpkg-deb", "--field", package, name).strip()
    driver.check(field("Section") == "games", "Section is %r" % field("Section"))
    driver.check(field("Maintainer"), "no Maintainer")
    for relation, required in (("Depends", REQUIRED_DEPENDS),
                               ("Recommends", REQUIRED_RECOMMENDS)):
        names = [alternative.split()[0] for alternative in field(relation).split(",")
                 if alternative.strip()]
        for name in required:
            driver.check(name in names, "%s lacks %s: %r" % (relation, name, names))


def check_contents(package, app_id):
    listed = {line.split()[-1].lstrip(".") for line in
              run("dpkg-deb", "--contents", package).splitlines()}
    expected = {"/usr/games/kuzmerka",
                "/usr/share/applications/%s.desktop" % app_id,
                "/usr/share/metainfo/%s.metainfo.xml" % app_id,
                "/usr/share/doc/kuzmerka/copyright",
                "/usr/share/doc/kuzmerka/changelog.gz"}
    expected |= {"/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, app_id)
                 for size in ICON_SIZES}
    missing = expected - listed
    driver.check(not missing, "the package lacks %s" % sorted(missing))
    driver.check(not any(path.startswith("/usr/bin/") for path in listed),
                 "the package puts files in /usr/bin")
    driver.check(not any("/fonts/" in path for path in listed), "the package bundles fonts")


def startup_class(root, app_id):
    parser = configparser.RawConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(os.path.join(root, "usr", "share", "applications", app_id + ".desktop"),
                encoding="utf-8")
    return parser["Desktop Entry"]["StartupWMClass"]


def check_unpacked_binary_starts(package, app_id):
    with tempfile.TemporaryDirectory(prefix="kuzmerka-deb-") as root:
        run("dpkg-deb", "--extract", package, root)
        with driver.Session(os.path.join(root, "usr", "games", "kuzmerka")) as session:
            session.start()
            _, _, width, height = session.geometry()
            driver.check((width, height) == driver.CLIENT_SIZE,
                         "client area is %dx%d" % (width, height))
            window = session.x.create_resource_object("window", session.window)
            wm_class = window.get_wm_class() or ()
            driver.check(startup_class(root, app_id) in wm_class,
                         "WM_CLASS %r does not match StartupWMClass" % (wm_class,))
            icon = window.get_full_property(session.x.intern_atom("_NET_WM_ICON"), 0)
            driver.check(icon is not None and len(icon.value) > 2, "the window has no icon")
            # Seven cups in their window-text outline: the window is drawn, not blank.
            image = session.grab()
            dark = sum(1 for pixel in image.getdata() if max(pixel) < 64)
            driver.check(dark > 1000, "the window looks blank (%d dark pixels)" % dark)
            session.close_window()
            status = session.wait_exit()
            driver.check(status == 0, "the game ended with status %d" % status)


def test(build_dir, cpack):
    app_id = program_app_id()
    package = build_package(build_dir, cpack)
    check_lintian(package)
    check_control(package)
    check_contents(package, app_id)
    check_unpacked_binary_starts(package, app_id)


if __name__ == "__main__":
    driver.main(test)
