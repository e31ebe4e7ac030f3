"""The site copied into a folder below another site's root, as a host serves it: the root has a
page of its own, a cache of its own and no sw.js, and another copy of the game plays from a
folder beside. Served from /games/kuzmerka/, the page loads what it needs from there
(the page, its worker, its manifest and the picture it shows) with no failed load and asks
nothing of the root; it plays a turn; its service worker is registered with the folder as its
scope and its script from the folder; the manifest's start URL, scope, id and icons resolve
inside the folder and are answered with 200, and Chromium finds the page installable; the
worker keeps the page, its manifest, its icon and the picture it shows, under the folder, and
leaves the root's cache and the other copy's alone; and once it is installed, with the network
off and the server stopped, a reload plays a turn from the cache."""

import functools
import http.server
import io
import json
import os
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

import browser
import precompressed

FOLDER = "/games/kuzmerka/"
BESIDE = "/games/kuzmerka-stara/"  # another copy of the game on the same host
ROOT_CACHE = "Jiný web"  # what the root's own page keeps, at its own URL
# Its icon inline: else the browser asks for /favicon.ico, which this root does not have.
ROOT_PAGE = ("<!DOCTYPE html><meta charset=utf-8><title>Jiný web</title>"
             "<link rel=icon href='data:,'>"
             "<p>Another site's own page, at the root.\n").encode("utf-8")

# The root's page keeps a copy of itself, as a site of its own may.
KEEP_ROOT = """
const done = arguments[arguments.length - 1];
caches.open(arguments[0]).then(cache => cache.add(location.href)).then(() => done(true),
                                                                       e => done(String(e)));
"""

REGISTRATIONS = """
const done = arguments[arguments.length - 1];
if (!navigator.serviceWorker) return done('no navigator.serviceWorker');
navigator.serviceWorker.getRegistrations().then(found => done(found.map(r => ({
    scope: r.scope, active: r.active && r.active.state,
    script: (r.active || r.waiting || r.installing || {}).scriptURL || null}))),
    e => done(String(e)));
"""

# Every cache of the origin: its name and the URLs it keeps.
CACHED = """
const done = arguments[arguments.length - 1];
(async () => {
    const found = {};
    for (const name of await caches.keys())
        found[name] = (await (await caches.open(name)).keys()).map(request => request.url);
    return found;
})().then(done, e => done({error: String(e)}));
"""


class FolderServer:
    """Another site on 127.0.0.1: its own page at the root, the game's site folder at FOLDER
    and at BESIDE, nothing else. Records every request and every answer, as browser.Server
    does."""

    def __init__(self, site, inject=None):
        self.requests = []
        self.responses = []  # (path, HTTP status) of every answer
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              **browser.Server.TYPES}

            def log_message(self, *args):
                pass

            def send_head(self):
                self.asked = self.path
                server.requests.append(self.path)
                path = urllib.parse.urlsplit(self.path).path
                if path == "/":
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Content-Length", str(len(ROOT_PAGE)))
                    self.end_headers()
                    return io.BytesIO(ROOT_PAGE)
                for folder in (FOLDER, BESIDE):
                    if path.startswith(folder):
                        self.path = "/" + self.path[len(folder):]
                        served = inject and browser.injected(self.translate_path(self.path),
                                                             inject)
                        if served:
                            page, kind = served
                            self.send_response(200)
                            self.send_header("Content-Type", kind)
                            self.send_header("Content-Length", str(len(page)))
                            self.end_headers()
                            return io.BytesIO(page)
                        return super().send_head()
                self.send_error(404)
                return None

            def send_response(self, code, message=None):
                server.responses.append((getattr(self, "asked", self.path), code))
                super().send_response(code, message)

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=site))
        self.httpd.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_port
        self.url = self.origin + FOLDER
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def answers(self):
        return ", ".join("%s %d" % answer for answer in self.responses)


def site_files(site):
    """The site's own files; the .br and .gz copies beside them left out."""
    found = []
    for folder, _, names in os.walk(site):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/"))
    return precompressed.own_files(found)


