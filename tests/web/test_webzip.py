"""The web zip of a release: every member lies in the folder kuzmerka-VERSION-web/, the members
are exactly the site folder's files (sw.js too), each the same bytes as the site's, a plain
file of mode 0644, dated with the release (SOURCE_DATE_EPOCH when the build was given one,
else the latest entry of packaging/changelog.in), with no owner or access time.

Beside every text file of the site (HTML, scripts, styles, JSON, the manifest, SVG,
WebAssembly), in the folder and in the zip, lie its precompressed copies for a host: F.br,
which Python's brotli decodes to F's bytes, and F.gz, which gzip decodes to them and which
names no file and no time. A picture has none, nor is any copy left without its file.

Usage: test_webzip.py ZIP SITE VERSION CHANGELOG
The environment's KUZMERKA_TEST_SOURCE_DATE_EPOCH is SOURCE_DATE_EPOCH as the build had it."""

import email.utils
import gzip
import os
import re
import stat
import sys
import time
import zipfile
import zlib

import precompressed

try:
    import brotli  # python3-brotli
except ImportError:
    brotli = None

# The types a host compresses (and the build writes copies of), by the name's end.
TEXT = (".html", ".js", ".mjs", ".css", ".json", ".webmanifest", ".svg", ".wasm")

UNIX = 3  # the zip's "made by" system whose external attributes hold a mode


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def release_time(changelog):
    """The release's time as seconds since the epoch."""
    epoch = os.environ.get("KUZMERKA_TEST_SOURCE_DATE_EPOCH", "")
    if epoch:
        return int(epoch)
    with open(changelog, encoding="utf-8") as f:
        signed = [line for line in f if line.startswith(" -- ")]
    check(signed, "%s has no signed entry (' -- name  date')" % changelog)
    # The first entry is the latest; its date follows two spaces after the address.
    date = signed[0].rsplit("  ", 1)[-1].strip()
    parsed = email.utils.parsedate_to_datetime(date)
    check(parsed is not None, "the changelog's date %r is not an RFC 2822 date" % date)
    return int(parsed.timestamp())


def site_files(site):
    found = {}
    for folder, _, names in os.walk(site):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, site).replace(os.sep, "/")] = path
    return found


def gzip_header(data):
    """The gzip member's flags and time stamp (RFC 1952: ID1 ID2 CM FLG MTIME[4] ...)."""
    check(data[:3] == b"\x1f\x8b\x08", "not a gzip member of deflate")
    return data[3], int.from_bytes(data[4:8], "little")


def check_copies(read, names, where):
    """Every text file among names has both copies, each decoding to its bytes; no other file
    has one, and no copy lies without its file. read(name) gives a file's bytes."""
    own = precompressed.own_files(names)
    orphans = sorted(name for name in own if name.endswith(precompressed.SUFFIXES))
    check(not orphans, "%s holds the copies %s without their files" % (where, orphans))
    text = [name for name in own if name.endswith(TEXT)]
    check(any(name.endswith(".html") for name in text) and any(
        name.endswith(".js") for name in text),
          "%s holds no page or no script to have copies of: %s" % (where, sorted(own)))
    for name in own:
        copies = sorted(copy for copy in (name + ".br", name + ".gz") if copy in names)
        if name not in text:
            check(not copies, "%s holds %s of %s, which is no text" % (where, copies, name))
            continue
        check(len(copies) == 2, "%s holds %s of %s, not its .br and its .gz"
              % (where, copies or "no copy", name))
        data = read(name)
        packed = read(name + ".gz")
        try:
            flags, mtime = gzip_header(packed)
            unpacked = gzip.decompress(packed)
        except (OSError, EOFError, zlib.error, Failure) as error:
            raise Failure("%s: %s.gz is not gzip: %s" % (where, name, error))
        check(unpacked == data, "%s: %s.gz decodes to %d bytes that are not the %d of %s"
              % (where, name, len(unpacked), len(data), name))
        # FNAME is flag 0x08: a name, like a time, would differ from build to build.
        check(not flags & 0x08 and mtime == 0, "%s: %s.gz names a file (flags %#x) or a time "
              "(%d): it is not gzip -n's" % (where, name, flags, mtime))
        try:
            unpacked = brotli.decompress(read(name + ".br"))
        except brotli.error as error:
            raise Failure("%s: %s.br is not brotli: %s" % (where, name, error))
        check(unpacked == data, "%s: %s.br decodes to %d bytes that are not the %d of %s"
              % (where, name, len(unpacked), len(data), name))


def test(zip_path, site, version, changelog):
    folder = "kuzmerka-%s-web/" % version
    check(os.path.basename(zip_path) == "kuzmerka-%s-web.zip" % version,
          "the zip is named %s, not for version %s" % (os.path.basename(zip_path), version))
    check(os.path.isfile(zip_path), "no web zip at %s (the web_zip target)" % zip_path)
    files = site_files(site)
    check("index.html" in files and "sw.js" in files,
          "the site folder %s has no index.html or sw.js: %s" % (site, sorted(files)))
    check(brotli is not None, "no Python brotli module (Debian's python3-brotli) in %s"
          % sys.executable)

    def read_site(name):
        with open(files[name], "rb") as f:
            return f.read()
    check_copies(read_site, set(files), "the site folder %s" % site)
    # A zip's date is local time to two seconds; the zip is written in UTC.
    when = time.gmtime(release_time(changelog))
    expected_date = (when.tm_year, when.tm_mon, when.tm_mday, when.tm_hour, when.tm_min,
                     when.tm_sec - when.tm_sec % 2)

    with zipfile.ZipFile(zip_path) as archive:
        check(archive.testzip() is None, "a member of the zip is damaged")
        infos = archive.infolist()
        names = [info.filename for info in infos]
        outside = [name for name in names if not name.startswith(folder)]
        check(not outside, "members outside the folder %s: %s" % (folder, outside))
        check(len(set(names)) == len(names), "the zip holds a member twice: %s" % names)
        members = {name[len(folder):]: info for name, info in zip(names, infos)}
        missing = sorted(set(files) - set(members))
        extra = sorted(set(members) - set(files))
        check(not missing and not extra, "the zip's members are not the site's files: it lacks "
              "%s and holds %s besides" % (missing or "none", extra or "none"))
        for name, info in sorted(members.items()):
            with open(files[name], "rb") as f:
                check(archive.read(info) == f.read(),
                      "%s%s is not the bytes of the site's %s" % (folder, name, name))
            mode = info.external_attr >> 16
            check(info.create_system == UNIX and mode == stat.S_IFREG | 0o644,
                  "%s%s is stored with mode %o (system %d), not a plain file of mode 0644"
                  % (folder, name, mode, info.create_system))
            check(info.date_time == expected_date,
                  "%s%s is dated %s, not with the release %s"
                  % (folder, name, info.date_time, expected_date))
            # Extra fields hold the builder's user and group and the files' access times.
            check(info.extra == b"", "%s%s carries extra fields (%d bytes): the build "
                  "machine's owner or times" % (folder, name, len(info.extra)))
        check_copies(lambda name: archive.read(members[name]), set(members),
                     "the zip's %s" % folder)


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: %s ZIP SITE VERSION CHANGELOG" % sys.argv[0])
    try:
        check(re.fullmatch(r"\d+\.\d+\.\d+", sys.argv[3]),
              "the version %r is not MAJOR.MINOR.PATCH" % sys.argv[3])
        test(*sys.argv[1:])
    except Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")


if __name__ == "__main__":
    main()
