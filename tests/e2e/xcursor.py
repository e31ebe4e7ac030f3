"""The X pointer as the server shows it (XFixes GetCursorImage), and the images an X cursor
theme gives for a cursor's names, read from the theme's Xcursor files; so a test can tell which
cursor the server shows without asking the program that set it."""

import os
import struct

import driver

# The game is started with this theme and search path, so that the cursors it loads are the
# ones read here: Adwaita comes with Debian's adwaita-icon-theme.
THEME = "Adwaita"
THEME_PATH = "/usr/share/icons"
ENVIRONMENT = {"XCURSOR_THEME": THEME, "XCURSOR_PATH": THEME_PATH}

# The names under which a cursor theme keeps each shape the game may show. The fixture's
# "no-drop" is the slashed circle (Windows calls it so); the freedesktop name of that circle is
# "not-allowed", older themes call it "forbidden" or "crossed_circle". A theme's own "no-drop"
# is another picture, an arrow with a small badge, and is no answer here.
NAMES = {
    "no-drop": ("not-allowed", "forbidden", "crossed_circle"),
    "arrow": ("default", "left_ptr", "arrow", "top_left_arrow"),
}

IMAGE_CHUNK = 0xFFFD0002


class Image:
    def __init__(self, width, height, xhot, yhot, pixels):
        self.width, self.height, self.xhot, self.yhot = width, height, xhot, yhot
        self.pixels = tuple(pixels)

    def key(self):
        return self.width, self.height, self.xhot, self.yhot, self.pixels

    def __str__(self):
        return "%d x %d with its hot spot at %d, %d" % (self.width, self.height, self.xhot,
                                                        self.yhot)


def read_file(path):
    """Every image of an Xcursor file, one for each size it holds."""
    with open(path, "rb") as cursor:
        data = cursor.read()
    magic, header, _, entries = struct.unpack_from("<4sIII", data, 0)
    driver.check(magic == b"Xcur", "%s is not an Xcursor file" % path)
    images = []
    for entry in range(entries):
        kind, _, position = struct.unpack_from("<III", data, header + 12 * entry)
        if kind != IMAGE_CHUNK:
            continue
        _, _, _, _, width, height, xhot, yhot, _ = struct.unpack_from("<9I", data, position)
        images.append(Image(width, height, xhot, yhot,
                            struct.unpack_from("<%dI" % (width * height), data, position + 36)))
    driver.check(images, "%s holds no image" % path)
    return images


def theme_images(shape):
    """The images of every size that the theme gives for a shape of NAMES."""
    folder = os.path.join(THEME_PATH, THEME, "cursors")
    driver.check(os.path.isdir(folder), "the cursor theme %s is missing: no %s (Debian's "
                 "adwaita-icon-theme)" % (THEME, folder))
    found = [os.path.join(folder, name) for name in NAMES[shape]
             if os.path.exists(os.path.join(folder, name))]
    driver.check(found, "the cursor theme %s has none of %s" % (THEME, NAMES[shape]))
    return [image for path in found for image in read_file(path)]


def shown(session):
    """The image of the pointer the server shows now."""
    reply = session.x.xfixes_get_cursor_image(session.x.screen().root)
    return Image(reply.width, reply.height, reply.xhot, reply.yhot, reply.cursor_image)


class Shapes:
    """Tells a shown pointer by the theme's images for each shape of NAMES."""

    def __init__(self):
        self.keys = {shape: {image.key() for image in theme_images(shape)} for shape in NAMES}
        for shape, keys in self.keys.items():
            for other, other_keys in self.keys.items():
                driver.check(shape == other or not keys & other_keys,
                             "the theme draws %s and %s alike" % (shape, other))

    def name(self, image):
        """The shape the image is, or a description of an image of none of them."""
        for shape, keys in self.keys.items():
            if image.key() in keys:
                return shape
        return "a pointer of none of the shapes %s (%s)" % (sorted(NAMES), image)


def check_extension(session):
    """Fails unless the server offers XFixes, whose GetCursorImage reads the pointer; the
    version must be asked before any other request of it."""
    driver.check(session.x.has_extension("XFIXES"), "the X server has no XFIXES extension")
    version = session.x.xfixes_query_version()
    driver.check(version.major_version >= 1, "the X server's XFIXES is %d.%d, under 1.0"
                 % (version.major_version, version.minor_version))
