#!/usr/bin/env python3
"""Serves a folder over HTTP on the loopback address only, with the types a web app needs
(.wasm as application/wasm, the manifest as application/manifest+json), and prints its address.
It serves nothing outside the folder (symlinks included), lists no folder, and answers only a
request that names it as 127.0.0.1 or localhost with its port: a page of another site whose
name is made to resolve here (DNS rebinding) reads nothing.

A file F with a precompressed copy beside it (F.br, F.gz, as the build writes them) goes as
the copy the request's Accept-Encoding prefers, as nginx's brotli_static and gzip_static do:
with Content-Encoding, F's type and Vary: Accept-Encoding. A copy older than its file is
left unused, since it holds the file's bytes from before it was rebuilt.

    scripts/serve.py [--port PORT] [FOLDER]      FOLDER: build/web/site; PORT 0: any free one
"""

import argparse
import datetime
import email.utils
import functools
import http.server
import os
import sys
import urllib.parse

# The precompressed copies a file may have, by the coding each holds, in the order chosen
# where the request weighs them alike: brotli is the smaller.
COPIES = (("br", ".br"), ("gzip", ".gz"))


def parse_qvalue(text):
    """A qvalue ("0" to "1" with up to three decimals), or None where it is not one."""
    text = text.strip()
    if len(text) > 5 or not text or text[0] not in "01" or (text[1:2] not in ("", ".")):
        return None
    if not all(c.isdigit() for c in text[2:]):
        return None
    value = float(text)
    return value if value <= 1 else None


def accepted_codings(values):
    """The weight a request's Accept-Encoding fields give each coding: a dict from the
    lower-case name ("*" included) to its q. A name whose weight is not a qvalue is left out,
    as if it was not named; x-gzip is gzip."""
    weights = {}
    for element in ",".join(values).split(","):
        name, *parameters = element.split(";")
        name = name.strip().lower()
        if not name:
            continue
        q = 1.0
        for parameter in parameters:
            key, _, value = parameter.partition("=")
            if key.strip().lower() == "q":
                q = parse_qvalue(value)
        if q is None:
            continue
        name = "gzip" if name == "x-gzip" else name
        # Named twice, the higher weight counts.
        weights[name] = max(q, weights.get(name, 0.0))
    return weights


def choose_coding(values, available):
    """The coding to send a file in: one of available (the codings of its copies) or
    "identity", or None where the request accepts none of them. No Accept-Encoding gets the
    file as it is, as from any host: compression is for a client that asks for it. A coding
    the request accepts goes before the file as it is, the heavier first, then brotli."""
    if not values:
        return "identity"
    weights = accepted_codings(values)
    star = weights.get("*")
    best, best_q = None, 0.0
    for coding in available:
        q = weights.get(coding, star if star is not None else 0.0)
        if q > best_q:
            best, best_q = coding, q
    if best:
        return best
    # The file as it is is acceptable unless named with q=0, or "*;q=0" and not named.
    identity = weights.get("identity", star if star is not None else 1.0)
    return "identity" if identity > 0 else None


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        # A copy asked for by its own name goes as the bytes it is, a download: with
        # Content-Encoding the browser would decode it, and with its file's type show
        # compressed bytes as text.
        ".br": "application/octet-stream",
        ".gz": "application/gzip",
    }

    def send_head(self):
        self.vary = False
        port = self.server.server_address[1]
        if self.headers.get("Host") not in ("127.0.0.1:%d" % port, "localhost:%d" % port):
            self.send_error(403, "Not this server's name")
            return None
        path = os.path.realpath(self.translate_path(self.path))
        if not self.inside(path):
            self.send_error(404)
            return None
        if urllib.parse.urlsplit(self.path).path.endswith("/"):
            if not os.path.isdir(path):
                return super().send_head()  # a file named as a folder: not found
            path = os.path.realpath(os.path.join(path, "index.html"))
            if not self.inside(path):
                self.send_error(404)
                return None
        copies = self.copies(path)
        if not copies:
            return super().send_head()
        # Every answer for the file depends on the request's Accept-Encoding: a cache between
        # must not give one client's brotli to another.
        self.vary = True
        coding = choose_coding(self.headers.get_all("Accept-Encoding"), list(copies))
        if coding is None:
            self.send_error(406, "Neither the file as it is nor a coding of it is acceptable")
            return None
        return self.send_file(path, copies.get(coding, path), coding)

    def inside(self, path):
        return os.path.commonpath([path, self.directory]) == self.directory

    def copies(self, path):
        """The precompressed copies of a file, by coding: each a plain file in the folder, no
        older than the file (a copy older than a rebuilt file holds its old bytes)."""
        if not os.path.isfile(path) or not self.inside(path):
            return {}
        found = {}
        for coding, suffix in COPIES:
            copy = os.path.realpath(path + suffix)
            if (os.path.isfile(copy) and self.inside(copy)
                    and os.stat(copy).st_mtime_ns >= os.stat(path).st_mtime_ns):
                found[coding] = copy
        return found

    def send_file(self, path, sent, coding):
        """Answers with the bytes of the file sent, which is path in the given coding, as
        path's type; a conditional request whose copy has not changed since gets a 304."""
        try:
            f = open(sent, "rb")
        except OSError:
            self.send_error(404)
            return None
        try:
            status = os.fstat(f.fileno())
            since = self.headers.get("If-Modified-Since")
            if since and "If-None-Match" not in self.headers:
                try:
                    when = email.utils.parsedate_to_datetime(since)
                except (TypeError, ValueError, OverflowError, IndexError):
                    when = None
                # A date without a zone is GMT, as HTTP's dates are.
                if when is not None and when.tzinfo is None:
                    when = when.replace(tzinfo=datetime.timezone.utc)
                if when is not None and int(status.st_mtime) <= when.timestamp():
                    self.send_response(304)
                    self.end_headers()
                    f.close()
                    return None
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            if coding != "identity":
                self.send_header("Content-Encoding", coding)
            self.send_header("Content-Length", str(status.st_size))
            self.send_header("Last-Modified", self.date_time_string(status.st_mtime))
            self.end_headers()
            return f
        except BaseException:
            f.close()
            raise

    def list_directory(self, path):
        self.send_error(404)

    def end_headers(self):
        # Every request asks again, so that a rebuilt site is what the browser gets; the
        # service worker keeps the copy for offline play.
        self.send_header("Cache-Control", "no-cache")
        if getattr(self, "vary", False):
            self.send_header("Vary", "Accept-Encoding")
        super().end_headers()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8035)
    parser.add_argument("folder", nargs="?",
                        default=os.path.join(here, "..", "build", "web", "site"))
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        sys.exit("serve.py: no port %d: a port is 0 (any free one) to 65535" % args.port)
    folder = os.path.realpath(args.folder)
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit("serve.py: no index.html in %s (build the web preset first)" % folder)
    handler = functools.partial(Handler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    except OSError as error:
        sys.exit("serve.py: cannot listen on 127.0.0.1 port %d: %s"
                 % (args.port, error.strerror or error))
    with server:
        print("Kuzmerka: http://127.0.0.1:%d/  (Ctrl+C stops it)" % server.server_address[1],
              flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
