"""scripts/serve.py as a player starts it, on a folder of a few files of its own: the address
it prints and the socket it listens on are the loopback address only; each file goes with
the type a web app needs; nothing outside the folder is served (a climb out, plain or
percent-encoded, a symlink out), no folder is listed, and a request that names another host
(DNS rebinding) is refused; a port in use or out of range ends it with one line and a
non-zero status, no traceback.

A file with precompressed copies beside it (F.br, F.gz) goes, for each Accept-Encoding of a
table, as the copy's bytes on disk with its Content-Encoding, or as the file itself, with the
file's type, a Content-Length that is the body's, Vary: Accept-Encoding, and a HEAD alike; a
file with one copy, a copy older than its file, a copy linked from outside the folder, and a
copy asked for by its own name each go as they must.

Usage: test_serve.py SERVE_PY"""

import gzip
import http.client
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

try:
    import brotli  # python3-brotli
except ImportError:
    brotli = None

START = 20  # seconds for serve.py to print its address or to end
SECRET = b"a file beside the served folder, never to be served\n"

# name: bytes, each written into the served folder.
FILES = {
    "index.html": "<!DOCTYPE html><meta charset=utf-8><title>Kuzmerka</title><p>Vyhodnoť\n"
                  .encode("utf-8"),
    "game.wasm": b"\0asm\x01\0\0\0",
    "manifest.webmanifest": b'{"name": "Kuzmerka"}\n',
    "app.js": b"'use strict';\n",
    "page.html": "<!DOCTYPE html><meta charset=utf-8><p>ŠPATNĚ\n".encode("utf-8"),
    "sub/inner.txt": b"listed only by a folder listing\n",
}

# The files that get copies beside them, with the codings of those copies. A copy of a file
# is made here, with Python's own compressors: the server must send those very bytes.
COPIED = {
    "index.html": ("br", "gzip"),
    "app.js": ("br", "gzip"),
    "game.wasm": ("br", "gzip"),
    "manifest.webmanifest": ("gzip",),
}
SUFFIX = {"br": ".br", "gzip": ".gz"}
# A file whose copies are older than itself (the file rebuilt, its copies not yet), and one
# whose .br is a link to a file outside the folder: neither copy may be sent.
STALE = ("stale.js", b"'use strict'; // rebuilt\n")
LINKED = ("linked.js", b"'use strict'; // its .br links out\n")

# Accept-Encoding (None: no such field; a tuple: one field each), the coding the answer for
# a file with both copies must have ("identity": none; None: 406, nothing acceptable).
CODINGS = [
    ("br", "br"),
    ("gzip", "gzip"),
    ("gzip, br", "br"),
    ("gzip, deflate, br, zstd", "br"),  # what Chromium sends
    ("br;q=0, gzip", "gzip"),
    ("*", "br"),
    ("identity", "identity"),
    (None, "identity"),
    ("", "identity"),
    ("gzip;q=0", "identity"),
    ("BR", "br"),
    ("x-gzip", "gzip"),
    ("br;q=0.5, gzip;q=0.8", "gzip"),
    ("br ; q=0.9 , gzip ; Q=0.4", "br"),
    ("*;q=0, gzip", "gzip"),
    ("br;q=0, *", "gzip"),
    ("*;q=0.1, br;q=0", "gzip"),
    ("br;q=0.000, gzip;q=0.001", "gzip"),
    ("br;q=1.5, gzip", "gzip"),  # no qvalue: br is not named
    ("br;q=2, gzip", "gzip"),
    ("br;q=abc, gzip;q=0", "identity"),
    ("deflate", "identity"),
    (("gzip;q=0", "br"), "br"),
    ("br, identity;q=0", "br"),
    ("identity;q=0", None),
    ("gzip;q=0, br;q=0, identity;q=0", None),
    ("*;q=0", None),
    ("*;q=0, identity", "identity"),
]

# path, the media type it must be sent as.
TYPES = [
    ("/game.wasm", "application/wasm"),
    ("/manifest.webmanifest", "application/manifest+json"),
    ("/app.js", "text/javascript"),
    ("/page.html", "text/html"),
    ("/", "text/html"),
]

