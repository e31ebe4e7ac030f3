"""A static host for the web bench: one folder on 127.0.0.1 at a port of its own, compressing
as a common host does.

- Compressed are the types nginx compresses by default (text/html) and those a host is
  usually told to add (`gzip_types`): CSS, JavaScript, JSON, the web manifest, SVG and
  application/wasm. PNG and JPEG go as they are, as every host sends them.
- The encoding: brotli when the browser accepts it and Python's brotli module (Debian's
  python3-brotli) is installed, else gzip when accepted, else none; or none at all
  (compression "none"), as from a host left unconfigured.
- Each file carries Last-Modified, an ETag and `Cache-Control: max-age=3600`, and a
  conditional request is answered 304: a return visit within the hour needs no round trip for
  any file, so the floor page's return visit is the browser's own cache at its best.
- HTTP/1.1 with keep-alive, as a host would serve it.

Every answer is recorded (path, status, encoding, bytes of the body), so the bench can say what
was served. The compressed bodies are made once per file and kept, so that compressing costs
no time in a measured load."""

import email.utils
import gzip
import http.server
import os
import sys
import threading
import urllib.parse

try:
    import brotli
except ImportError:  # the bench says so, and the server sends gzip
    brotli = None

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
         ".css": "text/css", ".json": "application/json",
         ".webmanifest": "application/manifest+json", ".svg": "image/svg+xml",
         ".wasm": "application/wasm", ".png": "image/png", ".jpg": "image/jpeg",
         ".jpeg": "image/jpeg", ".webp": "image/webp", ".ico": "image/x-icon",
         ".txt": "text/plain; charset=utf-8"}
COMPRESSED = ("text/", "application/javascript", "application/json",
              "application/manifest+json", "image/svg+xml", "application/wasm")
CACHE_CONTROL = "max-age=3600"
# A page of the bench's own, outside the site, from which the bench fetches files one by one.
BLANK = "/__bench/blank.html"
BLANK_PAGE = b"<!DOCTYPE html><html><head><meta charset=utf-8><title>bench</title></head></html>"


def accepted(header):
    """The codings an Accept-Encoding header accepts (q > 0)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, parameters = part.strip().partition(";")
        q = 1.0
        for parameter in parameters.split(";"):
            key, _, value = parameter.strip().partition("=")
            if key.strip() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


class Quiet(http.server.ThreadingHTTPServer):
    """Says nothing when the browser drops a kept-alive connection, as it does with a
    profile it closes."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


class Host:
    """Serves folder; compression is "auto" (brotli or gzip, as accepted) or "none", and may
    be changed between loads."""

    def __init__(self, folder, compression="auto"):
        self.folder = os.path.realpath(folder)
        self.compression = compression
        # (path, status, Content-Encoding or "", body bytes, Accept-Encoding, bytes on the wire:
        # the status line, the headers and the body)
        self.answers = []
        self.lock = threading.Lock()
        self.bodies = {}  # (path, mtime, coding) -> bytes
        host = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                host.answer(self, head=False)

            def do_HEAD(self):
                host.answer(self, head=True)

        self.httpd = Quiet(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.origin = "http://127.0.0.1:%d" % self.httpd.server_port
        self.url = self.origin + "/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        if self.httpd:
            self.httpd.shutdown()
            self.httpd.server_close()
            self.httpd = None

    def take_answers(self):
        with self.lock:
            answers, self.answers = self.answers, []
        return answers

    def _file(self, path):
        """The file a URL path names inside the folder, or None."""
        relative = urllib.parse.unquote(path).lstrip("/")
        if relative == "" or relative.endswith("/"):
            relative += "index.html"
        full = os.path.realpath(os.path.join(self.folder, relative))
        if not full.startswith(self.folder + os.sep) or not os.path.isfile(full):
            return None
        return full

    def _body(self, full, mtime, coding):
        key = (full, mtime, coding)
        with self.lock:
            if key in self.bodies:
                return self.bodies[key]
        with open(full, "rb") as file:
            data = file.read()
        if coding == "br":
            data = brotli.compress(data, quality=11)
        elif coding == "gzip":
            # Level 6, as hosts are commonly set (nginx defaults to 1, Apache to 6).
            data = gzip.compress(data, compresslevel=6, mtime=0)
        with self.lock:
            self.bodies[key] = data
        return data

    def answer(self, handler, head):
        path = urllib.parse.urlsplit(handler.path).path
        if path == BLANK:
            self._send(handler, 200, {"Content-Type": TYPES[".html"],
                                      "Cache-Control": "no-store"}, BLANK_PAGE, head, path, "")
            return
        full = self._file(path)
        if full is None:
            self._send(handler, 404, {"Content-Type": "text/plain"}, b"not found\n", head, path,
                       "")
            return
        stat = os.stat(full)
        kind = TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream")
        coding = ""
        if self.compression != "none" and kind.startswith(COMPRESSED):
            codings = accepted(handler.headers.get("Accept-Encoding"))
            if brotli is not None and "br" in codings:
                coding = "br"
            elif "gzip" in codings:
                coding = "gzip"
        tag = '"%x-%x%s"' % (stat.st_mtime_ns, stat.st_size, "-" + coding if coding else "")
        headers = {"Content-Type": kind, "Last-Modified": email.utils.formatdate(
            stat.st_mtime, usegmt=True), "ETag": tag, "Cache-Control": CACHE_CONTROL}
        if kind.startswith(COMPRESSED):
            headers["Vary"] = "Accept-Encoding"
        if coding:
            headers["Content-Encoding"] = coding
        match = handler.headers.get("If-None-Match")
        since = handler.headers.get("If-Modified-Since")
        fresh = False
        if match is not None:
            fresh = tag in [part.strip() for part in match.split(",")] or match.strip() == "*"
        elif since:
            try:
                fresh = int(stat.st_mtime) <= email.utils.parsedate_to_datetime(
                    since).timestamp()
            except (TypeError, ValueError):
                fresh = False
        if fresh:
            self._send(handler, 304, headers, b"", True, path, coding)
            return
        self._send(handler, 200, headers, self._body(full, stat.st_mtime_ns, coding), head, path,
                   coding)

    def _send(self, handler, status, headers, body, head, path, coding):
        try:
            handler.send_response(status)
            for name, value in headers.items():
                handler.send_header(name, value)
            if status != 304:
                handler.send_header("Content-Length", str(len(body)))
            # What end_headers is about to write: the status line and the headers.
            wire = sum(len(line) for line in handler._headers_buffer) + 2
            if not head:
                wire += len(body)
            with self.lock:
                self.answers.append((path, status, coding, len(body),
                                     handler.headers.get("Accept-Encoding", ""), wire))
            handler.end_headers()
            if not head:
                handler.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # the browser gave up on it; it says so itself
