"""An update of the site that reaches the host file by file never leaves a player on a mix of
two versions, nor on the old one for good. Versions A and B are copies of the built site, each
with its own mark in the page and in the wasm that the page carries (a custom section, which
the glue's instantiation is watched for), pictures of its own under names with their hash, and
the sw.js that web/site.cmake writes for it as the build does. A server of the test's own
serves a folder whose files the test swaps one by one, and can drop every connection, as a host
out of reach; Chromium is also told it is offline. For each order of upload (sw.js first, then
the rest; the rest first, then sw.js; sw.js beside a stale index.html, as from a CDN, then the
right one):
- while the upload is partial, every load, online and offline, plays A whole;
- once it is complete, the second load at the latest plays B, and every load after it, online
  and offline;
- no load ever runs one version's page with another's wasm, nor gets another version's file
  for one it asks for once a new worker has taken over;
- the worker's copies of the site: each holds one version's files, byte for byte as the test
  serves them, and at least the page, its manifest and icon; A's is kept until B's is whole,
  and at the end B's is there.
After every load the test waits for the browser's own update check (the server is asked for
sw.js) and for the install that follows to end, as the site's requests and the registration
tell."""

import base64
import hashlib
import http.server
import io
import os
import re
import shutil
import subprocess
import tempfile
import threading

import browser
import precompressed

# The versions' marks, each where a mix would show: the page's <head>, a custom section of the
# wasm.
MARK = "kuzmerka-build"
# Put before the glue in the page's module script: the wasm's custom section as the glue
# compiles it, at once or by either of WebAssembly's two promised ways.
WASM_PROBE = """
;(function () {
  function seen(result, source) {
    var module = result && result.module ? result.module
        : source instanceof WebAssembly.Module ? source : null;
    var sections = module ? WebAssembly.Module.customSections(module, '%(mark)s') : [];
    globalThis.kuzmerkaBuildWasm = sections.length
        ? new TextDecoder().decode(sections[0]) : 'none';
    return result;
  }
  var streaming = WebAssembly.instantiateStreaming, whole = WebAssembly.instantiate;
  WebAssembly.Module = class extends WebAssembly.Module {
    constructor(bytes) { super(bytes); seen(null, this); }
  };
  if (streaming) WebAssembly.instantiateStreaming = function (source, imports) {
    return streaming.call(WebAssembly, source, imports).then(function (r) { return seen(r); });
  };
  WebAssembly.instantiate = function (source, imports) {
    return whole.call(WebAssembly, source, imports).then(function (r) { return seen(r, source); });
  };
})();
""" % {"mark": MARK}

MARKS = """
const meta = document.querySelector('meta[name="%s"]');
return {page: meta ? meta.content : 'none', wasm: globalThis.kuzmerkaBuildWasm || 'none'};
""" % MARK

# The page's wasm: a JavaScript string of its bytes in base64.
WASM_STRING = re.compile(rb'\nconst wasm = "([A-Za-z0-9+/=]*)";\n')


def marked_page(data, name):
    """The page with its mark in <head> and in its wasm, and the probe before the glue."""
    data = data.replace(b"<head>", b'<head><meta name="%s" content="%s">'
                        % (MARK.encode(), name.encode()), 1)
    data = data.replace(b'<script type="module">\n',
                        b'<script type="module">\n' + WASM_PROBE.encode(), 1)
    found = WASM_STRING.search(data)
    browser.check(found, "the page carries no wasm as `const wasm = \"...\"`")
    wasm = base64.b64decode(found.group(1), validate=True)
    browser.check(wasm[:4] == b"\0asm", "the page's wasm starts with %r" % wasm[:8])
    wasm += custom_section(MARK.encode(), name.encode())
    return data[:found.start(1)] + base64.b64encode(wasm) + data[found.end(1):]


# The states of the registration's workers.
WORKER = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistration().then(r => done(r ? {
    installing: r.installing && r.installing.state, waiting: r.waiting && r.waiting.state,
    active: r.active && r.active.state, controlled: !!navigator.serviceWorker.controller}
    : null), e => done(String(e)));
