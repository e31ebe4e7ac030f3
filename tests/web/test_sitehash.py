"""The service worker's cache follows the site's bytes: web/site.cmake, run as the build runs
it on copies of a built site, writes a sw.js whose install opens a cache of one name; the same
bytes in another folder give the same name, and one byte changed in any one file, every name
kept, gives another. The worker is run under Node.js with a stand-in for the browser's caches:
its install must keep the page (under the folder's URL and its own name), the manifest and the
page's icon, each with the bytes the folder holds (their SHA-256 computed here), and every
other file when a page asks it to keep that one; when one of those is served changed after its
sw.js was written, as by a host in the middle of an upload, the install must fail and keep
nothing, and another file so changed is not kept when asked for. The built sw.js lists exactly
the site's own files: none of the .br and .gz copies beside them.

Usage: test_sitehash.py CMAKE NODE SITE_CMAKE SW_TEMPLATE SITE"""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile

import precompressed

SCOPE = "https://example.org/games/kuzmerka/"
# What the worker keeps at its install, besides the folder's own URL: the page and what its head
# links, the manifest and the icon.
AT_INSTALL = {"index.html", "manifest.webmanifest", "icon-192.png"}

# Runs sw.js as a browser would install it: its global is the worker's, its fetches answer
# with the site folder's files, and every cache it opens, what it keeps there (each response's
# SHA-256) and every cache it deletes are recorded.
INSTALL = r"""
const vm = require('vm'), fs = require('fs'), path = require('path'), crypto = require('crypto');
const [script, site, scope, asked] = process.argv.slice(2);
const listeners = {}, opened = [], kept = {}, deleted = [];
const sha256 = bytes => crypto.createHash('sha256').update(Buffer.from(bytes)).digest('hex');
const keep = async (name, request, response) => {
  const url = String(request.url || new URL(String(request), scope));
  kept[name][url] = response ? sha256(await response.clone().arrayBuffer()) : null;
};
const resolve = input => new URL(input && input.url ? input.url : String(input), scope);
const open = name => {
  opened.push(name);
  kept[name] = kept[name] || {};
  return {
    addAll: async requests => { for (const r of requests) await keep(name, r, await worker.fetch(r)); },
    add: async r => keep(name, r, await worker.fetch(r)),
    put: async (r, response) => keep(name, r, response),
    match: async () => undefined, keys: async () => [], delete: async () => true,
  };
};
const worker = {
  registration: {scope}, location: new URL('sw.js', scope),
  addEventListener: (type, listener) => { listeners[type] = listener; },
  skipWaiting: async () => {}, clients: {claim: async () => {}, matchAll: async () => []},
  caches: {open: async name => open(name), keys: async () => Object.keys(kept),
           delete: async name => { deleted.push(name); delete kept[name]; return true; },
           has: async name => name in kept, match: async () => undefined},
  Request: function (input, init) { return new Request(resolve(input), init); },
  fetch: async input => {
    const url = resolve(input);
    const name = decodeURIComponent(url.pathname.slice(new URL(scope).pathname.length));
    return new Response(fs.readFileSync(path.join(site, name || 'index.html')));
  },
  // Node 18 has the Web Crypto API only as the crypto module's webcrypto, not as a global.
  Response, Headers, URL, TextEncoder, TextDecoder, crypto: crypto.webcrypto, console,
  setTimeout, clearTimeout,
};
worker.self = worker;
vm.createContext(worker);
vm.runInContext(fs.readFileSync(script, 'utf8'), worker, {filename: script});
if (!listeners.install) throw new Error('sw.js listens for no install event');
let waited = Promise.resolve();
listeners.install({waitUntil: promise => { waited = promise; }});
// Then a page asks it to keep the files it has fetched.
waited.then(async () => {
  const installed = JSON.parse(JSON.stringify(kept));
  let messaged = Promise.resolve();
  listeners.message({data: {keep: JSON.parse(asked).map(name => new URL(name, scope).href)},
                     waitUntil: promise => { messaged = promise; }});
  await messaged;
  console.log(JSON.stringify({opened, installed, kept, deleted}));
}, error => {
  console.log(JSON.stringify({opened, kept, deleted,
                              error: String(error && error.stack || error)}));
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
        # The site's own files, as the build names them to site.cmake: not its .br and .gz
        # copies, which no browser asks for by name.
        self.files = sorted(name for name in precompressed.own_files(os.listdir(site))
                            if name != "sw.js" and os.path.isfile(os.path.join(site, name)))
        check("index.html" in self.files and any(name.endswith(".jpg") for name in self.files),
              "the site folder %s holds %s: build the web preset first" % (site, self.files))
        self.later = [name for name in self.files if name not in AT_INSTALL]
        self.copies = 0

    def copy(self):
        """A copy of the built site without its sw.js, in a folder of its own."""
        self.copies += 1
        folder = os.path.join(self.work, "site%d" % self.copies)
        shutil.copytree(self.site, folder, ignore=shutil.ignore_patterns("sw.js"))
        return folder

    def write(self, folder, why):
        """Writes the folder's sw.js as the build does."""
        run = subprocess.run([self.cmake, "-DSITE=" + folder, "-DSW_TEMPLATE=" + self.template,
                              "-DFILES=" + ";".join(self.files), "-P", self.site_cmake],
                             capture_output=True, text=True, timeout=60)
        check(run.returncode == 0, "site.cmake failed on %s (%d): %s"
              % (why, run.returncode, run.stderr.strip()))
        script = os.path.join(folder, "sw.js")
        check(os.path.isfile(script), "site.cmake wrote no sw.js for %s" % why)
        return script

    def install(self, script, folder, why):
        """Installs the sw.js with its fetches answered from the folder, then asks it to keep
        every other file: what it opened, kept at its install and after, and deleted, and its
        error if the install failed."""
        run = subprocess.run([self.node, self.harness, script, folder, SCOPE,
                              json.dumps(self.later)],
                             capture_output=True, text=True, timeout=60)
        check(run.returncode == 0 and run.stdout.strip(),
              "installing the sw.js of %s under Node.js failed (%d): %s"
              % (why, run.returncode, (run.stderr or run.stdout).strip()[-600:]))
        return json.loads(run.stdout.strip().splitlines()[-1])

    def cache_name(self, folder, why):
        """Writes the folder's sw.js as the build does, installs it, and returns the name of
        the one cache the install opens, which must keep every file of the folder, each with
        its bytes as the folder holds them."""
        result = self.install(self.write(folder, why), folder, why)
        check("error" not in result, "the install of the sw.js of %s failed: %s"
              % (why, result.get("error")))
        names = sorted(set(result["opened"]))
        check(len(names) == 1 and names[0] in result["kept"],
              "the install of the sw.js of %s opened the caches %s and kept %s, not one"
              % (why, names, sorted(result["kept"])))
        kept = {}
        for when in ("installed", "kept"):
            urls = result[when].get(names[0], {})
            outside = [url for url in urls if not url.startswith(SCOPE)]
            check(not outside, "the sw.js of %s keeps files outside its scope: %s"
                  % (why, outside))
            kept[when] = {url[len(SCOPE):]: digest for url, digest in urls.items()}
            for name, digest in kept[when].items():
                check(digest == sha256(os.path.join(folder, name or "index.html")),
                      "the sw.js of %s keeps for %r bytes with the SHA-256 %s, not the file's"
                      % (why, name or "./", digest))
        check(set(kept["installed"]) == {""} | AT_INSTALL,
              "the install of the sw.js of %s keeps %s, not the page, its manifest and icon"
              % (why, sorted(kept["installed"])))
        missing = sorted(set(self.files) - set(kept["kept"]))
        check(not missing, "the sw.js of %s, asked to keep every file, does not keep %s"
              % (why, missing))
        return names[0]

    def refused(self, folder, name):
        """sw.js written for the folder, then one byte of the file changed, as a host in the
        middle of an upload serves another version's file: an install that needs it must fail
        and keep no copy of anything; a file kept later is not kept."""
        why = "a copy whose %s changed after its sw.js was written" % name
        script = self.write(folder, why)
        changed_byte(os.path.join(folder, name))
        result = self.install(script, folder, why)
        if name not in AT_INSTALL:
            check("error" not in result, "the install of %s failed: %s"
                  % (why, result.get("error")))
            kept = [url for urls in result["kept"].values() for url in urls
                    if url == SCOPE + name]
            check(not kept, "the sw.js of %s, asked to keep it, kept it: a browser would "
                  "show that file under this version's name" % why)
            return
        check("error" in result, "the install of %s succeeded, keeping %s: a browser would "
              "play that file under this version's name" % (why, sorted(
                  url for urls in result["kept"].values() for url in urls)))
        left = {cache: sorted(urls) for cache, urls in result["kept"].items() if urls}
        check(not left, "the failed install of %s left the caches %s" % (why, left))


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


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
        # The built sw.js keeps the site's own files and nothing else: none of the .br and
        # .gz copies beside them, which a browser never asks for by name.
        built = generator.install(os.path.join(site, "sw.js"), site, "the built site")
        check("error" not in built, "the install of the built sw.js failed: %s"
              % built.get("error"))
        kept = {url[len(SCOPE):] for urls in built["kept"].values() for url in urls}
        copies = sorted(set(os.listdir(site)) - set(precompressed.own_files(os.listdir(site))))
        check(copies, "the built site %s has no .br or .gz copies" % site)
        check(kept == set(generator.files) | {""}, "the built sw.js keeps %s, not the site's "
              "own files %s (its copies %s left out)" % (sorted(kept), generator.files, copies))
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
            generator.refused(generator.copy(), name)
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
