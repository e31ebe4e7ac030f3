"""scripts/serve.py as a player starts it, on a folder of a few files of its own: the address
it prints and the socket it listens on are the loopback address only; each file goes with
the type a web app needs; nothing outside the folder is served (a climb out, plain or
percent-encoded, a symlink out), no folder is listed, and a request that names another host
(DNS rebinding) is refused; a port in use or out of range ends it with one line and a
non-zero status, no traceback.

Usage: test_serve.py SERVE_PY"""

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

    def get(self, path, host=True):
        """A GET sent as written, with the Host header a browser sends, another one or none;
        returns the status, the headers and the body."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=START)
        try:
            connection.putrequest("GET", path, skip_host=True, skip_accept_encoding=True)
            if host is True:
                connection.putheader("Host", "127.0.0.1:%d" % self.port)
            elif host is not None:
                connection.putheader("Host", host)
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
    return site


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
    root = tempfile.mkdtemp(prefix="kuzmerka-serve-")
    try:
        site = make_folder(root)
        with Serving(serve_py, site) as serving:
            check_address(serving)
            check_types(serving)
            check_refused(serving)
            check_hosts(serving)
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