"""
# Every cache of the origin: the SHA-256 of each response it keeps, by path.
CACHES = """
const done = arguments[arguments.length - 1];
const hex = digest => [...new Uint8Array(digest)].map(b => b.toString(16).padStart(2, '0')).join('');
(async () => {
    const found = {};
    for (const name of await caches.keys()) {
        const cache = await caches.open(name), files = {};
        for (const request of await cache.keys()) {
            const answer = await cache.match(request);
            files[new URL(request.url).pathname] =
                hex(await crypto.subtle.digest('SHA-256', await answer.arrayBuffer()));
        }
        found[name] = files;
    }
    return found;
})().then(done, e => done({error: String(e)}));
"""


# Files of the site fetched again by the page, as it fetches its picture: the SHA-256 of each.
LATE = """
const done = arguments[arguments.length - 1];
const hex = digest => [...new Uint8Array(digest)].map(b => b.toString(16).padStart(2, '0')).join('');
(async () => {
    const found = {};
    for (const file of arguments[0])
        found[file] = hex(await crypto.subtle.digest('SHA-256',
                                                     await (await fetch(file)).arrayBuffer()));
    return found;
})().then(done, e => done({error: String(e)}));
"""


def leb128(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def custom_section(name, payload):
    body = leb128(len(name)) + name + payload
    return b"\x00" + leb128(len(body)) + body


class Version:
    """A copy of the built site with its mark everywhere, and its own sw.js."""

    def __init__(self, name, site, work, cmake, recorder):
        self.name = name
        self.folder = os.path.join(work, name)
        # Without the .br and .gz copies, which the test's server does not send.
        shutil.copytree(site, self.folder, ignore=lambda _, names: {"sw.js"} | (
            set(names) - set(precompressed.own_files(names))))
        self.files = sorted(f for f in os.listdir(self.folder)
                            if os.path.isfile(os.path.join(self.folder, f)))
        self.edit("index.html", lambda data: marked_page(data, name))
        # Pictures of this version's own: the mark after the JPEG's end, which a decoder
        # ignores, under a name with the new bytes' hash, as the build names them.
        for picture in [f for f in self.files if f.endswith(".jpg")]:
            with open(os.path.join(self.folder, picture), "rb") as f:
                data = f.read() + MARK.encode() + name.encode()
            stem = re.match(r"(.*)\.[0-9a-f]{12}\.jpg$", picture)
            browser.check(stem, "the picture %s has no hash in its name" % picture)
            renamed = "%s.%s.jpg" % (stem.group(1), hashlib.sha256(data).hexdigest()[:12])
            os.remove(os.path.join(self.folder, picture))
            with open(os.path.join(self.folder, renamed), "wb") as f:
                f.write(data)
            self.edit("index.html", lambda page: page.replace(picture.encode(), renamed.encode()))
        self.files = sorted(f for f in os.listdir(self.folder)
                            if os.path.isfile(os.path.join(self.folder, f)))
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web")
        run = subprocess.run([cmake, "-DSITE=" + self.folder,
                              "-DSW_TEMPLATE=" + os.path.join(source, "sw.js.in"),
                              "-DFILES=" + ";".join(self.files),
                              "-P", os.path.join(source, "site.cmake")],
                             capture_output=True, text=True, timeout=60)
        browser.check(run.returncode == 0 and os.path.isfile(os.path.join(self.folder, "sw.js")),
                      "web/site.cmake wrote no sw.js for version %s (%d): %s"
                      % (name, run.returncode, run.stderr.strip()))
        # The bytes a browser gets, as the test's server serves them (in WebKit with the
        # error recorder in the page), by the path the worker keeps them under.
        self.served = {}
        for file in self.files:
            path = os.path.join(self.folder, file)
            served = recorder and browser.injected(path, recorder)
            with open(path, "rb") as f:
                data = served[0] if served else f.read()
            self.served["/" + file] = hashlib.sha256(data).hexdigest()
        self.served["/"] = self.served["/index.html"]

    def edit(self, file, change):
        path = os.path.join(self.folder, file)
        with open(path, "rb") as f:
            data = f.read()
        changed = change(data)
        browser.check(changed != data, "version %s: %s has nothing to mark" % (self.name, file))
        with open(path, "wb") as f:
            f.write(changed)


class UploadServer:
    """The live folder on 127.0.0.1, as a static host serves it, or no answer at all when
    offline: every connection is then dropped unread. Records the paths asked."""

    def __init__(self, folder, inject=None):
        self.requests = []
        self.responses = []
        # A worker's HEAD asking whether a file is uploaded yet: "no" is an answer, no fault.
        self.absent = []
        self.offline = False
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              **browser.Server.TYPES}

            def log_message(self, *args):
                pass

            def handle(self):
                if server.offline:
                    return
                super().handle()

            def send_head(self):
                server.requests.append(self.path)
                served = inject and browser.injected(self.translate_path(self.path), inject)
                if served:
                    page, kind = served
                    self.send_response(200)
                    self.send_header("Content-Type", kind)
                    self.send_header("Content-Length", str(len(page)))
                    self.end_headers()
                    return io.BytesIO(page)
                return super().send_head()

            def send_response(self, code, message=None):
                if self.command == "HEAD" and code == 404:
                    server.absent.append(self.path)
                else:
                    server.responses.append((self.path, code))
                super().send_response(code, message)

        self.httpd = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), lambda *a, **k: Handler(*a, directory=folder, **k))
        self.httpd.daemon_threads = True
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_port
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None


class Upload:
    """One player's browser and the host's folder, put through one order of upload."""

    def __init__(self, session, server, live, versions, order):
        self.session, self.server, self.live = session, server, live
        self.a, self.b = versions
        self.order = order
        self.loads = []  # (what, version played)
        self.seen_b = False
        self.active = None  # the version whose worker is active
        self.a_cache = None  # the name of A's cache
        self.kept = []  # after each load online: the copies kept and what the server was asked

    def put(self, version, file):
        """One file of version uploaded: the host has it whole at once."""
        source = os.path.join(version.folder, file)
        staged = os.path.join(self.live, "." + file + ".part")
        shutil.copyfile(source, staged)
        os.replace(staged, os.path.join(self.live, file))

    def live_worker(self):
        """The version whose sw.js the host serves."""
        with open(os.path.join(self.live, "sw.js"), "rb") as f:
            live = f.read()
        for version in (self.a, self.b):
            with open(os.path.join(version.folder, "sw.js"), "rb") as f:
                if f.read() == live:
                    return version.name
        self.session.fail("the host serves a sw.js of neither version")

    def where(self, what):
        return "%s (%s); loads so far: %s;\n  after each load online: %s" % (
            what, self.order, self.loads, "\n    ".join(self.kept))

    def load(self, what, first=False):
        """A load online, then the browser's update check and its install waited for; returns
        the version played."""
        session = self.session
        since = len(self.server.requests)
        worker = self.live_worker()
        if first:
            session.open(self.server.url)
        else:
            session.reload()
        played = self.played(what)
        # The update check asks for sw.js; a sw.js other than the active worker's is
        # installed, which asks for the files the worker keeps (a failing install may end
        # before it has asked for them all).
        session.wait("the browser's update check (a request for sw.js) after " + what,
                     lambda: "/sw.js" in self.server.requests[since:], timeout=30)
        if worker != self.active:
            at = since + self.server.requests[since:].index("/sw.js")
            # Any file of either version: an install that finds a picture missing may fail
            # before its other requests reach the server.
            wanted = {"/"} | {"/" + f for f in self.a.files + self.b.files}
            session.wait("the install of %s's worker to ask for the site's files after %s "
                         "(asked: %s)" % (worker, what, self.server.requests[since:]),
                         lambda: wanted & set(r.split("?")[0]
                                              for r in self.server.requests[at + 1:]),
                         timeout=30)
        session.wait("the install to end after " + what, lambda: (
            lambda s: isinstance(s, dict) and not s["installing"] and not s["waiting"]
            and s["active"] == "activated" and s["controlled"] and s)(
                session.js_async(WORKER)), timeout=30)
        # The new worker is active once its copy is whole (it is made whole before it is
        # kept); else its install failed, and the old one stays.
        whole = self.check_caches(what)
        self.kept.append("%s: copies of %s kept, worker %s asked: %s" % (
            what, "/".join(sorted(whole)) or "neither", worker, " ".join(
                self.server.requests[since:])))
        if worker in whole:
            if worker != self.active and played != worker:
                self.check_late(what, played)
            self.active = worker
        return played

    def check_late(self, what, played):
        """The page loaded before the new worker took over asks for its pictures again, as
        it may when the screen's density changes: it must get its own version's."""
        version = {"A": self.a, "B": self.b}[played]
        found = self.session.js_async(LATE, sorted(p[1:] for p in version.served
                                                   if p.endswith(".jpg")))
        self.session.expect(isinstance(found, dict) and "error" not in found,
                            "the page's files cannot be fetched again: %s" % found)
        wrong = sorted(path for path, digest in found.items()
                       if digest != version.served["/" + (path if path != "./" else "")])
        self.session.expect(not wrong, self.where(
            "after %s the page of %s, asking again once the new worker took over, gets other "
            "bytes for %s" % (what, played, wrong)))

    def offline_load(self, what):
        session = self.session
        told = session.go_offline()
        self.server.offline = True
        answered = len(self.server.requests)
        try:
            session.reload()
        except browser.Failure as failure:
            raise browser.Failure(self.where("offline, %s played nothing: %s" % (what, failure)))
        session.expect(len(self.server.requests) == answered,
                       self.where("the server answered %s while offline"
                                  % self.server.requests[answered:]))
        if told:
            session.expect(session.js("return navigator.onLine") is False,
                           "the page believes it is online: the network emulation did not take")
        played = self.played("offline, " + what)
        self.check_caches("offline, " + what)
        self.server.offline = False
        if told:
            session.cdp("Network.emulateNetworkConditions", offline=False, latency=0,
                        downloadThroughput=-1, uploadThroughput=-1)
        return played

    def played(self, what):
        """The version the page runs: one, in all four of its parts."""
        marks = self.session.js(MARKS)
        versions = set(marks.values())
        self.session.expect(len(versions) == 1, self.where(
            "%s runs a mix of versions: page %s, wasm %s" % (what, marks["page"], marks["wasm"])))
        version = versions.pop()
        self.session.expect(version in (self.a.name, self.b.name), self.where(
            "%s runs no marked version: %s" % (what, marks)))
        self.loads.append((what, version))
        return version

    def check_caches(self, what):
        """Each copy the worker keeps is whole (the page under both its names, the manifest
        and the icon), and of the version it is named for: the one cache after the first visit is
        A's, any other B's. A's is there unless B's is."""
        found = self.session.js_async(CACHES)
        self.session.expect(isinstance(found, dict) and "error" not in found,
                            "the caches cannot be read: %s" % found)
        whole = set()
        for name, files in sorted(found.items()):
            kept = {path: digest for path, digest in files.items()
                    if path in self.a.served or path in self.b.served}
            if not kept:
                continue
            if self.a_cache is None:
                self.a_cache = name
            version = self.a if name == self.a_cache else self.b
            wrong = ["%s (%s)" % (path, "/".join(v.name for v in (self.a, self.b)
                                                 if v.served.get(path) == digest) or "neither")
                     for path, digest in sorted(kept.items())
                     if version.served.get(path) != digest]
            self.session.expect(not wrong, self.where(
                "after %s the cache %r, version %s's by its name, holds other files: %s"
                % (what, name, version.name, ", ".join(wrong))))
            missing = sorted({"/", "/index.html", "/manifest.webmanifest", "/icon-192.png"}
                             - set(kept))
            self.session.expect(not missing, self.where(
                "after %s the cache %r of version %s lacks %s"
                % (what, name, version.name, missing)))
            whole.add(version.name)
        self.session.expect(self.a.name in whole or self.b.name in whole, self.where(
            "after %s the caches %s keep neither version whole" % (what, sorted(found))))
        if self.seen_b:
            self.session.expect(self.b.name in whole, self.where(
                "after %s, with B played, B's copy is gone: %s" % (what, sorted(whole))))
        return whole

    def expect_played(self, played, version, what):
        self.session.expect(played == version, self.where(
            "%s plays version %s, not %s" % (what, played, version)))
        if version == self.b.name:
            self.seen_b = True


def run_order(context, versions, order, steps):
    """steps: lists of (version, file) uploads; a load online and one offline after each, all
    while the upload is partial but for the last step."""
    a, b = versions
    work = tempfile.mkdtemp(prefix="kuzmerka-update-live-")
    live = os.path.join(work, "site")
    shutil.copytree(a.folder, live)
    try:
        with context.session(load=False) as session:
            session.server.stop()
            server = session.server = UploadServer(live, session.recorder())
            upload = Upload(session, server, live, versions, order)
            played = upload.load("the first visit", first=True)
            upload.expect_played(played, a.name, "the first visit")
            upload.expect_played(upload.offline_load("the first visit's reload"), a.name,
                                 "offline, the first visit's reload")
            for index, step in enumerate(steps):
                for version, file in step:
                    upload.put(version, file)
                files = ", ".join("%s of %s" % (f, v.name) for v, f in step) \
                    if len(step) < 4 else "%d more files of B" % len(step)
                if index + 1 < len(steps):
                    what = "the load with %s uploaded, the upload partial" % files
                    played = upload.load(what)
                    upload.expect_played(played, a.name, what)
                    upload.expect_played(upload.offline_load(what), a.name, "offline, " + what)
                    continue
                what = "the first load once the upload is complete (%s last)" % files
                upload.load(what)
                second = upload.load("the second load once the upload is complete")
                upload.expect_played(second, b.name, "the second load once it is complete")
                upload.expect_played(upload.offline_load("once the upload is complete"),
                                     b.name, "offline, once the upload is complete")
                again = upload.load("a load after that")
                upload.expect_played(again, b.name, "a load after that")
            print("%s: %s" % (order, "; ".join("%s: %s" % load for load in upload.loads)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test(context):
    cmake = os.environ.get("KUZMERKA_CMAKE")
    browser.check(cmake and shutil.which(cmake), "no CMake at KUZMERKA_CMAKE=%r" % cmake)
    work = tempfile.mkdtemp(prefix="kuzmerka-update-")
    try:
        # Where the server puts the error recorder into the page, the page served is not
        # the file: its hash is that of the page as served.
        engine = browser.ENGINE_CLASSES[context.engine]
        recorder = browser.ERROR_RECORDER if engine.recorder_in_server(None) else None
        a = Version("A", context.site, work, cmake, recorder)
        b = Version("B", context.site, work, cmake, recorder)
        rest = [f for f in b.files if f != "sw.js"]
        browser.check("index.html" in rest, "the site holds %s" % b.files)
        orders = [
            ("sw.js first, then the rest", [[(b, "sw.js")], [(b, "index.html")],
                                            [(b, f) for f in rest if f != "index.html"]]),
            ("the rest first, then sw.js", [[(b, "index.html")],
                                            [(b, f) for f in rest if f != "index.html"],
                                            [(b, "sw.js")]]),
            ("sw.js beside a stale index.html, as from a CDN, then the right one",
             [[(b, f) for f in rest if f != "index.html"] + [(b, "sw.js")],
              [(b, "index.html")]]),
        ]
        for order, steps in orders:
            run_order(context, (a, b), order, steps)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    browser.main(test)