def fetch_status(url):
    try:
        with urllib.request.urlopen(url, timeout=browser.WAIT) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code
    except OSError as error:
        return str(error)


def check_worker(session, url, before):
    """One new registration besides those before: the folder url as its scope, its script the
    folder's sw.js, active and controlling the page."""
    deadline = time.monotonic() + browser.WAIT
    while True:
        found = session.js_async(REGISTRATIONS)
        new = [r for r in found if r not in before] if isinstance(found, list) else []
        if any(r["active"] == "activated" for r in new):
            break
        if time.monotonic() > deadline:
            session.fail("no service worker became active for %s in %d s; registrations: %s; "
                         "the server's answers: %s" % (url, browser.WAIT, found,
                                                       session.server.answers()))
        time.sleep(0.1)
    session.expect(len(new) == 1, "the page made %d service worker registrations: %s"
                   % (len(new), new))
    registration = new[0]
    session.expect(registration["scope"] == url,
                   "the service worker's scope is %s, not the site's folder %s"
                   % (registration["scope"], url))
    session.expect(registration["script"] == url + "sw.js",
                   "the service worker runs %s, not the folder's %ssw.js"
                   % (registration["script"], url))
    session.wait("the service worker to control the page",
                 lambda: session.js("return !!navigator.serviceWorker.controller"))
    return found


def check_manifest(session, server):
    found = session.manifest()
    base = found.get("url")
    session.expect(base == server.url + "manifest.webmanifest",
                   "the page's manifest is %r, not the folder's manifest.webmanifest" % base)
    session.expect(not found.get("errors"), "the manifest has errors: %s" % found.get("errors"))
    try:
        manifest = json.loads(found["data"])
    except (KeyError, ValueError) as error:
        session.fail("the manifest is not JSON: %s" % error)
    urls = {key: urllib.parse.urljoin(base, manifest[key])
            for key in ("start_url", "scope", "id") if key in manifest}
    session.expect("start_url" in urls and "scope" in urls,
                   "the manifest names no start_url or no scope: %s" % sorted(manifest))
    for icon in manifest.get("icons", []):
        urls["icon " + icon.get("src", "?")] = urllib.parse.urljoin(base, icon.get("src", ""))
    for key, url in urls.items():
        session.expect(url.startswith(server.url), "the manifest's %s is %s, outside the site's "
                       "folder %s" % (key, url, server.url))
        status = fetch_status(url)
        session.expect(status == 200, "the manifest's %s %s is answered %s, not 200"
                       % (key, url, status))
    session.expect(urls["start_url"].startswith(urls["scope"]),
                   "the start URL %s is outside the scope %s" % (urls["start_url"],
                                                                 urls["scope"]))
    if session.only_chromium("installability", "only CDP tells the browser's own verdict"):
        errors = session.cdp("Page.getInstallabilityErrors").get("installabilityErrors")
        session.expect(errors == [], "Chromium finds the page in the folder not installable: "
                       "%s" % errors)


def shown_picture(session, url):
    """The picture the page at url shows, once it has loaded, by its name in the folder."""
    shown = session.wait("the picture to load", lambda: session.js(
        "const img = document.querySelector('#Image1 img');"
        "return img.complete && img.naturalWidth > 0 && img.currentSrc"))
    session.expect(shown.startswith(url), "the page in %s shows the picture %s, from outside "
                   "its folder" % (url, shown))
    return shown[len(url):]


def needed(session, url):
    """What the page at url needs of its folder: the page, its worker, its manifest and icon,
    the picture it shows."""
    return {"index.html", "sw.js", "manifest.webmanifest", "icon-192.png",
            shown_picture(session, url)}


def check_loads(session, server, site, since):
    """What the page needs asked for from the folder, nothing of the root or of the copy
    beside it, no failure; since: the requests before the page in FOLDER was opened."""
    asked = {urllib.parse.urlsplit(path).path for path in server.requests[since:]}
    outside = sorted(path for path in asked if not path.startswith(FOLDER))
    session.expect(not outside, "the page in %s asked the server for %s, outside its folder"
                   % (FOLDER, outside))
    failed = [(path, status) for path, status in server.responses if status >= 400]
    session.expect(not failed, "the server answered %s" % ", ".join(
        "%d for %s" % (status, path) for path, status in failed))
    loaded = {path[len(FOLDER):] or "index.html" for path in asked}
    missing = sorted(needed(session, session.js("return location.href")) - loaded)
    session.expect(not missing, "nothing asked the folder for %s; asked: %s"
                   % (missing, sorted(asked)))


