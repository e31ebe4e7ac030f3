"""Installable and offline: the manifest (name, icons of 192 and 512 px that load as such,
display standalone, lang cs, a start URL in its scope), the home screen's icons (every icon
the manifest and the page's links name served as a PNG of its declared size, iOS's
apple-touch-icon 180 px and opaque, a maskable icon whose motif lies inside the central
circle of 80 %), the theme and splash colours those of the form's face as the page draws it,
a service worker that becomes active, controls the page and keeps the page, its manifest, its
icon and the picture the page shows, but not the picture for another screen's density, and no
file the page has fetched is downloaded a second time; then the network goes off (CDP) and the
server stops, the page is reloaded and still plays a turn. Chromium 156 offers any page for
installing, so its installability errors (which must be none) prove little alone."""

import collections
import io
import json
import math
import os
import urllib.parse
import urllib.request

from PIL import Image  # python3-pil

import browser
import precompressed

WHOLE = browser.form1.GAME["picturePixels"][0]  # the whole picture's width

# Reads a cached response's bytes and an icon's natural size, in the page.
CACHED_FILES = """
const done = arguments[arguments.length - 1];
(async () => {
    const found = [];
    for (const name of await caches.keys()) {
        const cache = await caches.open(name);
        for (const request of await cache.keys()) found.push(new URL(request.url).pathname);
    }
    return found;
})().then(done, e => done({error: String(e)}));
"""

ICON_SIZE = """
const done = arguments[arguments.length - 1];
const image = new Image();
image.onload = () => done([image.naturalWidth, image.naturalHeight]);
image.onerror = () => done(null);
image.src = arguments[0];
"""


def check_manifest(session):
    found = session.manifest()
    session.expect(found.get("url"), "the page links no manifest")
    session.expect(not found.get("errors"), "the manifest has errors: %s" % found.get("errors"))
    try:
        manifest = json.loads(found["data"])
    except (KeyError, ValueError) as error:
        session.fail("the manifest is not JSON: %s" % error)
    for key, expected in (("name", "Kuzmerka"), ("display", "standalone"), ("lang", "cs")):
        session.expect(manifest.get(key) == expected, "the manifest's %s is %r, not %r"
                       % (key, manifest.get(key), expected))
    base = found["url"]
    start = urllib.parse.urljoin(base, manifest.get("start_url", "."))
    scope = urllib.parse.urljoin(base, manifest.get("scope", "."))
    session.expect(start.startswith(scope) and start.startswith(session.server.url),
                   "the start URL %s is outside the scope %s or the site" % (start, scope))
    sizes = {}
    for icon in manifest.get("icons", []):
        url = urllib.parse.urljoin(base, icon["src"])
        size = session.js_async(ICON_SIZE, url)
        session.expect(size is not None, "the icon %s does not load" % url)
        declared = icon.get("sizes", "")
        session.expect(declared == "%dx%d" % tuple(size), "the icon %s is %s, declared %r"
                       % (url, size, declared))
        if "maskable" not in icon.get("purpose", "any").split():
            sizes[size[0]] = icon
    for size in (192, 512):
        session.expect(size in sizes and sizes[size].get("type", "image/png") == "image/png",
                       "the manifest has no %d px PNG icon: %s" % (size, manifest.get("icons")))
    if session.only_chromium("installability", "only CDP tells the browser's own verdict"):
        errors = session.cdp("Page.getInstallabilityErrors").get("installabilityErrors")
        session.expect(errors == [], "Chromium finds the page not installable: %s" % errors)
    check_home_screen_icons(session, manifest, base)
    check_face_colours(session, manifest)


def served_png(session, url):
    """An icon as the server answers it, decoded as RGBA; fails unless it is a PNG."""
    try:
        with urllib.request.urlopen(url, timeout=10) as answer:
            kind, data = answer.headers.get_content_type(), answer.read()
        image = Image.open(io.BytesIO(data))
        image.load()
    except OSError as error:
        session.fail("the icon %s is not served as a picture: %s" % (url, error))
    session.expect(image.format == "PNG" and kind == "image/png",
                   "the icon %s is %s, served as %s, not a PNG" % (url, image.format, kind))
    return image.convert("RGBA")


def check_home_screen_icons(session, manifest, base):
    links = session.js("""return [...document.querySelectorAll(
        'link[rel~="icon"], link[rel~="apple-touch-icon"]')].map(
        l => ({rel: l.rel, url: l.href, sizes: l.getAttribute('sizes')}));""")
    named = [{"rel": "manifest " + icon.get("purpose", "any"),
              "url": urllib.parse.urljoin(base, icon["src"]), "sizes": icon.get("sizes")}
             for icon in manifest.get("icons", [])] + links
    for icon in named:
        image = served_png(session, icon["url"])
        icon["image"] = image
        session.expect(icon["sizes"] in (None, "any") or icon["sizes"] == "%dx%d" % image.size,
                       "the %s icon %s is %dx%d, declared %s"
                       % (icon["rel"], icon["url"], *image.size, icon["sizes"]))
    apple = [icon for icon in named if "apple-touch-icon" in icon["rel"].split()]
    session.expect(apple, "the page links no apple-touch-icon: %s" % links)
    for icon in apple:
        # iOS shows a transparent pixel as black.
        session.expect(icon["image"].size == (180, 180) and
                       icon["image"].getchannel("A").getextrema() == (255, 255),
                       "the apple-touch-icon %s is %dx%d, alpha from %d to %d, not 180x180 "
                       "and opaque" % (icon["url"], *icon["image"].size,
                                       *icon["image"].getchannel("A").getextrema()))
    maskable = [icon for icon in named if "maskable" in icon["rel"].split()]
    session.expect(maskable, "the manifest has no maskable icon: %s" % manifest.get("icons"))
    for icon in maskable:
        check_maskable(session, icon["url"], icon["image"])


