#!/usr/bin/env python3
"""Serves a folder over HTTP on the loopback address only, with the types a web app needs
(.wasm as application/wasm, the manifest as application/manifest+json), and prints its address.
It serves nothing outside the folder (symlinks included), lists no folder, and answers only a
request that names it as 127.0.0.1 or localhost with its port: a page of another site whose
name is made to resolve here (DNS rebinding) reads nothing.

    scripts/serve.py [--port PORT] [FOLDER]      FOLDER: build/web/site; PORT 0: any free one
"""

import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def send_head(self):
        port = self.server.server_address[1]
        if self.headers.get("Host") not in ("127.0.0.1:%d" % port, "localhost:%d" % port):
            self.send_error(403, "Not this server's name")
            return None
        path = os.path.realpath(self.translate_path(self.path))
        if os.path.commonpath([path, self.directory]) != self.directory:
            self.send_error(404)
            return None
        return super().send_head()

    def list_directory(self, path):
        self.send_error(404)

    def end_headers(self):
        # Every request asks again, so that a rebuilt site is what the browser gets; the
        # service worker keeps the copy for offline play.
        self.send_header("Cache-Control", "no-cache")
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