def caches(session):
    found = session.js_async(CACHED)
    session.expect(isinstance(found, dict) and "error" not in found,
                   "the origin's caches cannot be read: %s" % found)
    return found


def check_cached(session, url, site, caches_before):
    """Once its worker is active: a new cache keeps what the page needs under the folder url,
    and nothing outside it; every cache there was before is still there, as it was."""
    wanted = needed(session, url) - {"sw.js"}

    def whole():
        found = caches(session)
        return all(wanted <= {u[len(url):].split("?")[0] or "index.html" for u in cached}
                   for name, cached in found.items() if name not in caches_before) and found
    found = session.wait("the service worker of %s to keep %s" % (url, sorted(wanted)), whole)
    gone = ["%r (%d files, now %s)" % (name, len(urls), "gone" if name not in found else
                                        "%d files" % len(found[name]))
            for name, urls in caches_before.items() if found.get(name) != urls]
    session.expect(not gone, "the service worker of %s dropped or changed the caches others "
                   "keep: %s" % (url, ", ".join(gone)))
    new = sorted(set(found) - set(caches_before))
    session.expect(len(new) == 1, "the service worker of %s made the caches %s, not one"
                   % (url, new))
    cached = found[new[0]]
    outside = sorted(u for u in cached if not u.startswith(url))
    session.expect(not outside, "the service worker of %s keeps files outside its folder: %s"
                   % (url, outside))
    kept = {u[len(url):].split("?")[0] or "index.html" for u in cached}
    missing = sorted(wanted - kept)
    session.expect(not missing, "the service worker of %s keeps none of %s (it keeps %s)"
                   % (url, missing, sorted(kept)))
    return found


def test(context):
    with context.session(load=False) as session:
        session.server.stop()
        server = session.server = FolderServer(context.site, session.recorder())
        # The neighbours: the root's page with its cache, and the copy beside, installed.
        session.get(server.origin + "/")
        kept = session.js_async(KEEP_ROOT, ROOT_CACHE)
        session.expect(kept is True, "the root's page could not keep its cache: %s" % kept)
        neighbours = caches(session)
        session.open(server.origin + BESIDE)
        registrations = check_worker(session, server.origin + BESIDE, [])
        neighbours = check_cached(session, server.origin + BESIDE, context.site, neighbours)

        since = len(server.requests)
        session.open(server.url)
        session.turn(browser.right, 0)
        check_worker(session, server.url, registrations)
        check_manifest(session, server)
        check_cached(session, server.url, context.site, neighbours)
        check_loads(session, server, context.site, since)

        offline = session.go_offline()
        server.stop()
        answered = len(server.requests)
        try:
            session.reload()
        except browser.Failure as failure:
            raise browser.Failure("offline, the reload of %s played nothing from the worker's "
                                  "cache: %s" % (server.url, failure))
        session.expect(session.js("return location.href") == server.url,
                       "offline, the reload shows %s" % session.js("return location.href"))
        session.expect(len(server.requests) == answered,
                       "the server answered requests while offline")
        if offline:
            session.expect(session.js("return navigator.onLine") is False,
                           "the page believes it is online: the network emulation did not take")
        # The page asks for its picture once the game has started, after the reload is done.
        def unloaded():
            return session.js("return [...document.images].filter(i => !i.complete"
                              " || !i.naturalWidth || !i.currentSrc)"
                              ".map(i => i.currentSrc || i.dataset.src || i.src)")
        try:
            session.wait("offline, every picture to load", lambda: not unloaded())
        except browser.Failure:
            raise browser.Failure("offline, the pictures %s did not load" % unloaded()) from None
        session.turn(browser.right, 0)


if __name__ == "__main__":
    browser.main(test)