# path, what it tries: each must be refused and show nothing of the secret.
OUTSIDE = [
    ("/../secret.txt", "a climb out of the folder"),
    ("/sub/../../secret.txt", "a climb out through a subfolder"),
    ("/%2e%2e/secret.txt", "an encoded climb out"),
    ("/%2E%2E/secret.txt", "an encoded climb out in capitals"),
    ("/sub/%2e%2e%2f%2e%2e%2fsecret.txt", "an encoded climb with encoded slashes"),
    ("/link.txt", "a symlink to a file outside the folder"),
    ("/linked/secret.txt", "a file in a symlinked folder outside"),
]


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Serving:
    """serve.py running on a folder; its printed URL and port; ended by its pid."""

    def __init__(self, serve_py, folder, port=0):
        self.process = subprocess.Popen(
            [sys.executable, serve_py, "--port", str(port), folder],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        ready, _, _ = select.select([self.process.stdout], [], [], START)
        line = self.process.stdout.readline().decode("utf-8", "replace") if ready else ""
        if not line:
            self.stop()
            raise Failure("serve.py printed no address within %d s; status %s, stderr: %s"
                          % (START, self.process.returncode, self.stderr))
        self.line = line.strip()
        found = re.search(r"http://([^/\s]+):(\d+)/", self.line)
        if not found:
            self.stop()
            raise Failure("serve.py printed no http://HOST:PORT/ address: %r" % self.line)
        self.host, self.port = found.group(1), int(found.group(2))

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
        try:
            _, err = self.process.communicate(timeout=START)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            _, err = self.process.communicate()
        self.stderr = err.decode("utf-8", "replace").strip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def get(self, path, host=True, encoding=None, method="GET", headers=()):
        """A GET (or another method) sent as written, with the Host header a browser sends,
        another one or none, an Accept-Encoding (a tuple: one field each) or none, and the
        given other headers; returns the status, the headers and the body."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=START)
        try:
            connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
            if host is True:
                connection.putheader("Host", "127.0.0.1:%d" % self.port)
            elif host is not None:
                connection.putheader("Host", host)
            if encoding is not None:
                for field in (encoding,) if isinstance(encoding, str) else encoding:
                    connection.putheader("Accept-Encoding", field)
            for name, value in headers:
                connection.putheader(name, value)
            connection.endheaders()
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        except OSError as error:
            raise Failure("GET %s (Host %r) failed: %s" % (path, host, error))
        finally:
            connection.close()


def listening(port):
    """The local addresses of the listening TCP sockets on a port: IPv4 and IPv6."""
    found = []
    for table, width in (("/proc/net/tcp", 8), ("/proc/net/tcp6", 32)):
        with open(table, encoding="ascii") as rows:
            for row in list(rows)[1:]:
                fields = row.split()
                address, hexport = fields[1].split(":")
                if int(hexport, 16) == port and fields[3] == "0A":  # 0A: LISTEN
                    check(len(address) == width, "unexpected %s row %r" % (table, row))
                    found.append(address)
    return found


def other_address():
    """An IPv4 address of this machine other than loopback, or None: the one a route out
    would leave from (a UDP connect sends nothing)."""
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        probe.connect(("192.0.2.1", 9))  # TEST-NET-1, never answered
        address = probe.getsockname()[0]
    except OSError:
        return None
    finally:
        probe.close()
    return None if address.startswith("127.") or address == "0.0.0.0" else address


def make_folder(root):
    site = os.path.join(root, "site")
    for name, data in FILES.items():
        path = os.path.join(site, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    with open(os.path.join(root, "secret.txt"), "wb") as f:
        f.write(SECRET)
    outside = os.path.join(root, "outside")
    os.mkdir(outside)
    with open(os.path.join(outside, "secret.txt"), "wb") as f:
        f.write(SECRET)
    os.symlink(os.path.join(root, "secret.txt"), os.path.join(site, "link.txt"))
    os.symlink(outside, os.path.join(site, "linked"))
    for name, codings in COPIED.items():
        for coding in codings:
            with open(os.path.join(site, name + SUFFIX[coding]), "wb") as f:
                f.write(compress(coding, FILES[name]))
    name, data = STALE
    for suffix in ("", ".br", ".gz"):
        with open(os.path.join(site, name + suffix), "wb") as f:
            f.write(compress(suffix, data))
    # The file rebuilt an hour after its copies were written.
    hour_ago = time.time() - 3600
    for suffix in (".br", ".gz"):
        os.utime(os.path.join(site, name + suffix), (hour_ago, hour_ago))
    name, data = LINKED
    with open(os.path.join(site, name), "wb") as f:
        f.write(data)
    with open(os.path.join(root, "secret.js.br"), "wb") as f:
        f.write(compress("br", SECRET))
    os.symlink(os.path.join(root, "secret.js.br"), os.path.join(site, name + ".br"))
    return site


def compress(coding, data):
    """data compressed by Python's own compressors: coding br or .br, gzip or .gz, or "" for
    data as it is."""
    if coding in ("br", ".br"):
        return brotli.compress(data, quality=11)
    if coding in ("gzip", ".gz"):
        return gzip.compress(data, compresslevel=9, mtime=0)
    return data


def decode(coding, body):
    if coding == "br":
        return brotli.decompress(body)
    if coding == "gzip":
        return gzip.decompress(body)
    return body


def on_disk(site, name):
    with open(os.path.join(site, name), "rb") as f:
        return f.read()


def check_address(serving):
    check(serving.host == "127.0.0.1", "serve.py says it serves on %s, not 127.0.0.1: %r"
          % (serving.host, serving.line))
    addresses = listening(serving.port)
    check(addresses == ["0100007F"], "serve.py listens on port %d at %s (hex, from /proc/net), "
          "not at 127.0.0.1 (0100007F) alone" % (serving.port, addresses or "no address"))
    other = other_address()
    if other is None:
        print("note: this machine has no IPv4 address but loopback; only its sockets checked")
        return
    probe = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    probe.settimeout(5)
    try:
        reached = probe.connect_ex((other, serving.port)) == 0
    finally:
        probe.close()
    check(not reached, "serve.py answers on this machine's address %s, not on loopback only"
          % other)


def check_types(serving):
    for path, expected in TYPES:
        status, headers, body = serving.get(path)
        check(status == 200, "GET %s answered %d, not 200" % (path, status))
        name = "index.html" if path == "/" else path[1:]
        check(body == FILES[name], "GET %s is not the bytes of %s" % (path, name))
        sent = headers.get("Content-Type", "")
        media, _, parameters = sent.partition(";")
        check(media.strip().lower() == expected, "GET %s is sent as %r, not %s"
              % (path, sent, expected))
        charset = re.search(r"charset=([^;\s]+)", parameters, re.IGNORECASE)
        check(not charset or charset.group(1).lower() == "utf-8",
              "GET %s is sent as %r: its bytes are UTF-8" % (path, sent))


def check_refused(serving):
    for path, what in OUTSIDE:
        status, _, body = serving.get(path)
        check(400 <= status < 500 and SECRET not in body,
              "%s (GET %s) answered %d%s, not refused" % (
                  what, path, status, " with the file outside" if SECRET in body else ""))
    for path in ("/sub/", "/linked/"):
        status, _, body = serving.get(path)
        check(400 <= status < 500 and b"inner.txt" not in body and b"secret.txt" not in body,
              "the folder %s answered %d (%d bytes), not refused: folders are not listed"
              % (path, status, len(body)))


def check_hosts(serving):
    port = serving.port
    for host in ("127.0.0.1:%d" % port, "localhost:%d" % port):
        status, _, body = serving.get("/app.js", host)
        check(status == 200 and body == FILES["app.js"],
              "with Host %r, GET /app.js answered %d, not the file" % (host, status))
    for host in ("evil.example", "evil.example:%d" % port, "localhost.evil.example:%d" % port,
                 "127.0.0.1:%d" % (port + 1 if port < 65535 else port - 1), "127.0.0.1.nip.io",
                 None):
        status, _, body = serving.get("/app.js", host)
        check(400 <= status < 500 and body != FILES["app.js"],
              "with Host %r (a page of another site whose name resolves here) GET /app.js "
              "answered %d%s, not refused" % (host, status,
                                              " with the file" if body == FILES["app.js"]
                                              else ""))


def check_answer(serving, site, path, name, encoding, coding, method="GET"):
    """The answer for the file name at path, asked with the Accept-Encoding encoding: in the
    coding, the bytes of that copy on disk (or of the file), which decode to the file; the
    file's type, the body's length, Vary; a HEAD the same headers and no body. Returns the
    GET's headers."""
    asked = "%s %s with Accept-Encoding %s" % (method, path, "none" if encoding is None
                                               else repr(encoding))
    status, headers, body = serving.get(path, encoding=encoding, method=method)
    vary = [v.strip().lower() for field in headers.get_all("Vary") or [] for v in
            field.split(",")]
    check("accept-encoding" in vary, "%s: answered with Vary %r, not naming Accept-Encoding"
          % (asked, headers.get_all("Vary")))
    if coding is None:
        check(status == 406, "%s answered %d, not 406: it accepts neither the file as it is "
              "nor a coding of it" % (asked, status))
        return headers
    check(status == 200, "%s answered %d, not 200" % (asked, status))
    sent = headers.get("Content-Encoding")
    check(sent == (None if coding == "identity" else coding), "%s answered with "
          "Content-Encoding %r, not %s" % (asked, sent, coding))
    expected = on_disk(site, name + SUFFIX.get(coding, ""))
    length = headers.get("Content-Length")
    check(length == str(len(expected)), "%s answered with Content-Length %r for %s of %d "
          "bytes" % (asked, length, name + SUFFIX.get(coding, ""), len(expected)))
    plain = dict(TYPES)["/" + name if name != "index.html" else "/"]
    check(headers.get("Content-Type", "").partition(";")[0].strip().lower() == plain,
          "%s answered with Content-Type %r, not %s's %s"
          % (asked, headers.get("Content-Type"), name, plain))
    if method == "HEAD":
        check(body == b"", "%s answered with a body of %d bytes" % (asked, len(body)))
        return headers
    check(body == expected, "%s: the body (%d bytes) is not %s on disk"
          % (asked, len(body), name + SUFFIX.get(coding, "")))
    try:
        decoded = decode(coding, body)
    except Exception as error:  # brotli.error, OSError and EOFError for gzip
        raise Failure("%s: the body does not decode as %s: %s" % (asked, coding, error))
    check(decoded == FILES[name], "%s: the body decodes to %d bytes that are not %s's %d"
          % (asked, len(decoded), name, len(FILES[name])))
    return headers


def check_codings(serving, site):
    for encoding, coding in CODINGS:
        for method in ("GET", "HEAD"):
            check_answer(serving, site, "/app.js", "app.js", encoding, coding, method)
    # The folder's own URL is its index.html, in every coding.
    for encoding, coding in (("br", "br"), ("gzip", "gzip"), (None, "identity")):
        check_answer(serving, site, "/", "index.html", encoding, coding)
        check_answer(serving, site, "/?start=1", "index.html", encoding, coding)
    check_answer(serving, site, "/game.wasm", "game.wasm", "gzip, deflate, br", "br")
    # A file with a .gz alone.
    for encoding, coding in (("br", "identity"), ("br, gzip", "gzip"), ("*", "gzip")):
        check_answer(serving, site, "/manifest.webmanifest", "manifest.webmanifest",
                     encoding, coding)
    # A file without copies goes as it is, whatever is accepted, with no Vary.
    status, headers, body = serving.get("/page.html", encoding="br, gzip")
    check(status == 200 and body == FILES["page.html"] and
          headers.get("Content-Encoding") is None and headers.get("Vary") is None,
          "GET /page.html, which has no copies, with Accept-Encoding br, gzip answered %d, "
          "%d bytes, Content-Encoding %r, Vary %r, not the file as it is"
          % (status, len(body), headers.get("Content-Encoding"), headers.get("Vary")))
    # Copies older than their file, and a .br linked from outside: the file as it is.
    for (name, data), what in ((STALE, "whose copies are older"),
                               (LINKED, "whose .br links outside the folder")):
        status, headers, body = serving.get("/" + name, encoding="br, gzip")
        check(status == 200 and body == data and headers.get("Content-Encoding") is None
              and SECRET not in decode_any(body),
              "GET /%s, a file %s, with Accept-Encoding br, gzip answered %d, %d bytes in "
              "%r, not the file as it is" % (name, what, status, len(body),
                                             headers.get("Content-Encoding")))
    # A copy asked for by its name: its bytes, not decoded by the browser (no
    # Content-Encoding) nor shown as the file's type.
    for name, kind in (("app.js.br", "application/octet-stream"),
                       ("app.js.gz", "application/gzip")):
        for encoding in (None, "br, gzip"):
            status, headers, body = serving.get("/" + name, encoding=encoding)
            check(status == 200 and body == on_disk(site, name)
                  and headers.get("Content-Encoding") is None
                  and headers.get("Content-Type") == kind,
                  "GET /%s with Accept-Encoding %r answered %d, %d bytes, Content-Encoding "
                  "%r, Content-Type %r, not the copy's bytes as %s"
                  % (name, encoding, status, len(body), headers.get("Content-Encoding"),
                     headers.get("Content-Type"), kind))
    status, _, body = serving.get("/linked.js.br", encoding="br")
    check(400 <= status < 500 and SECRET not in decode_any(body),
          "GET /linked.js.br, a link to a file outside, answered %d, not refused" % status)
    # A conditional request for a copy that has not changed: 304, still with Vary.
    headers = check_answer(serving, site, "/app.js", "app.js", "br", "br")
    status, again, body = serving.get("/app.js", encoding="br", headers=(
        ("If-Modified-Since", headers["Last-Modified"]),))
    check(status == 304 and body == b"" and "Accept-Encoding" in (again.get("Vary") or ""),
          "GET /app.js in br again since its Last-Modified %s answered %d (%d bytes), Vary "
          "%r, not 304 with Vary" % (headers["Last-Modified"], status, len(body),
                                     again.get("Vary")))


def decode_any(body):
    """body decoded, whatever it was compressed with, or as it is."""
    for coding in ("br", "gzip"):
        try:
            return decode(coding, body)
        except Exception:  # not in that coding
            pass
    return body


def check_refuses_port(serve_py, folder, port, why):
    """serve.py on a port it cannot have must end at once with one line and status != 0."""
    process = subprocess.Popen([sys.executable, serve_py, "--port", str(port), folder],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        out, err = process.communicate(timeout=START)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        out, err = process.communicate()
        raise Failure("serve.py on %s still ran after %d s; it printed %r" % (why, START, out))
    text = (out + err).decode("utf-8", "replace").strip()
    check(process.returncode not in (0, None), "serve.py on %s ended with status %s"
          % (why, process.returncode))
    check("Traceback" not in text, "serve.py on %s printed a traceback:\n%s" % (why, text))
    check(len(text.splitlines()) == 1, "serve.py on %s printed %d lines, not one: %r"
          % (why, len(text.splitlines()), text))
    check(str(port) in text, "serve.py on %s does not name the port %d: %r"
          % (why, port, text))


def test(serve_py):
    check(brotli is not None, "no Python brotli module (Debian's python3-brotli) in %s"
          % sys.executable)
    root = tempfile.mkdtemp(prefix="kuzmerka-serve-")
    try:
        site = make_folder(root)
        with Serving(serve_py, site) as serving:
            check_address(serving)
            check_types(serving)
            check_refused(serving)
            check_hosts(serving)
            check_codings(serving, site)
            check(serving.process.poll() is None, "serve.py ended while serving")
        # A port this test holds.
        taken = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            check_refuses_port(serve_py, site, taken.getsockname()[1], "a port in use")
        finally:
            taken.close()
        for port in (70000, -1):
            check_refuses_port(serve_py, site, port, "port %d" % port)
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    if len(sys.argv) != 2 or not os.path.isfile(sys.argv[1]):
        sys.exit("usage: %s SERVE_PY" % sys.argv[0])
    try:
        test(sys.argv[1])
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
