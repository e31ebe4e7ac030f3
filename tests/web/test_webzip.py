"""The web zip of a release: every member lies in the folder kuzmerka-VERSION-web/, the members
are exactly the site folder's files (sw.js too), each the same bytes as the site's, a plain
file of mode 0644, dated with the release (SOURCE_DATE_EPOCH when the build was given one,
else the latest entry of packaging/changelog.in), with no owner or access time.

Usage: test_webzip.py ZIP SITE VERSION CHANGELOG
The environment's KUZMERKA_TEST_SOURCE_DATE_EPOCH is SOURCE_DATE_EPOCH as the build had it."""

import email.utils
import os
import re
import stat
import sys
import time
import zipfile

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


def test(zip_path, site, version, changelog):
    folder = "kuzmerka-%s-web/" % version
    check(os.path.basename(zip_path) == "kuzmerka-%s-web.zip" % version,
          "the zip is named %s, not for version %s" % (os.path.basename(zip_path), version))
    check(os.path.isfile(zip_path), "no web zip at %s (the web_zip target)" % zip_path)
    files = site_files(site)
    check("index.html" in files and "sw.js" in files,
          "the site folder %s has no index.html or sw.js: %s" % (site, sorted(files)))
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
