"""Installable and offline: the manifest (name, icons of 192 and 512 px that load as such,
display standalone, lang cs, a start URL in its scope), a service worker that becomes active,
controls the page and keeps every file of the site; then the network goes off (CDP) and the
server stops, the page is reloaded and still plays a turn. Chromium 156 offers any page for
installing, so its installability errors (which must be none) prove little alone."""

import json
import os
import urllib.parse

import browser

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
    found = session.cdp("Page.getAppManifest")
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
        sizes[size[0]] = icon
    for size in (192, 512):
        session.expect(size in sizes and sizes[size].get("type", "image/png") == "image/png",
                       "the manifest has no %d px PNG icon: %s" % (size, manifest.get("icons")))
    errors = session.cdp("Page.getInstallabilityErrors").get("installabilityErrors")
    session.expect(errors == [], "Chromium finds the page not installable: %s" % errors)


def site_files(site):
    for folder, _, names in os.walk(site):
        for name in names:
            yield "/" + os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")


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
        cached = session.wait("the service worker to have cached the site",
                              lambda: (lambda c: isinstance(c, list) and c)(
                                  session.js_async(CACHED_FILES)))
        cached = set(cached) | ({"/index.html"} if "/" in cached else set())
        # The worker's own script the browser keeps with its registration.
        missing = sorted(set(site_files(context.site)) - cached - {"/sw.js"})
        session.expect(not missing, "the service worker keeps none of %s (it keeps %s)"
                       % (missing, sorted(cached)))

        session.cdp("Network.enable")
        session.cdp("Network.emulateNetworkConditions", offline=True, latency=0,
                    downloadThroughput=-1, uploadThroughput=-1)
        session.server.stop()
        answered = len(session.server.requests)
        session.reload()
        session.expect(len(session.server.requests) == answered,
                       "the server answered requests while offline")
        online = session.js("return navigator.onLine")
        session.expect(online is False, "the page believes it is online: the network emulation "
                       "did not take")
        picture = session.js("""const p = document.getElementById('Image1');
            const img = p.tagName === 'IMG' ? p : p.querySelector('img');
            if (img) return img.complete && img.naturalWidth > 0;
            const url = getComputedStyle(p).backgroundImage;
            return url && url !== 'none' ? url : false;""")
        session.expect(picture, "the picture did not load offline")
        session.turn(browser.right, 0)
        session.answer_cheat(browser.CHEAT_CODES["whole picture"])
        session.wait("the whole picture to show offline",
                     lambda: abs(session.box("Image1")[2] - WHOLE) < 0.75)


if __name__ == "__main__":
    browser.main(test)
