"""The service worker's cache follows the site's bytes: web/site.cmake, run as the build runs
it on copies of a built site, writes a sw.js whose install opens a cache of one name; the same
bytes in another folder give the same name, and one byte changed in any one file, every name
kept, gives another. The worker is run under Node.js with a stand-in for the browser's
caches, and it must list every file of the site to keep.

Usage: test_sitehash.py CMAKE NODE SITE_CMAKE SW_TEMPLATE SITE"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

SCOPE = "https://example.org/games/kuzmerka/"

# Runs sw.js as a browser would install it: its global is the worker's, its fetches answer
# with the site folder's files, and every cache it opens is recorded.
INSTALL = r"""
const vm = require('vm'), fs = require('fs'), path = require('path');
const [script, site, scope] = process.argv.slice(2);
const listeners = {}, opened = [], kept = [];
const cache = {
  addAll: async requests => { for (const r of requests) kept.push(String(r.url || r)); },
  add: async r => { kept.push(String(r.url || r)); },
  put: async r => { kept.push(String(r.url || r)); },
  match: async () => undefined, keys: async () => [], delete: async () => true,
};
const resolve = input => new URL(input && input.url ? input.url : String(input), scope);
const worker = {
  registration: {scope}, location: new URL('sw.js', scope),
  addEventListener: (type, listener) => { listeners[type] = listener; },
  skipWaiting: async () => {}, clients: {claim: async () => {}, matchAll: async () => []},
  caches: {open: async name => { opened.push(name); return cache; }, keys: async () => [],
           delete: async () => true, has: async () => false, match: async () => undefined},
  Request: function (input, init) { return new Request(resolve(input), init); },
  fetch: async input => {
    const url = resolve(input);
    const name = decodeURIComponent(url.pathname.slice(new URL(scope).pathname.length));
    return new Response(fs.readFileSync(path.join(site, name || 'index.html')));
  },
  Response, Headers, URL, TextEncoder, TextDecoder, crypto: globalThis.crypto, console,
  setTimeout, clearTimeout,
};
worker.self = worker;
vm.createContext(worker);
vm.runInContext(fs.readFileSync(script, 'utf8'), worker, {filename: script});
if (!listeners.install) throw new Error('sw.js listens for no install event');
let waited = Promise.resolve();
listeners.install({waitUntil: promise => { waited = promise; }});
waited.then(() => console.log(JSON.stringify({opened, kept})), error => {
  console.log(JSON.stringify({opened, kept, error: String(error && error.stack || error)}));
});
"""


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Generator:
    def __init__(self, cmake, node, site_cmake, template, site, work):
        self.cmake, self.node = cmake, node
        self.site_cmake, self.template, self.site, self.work = site_cmake, template, site, work
        self.harness = os.path.join(work, "install.js")
        with open(self.harness, "w", encoding="utf-8") as f:
            f.write(INSTALL)
        self.files = sorted(name for name in os.listdir(site)
                            if name != "sw.js" and os.path.isfile(os.path.join(site, name)))
        check("index.html" in self.files and "kuzmerka.wasm" in self.files,
              "the site folder %s holds %s: build the web preset first" % (site, self.files))
        self.copies = 0

    def copy(self):
        """A copy of the built site without its sw.js, in a folder of its own."""
        self.copies += 1
        folder = os.path.join(self.work, "site%d" % self.copies)
        shutil.copytree(self.site, folder, ignore=shutil.ignore_patterns("sw.js"))
        return folder

    def cache_name(self, folder, why):
        """Writes the folder's sw.js as the build does, installs it, and returns the name of
        the one cache the install opens."""
        run = subprocess.run([self.cmake, "-DSITE=" + folder, "-DSW_TEMPLATE=" + self.template,
                              "-DFILES=" + ";".join(self.files), "-P", self.site_cmake],
                             capture_output=True, text=True, timeout=60)
        check(run.returncode == 0, "site.cmake failed on %s (%d): %s"
              % (why, run.returncode, run.stderr.strip()))
        script = os.path.join(folder, "sw.js")
        check(os.path.isfile(script), "site.cmake wrote no sw.js for %s" % why)
        run = subprocess.run([self.node, self.harness, script, folder, SCOPE],
                             capture_output=True, text=True, timeout=60)
        check(run.returncode == 0 and run.stdout.strip(),
              "installing the sw.js of %s under Node.js failed (%d): %s"
              % (why, run.returncode, (run.stderr or run.stdout).strip()[-600:]))
        result = json.loads(run.stdout.strip().splitlines()[-1])
        check("error" not in result, "the install of the sw.js of %s failed: %s"
              % (why, result.get("error")))
        names = sorted(set(result["opened"]))
        check(len(names) == 1, "the install of the sw.js of %s opened the caches %s, not one"
              % (why, names))
        kept = {url[len(SCOPE):] for url in result["kept"] if url.startswith(SCOPE)}
        outside = [url for url in result["kept"] if not url.startswith(SCOPE)]
        check(not outside, "the sw.js of %s keeps files outside its scope: %s" % (why, outside))
        missing = sorted(set(self.files) - kept - ({"index.html"} if "" in kept else set()))
        check(not missing, "the sw.js of %s does not keep %s (it keeps %s)"
              % (why, missing, sorted(kept)))
        return names[0]


def changed_byte(path):
    """Flips one bit of the file's middle byte: the same size, the same name."""
    with open(path, "r+b") as f:
        data = bytearray(f.read())
        middle = len(data) // 2
        data[middle] ^= 0x01
        f.seek(0)
        f.write(data)


def test(cmake, node, site_cmake, template, site):
    for tool, what in ((cmake, "CMake"), (node, "Node.js")):
        check(tool and shutil.which(tool), "no %s at %r" % (what, tool))
    work = tempfile.mkdtemp(prefix="kuzmerka-sitehash-")
    try:
        generator = Generator(cmake, node, site_cmake, template, site, work)
        first = generator.cache_name(generator.copy(), "a copy of the site")
        again = generator.cache_name(generator.copy(), "another copy in another folder")
        check(first == again, "the same files in another folder give the cache %r, not %r"
              % (again, first))
        for name in generator.files:
            folder = generator.copy()
            changed_byte(os.path.join(folder, name))
            changed = generator.cache_name(folder, "a copy with one byte of %s changed" % name)
            check(changed != first, "one byte changed in %s keeps the cache name %r: a browser "
                  "would go on playing the old copy" % (name, first))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: %s CMAKE NODE SITE_CMAKE SW_TEMPLATE SITE" % sys.argv[0])
    try:
        test(*sys.argv[1:])
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