def check_maskable(session, url, image):
    """A launcher may cut away all but the central circle of 80 % of the width: outside it
    there is only the background, opaque, and inside it the motif."""
    width, height = image.size
    session.expect(width == height, "the maskable icon %s is %dx%d, not square"
                   % (url, width, height))
    background = image.getpixel((0, 0))
    radius = 0.4 * width
    pixels = image.load()
    cut = [(x, y) for y in range(height) for x in range(width)
           if math.hypot(x + 0.5 - width / 2, y + 0.5 - height / 2) > radius
           and pixels[x, y] != background]
    session.expect(background[3] == 255 and not cut,
                   "the maskable icon %s has, outside its safe circle, %d pixels other than its "
                   "background %s (the first at %s, %s)"
                   % (url, len(cut), background, cut[:1], cut and pixels[cut[0]]))
    motif = sum(1 for y in range(height) for x in range(width) if pixels[x, y] != background)
    session.expect(motif > width * height / 10, "the maskable icon %s shows almost nothing on "
                   "its background: %d pixels" % (url, motif))


def check_face_colours(session, manifest):
    """The browser's bar and the splash are the form's face as drawn: its commonest colour,
    which the fixture's form colour resolves to."""
    x, y, width, height = session.viewport_box("Form1")
    shot = session.screenshot(x, y, width, height)
    face = collections.Counter(p for row in shot.rows for p in row).most_common(1)[0][0]
    named = browser.css_colour(browser.form1.FORM["backColour"])
    resolved = browser.rgb(session.resolve_colour(named))
    session.expect(face == resolved, "the form's face is drawn %s, not %s (%s)"
                   % (face, resolved, named))
    if not session.only_chromium("the theme and splash colours against the form's face",
                                 "one colour for every engine: the face as Chromium draws "
                                 "ButtonFace, with which Chrome installs the game on Android"):
        return
    meta = session.js("""const m = document.querySelector('meta[name="theme-color"]');
        return m && m.content;""")
    for what, value in (("manifest's theme_color", manifest.get("theme_color")),
                        ("manifest's background_color", manifest.get("background_color")),
                        ("page's theme-color", meta)):
        session.expect(value, "the %s is missing" % what)
        drawn = browser.rgb(session.resolve_colour(value))
        session.expect(drawn == face, "the %s %s is %s, not the form's face %s"
                       % (what, value, drawn, face))


def site_files(site):
    """The site's own files, as URL paths; the .br and .gz copies beside them left out."""
    found = []
    for folder, _, names in os.walk(site):
        for name in names:
            found.append("/" + os.path.relpath(os.path.join(folder, name), site)
                         .replace(os.sep, "/"))
    return precompressed.own_files(found)


def test(context):
    with context.session() as session:
        check_manifest(session)
        state = session.wait("a service worker to become active", lambda: session.js_async("""
            const done = arguments[arguments.length - 1];
            if (!navigator.serviceWorker) return done('no navigator.serviceWorker');
            navigator.serviceWorker.getRegistration().then(r => done(
                r && r.active && r.active.state === 'activated' && 'activated'));"""))
        session.expect(state == "activated", "the service worker is %r" % state)
        session.wait("the service worker to control the page",
                     lambda: session.js("return !!navigator.serviceWorker.controller"))
        shown = session.wait("the picture to load", lambda: session.js(
            "const img = document.querySelector('#Image1 img');"
            "return img.complete && img.naturalWidth > 0 && img.currentSrc"))
        shown = urllib.parse.urlsplit(shown).path
        pictures = {name for name in site_files(context.site) if name.endswith(".jpg")}
        session.expect(shown in pictures, "the page shows %s, no picture of the site %s"
                       % (shown, sorted(pictures)))
        wanted = {"/", "/index.html", "/manifest.webmanifest", shown}
        # The icon the page's head links, which a browser asks for as it loads the page.
        kept = wanted | {"/icon-192.png"}
        cached = session.wait("the service worker to keep %s" % sorted(kept),
                              lambda: (lambda c: isinstance(c, list) and kept <= set(c) and c)(
                                  session.js_async(CACHED_FILES)))
        unused = sorted(set(cached) & (pictures - {shown}))
        session.expect(not unused, "the service worker keeps %s, which this screen does not "
                       "show" % unused)
        if context.engine == "webkit":
            # Its pages are put together by the test's server, with no date to revalidate.
            print("not checked in WebKit: that nothing is downloaded twice")
        else:
            # The icons the test itself fetched above are no part of it, nor an answer to HEAD,
            # which has no body.
            answered = collections.Counter(path for path, status in session.server.responses
                                           if status == 200 and path in wanted)
            answered.subtract(path for path, status in session.server.heads if status == 200)
            twice = sorted(path for path, count in answered.items() if count > 1)
            session.expect(not twice, "downloaded more than once: %s (answers: %s)"
                           % (twice, session.server.responses))

        offline = session.go_offline()
        session.server.stop()
        answered = len(session.server.requests)
        session.reload()
        session.expect(len(session.server.requests) == answered,
                       "the server answered requests while offline")
        if offline:
            online = session.js("return navigator.onLine")
            session.expect(online is False, "the page believes it is online: the network "
                           "emulation did not take")
        session.wait("the picture to load offline", lambda: session.js(
            "const img = document.querySelector('#Image1 img');"
            "return img.complete && img.naturalWidth > 0"))
        session.turn(browser.right, 0)
        session.answer_cheat(browser.CHEAT_CODES["whole picture"])
        session.wait("the whole picture to show offline",
                     lambda: abs(session.box("Image1")[2] - WHOLE) < 0.75)


if __name__ == "__main__":
    browser.main(test)
