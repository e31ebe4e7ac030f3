"""The portable zip: exactly the packaged exe, the read-me and the licence, in that order, at
the top level, as Windows text files, and with nothing of the build machine inside (no folder,
owner or time of the build).

Usage: test_zip.py ZIP PACKAGED_EXE LICENSE VERSION SOURCE_DIR BUILD_DIR"""

import os
import re
import struct
import zipfile

from winedriver import Failure, check, main

MEMBERS = ["kuzmerka.exe", "README.txt", "LICENSE.txt"]
PE_MACHINE_AMD64 = 0x8664


def check_windows_text(name, data):
    check(not data.startswith(b"\xef\xbb\xbf"), "%s starts with a byte order mark" % name)
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        raise Failure("%s is not UTF-8: %s" % (name, error))
    check(data.endswith(b"\r\n"), "%s does not end with a CRLF line end" % name)
    check(data.count(b"\n") == data.count(b"\r\n") and data.count(b"\r") == data.count(b"\r\n"),
          "%s has line ends other than CRLF" % name)


def test(zip_path, packaged_exe, licence, version, source_dir, build_dir):
    check(os.path.basename(zip_path) == "kuzmerka-%s-win64.zip" % version,
          "the zip is named %s, not for version %s" % (os.path.basename(zip_path), version))
    with zipfile.ZipFile(zip_path) as archive:
        check(archive.testzip() is None, "a member of the zip is damaged")
        infos = archive.infolist()
        names = [info.filename for info in infos]
        check(names == MEMBERS, "the zip holds %r, not %r in that order" % (names, MEMBERS))
        contents = {name: archive.read(name) for name in names}
        dates = {info.date_time for info in infos}
        check(len(dates) == 1, "the members carry different dates %r: the build's clock, not "
              "the release's" % sorted(dates))
        # Extra fields hold the builder's user and group and the files' access times.
        for info in infos:
            check(info.extra == b"", "%s carries extra fields (%d bytes): the build machine's "
                  "owner or times" % (info.filename, len(info.extra)))

    exe = contents["kuzmerka.exe"]
    with open(packaged_exe, "rb") as f:
        check(exe == f.read(), "the zip's kuzmerka.exe is not the packaged one")
    offset = struct.unpack_from("<I", exe, 0x3C)[0]
    check(exe[offset:offset + 4] == b"PE\0\0"
          and struct.unpack_from("<H", exe, offset + 4)[0] == PE_MACHINE_AMD64,
          "the zip's kuzmerka.exe is no 64-bit Windows program")
    check(struct.unpack_from("<I", exe, offset + 8)[0] == 0,
          "the zip's kuzmerka.exe carries the time it was linked (TimeDateStamp), so no two "
          "builds of the same sources are the same bytes")

    for name in ("README.txt", "LICENSE.txt"):
        check_windows_text(name, contents[name])
    with open(licence, "rb") as f:
        check(contents["LICENSE.txt"].replace(b"\r\n", b"\n") == f.read(),
              "LICENSE.txt is not the project's LICENSE")
    readme = contents["README.txt"].decode("utf-8")
    for words in ("Kuzmerka %s" % version, "ČESKY", "ENGLISH", "kuzmerka.exe", "Vyhodnoť",
                  "Nic se neinstaluje", "Nothing is installed", "LICENSE.txt"):
        check(words in readme, "README.txt does not say %r" % words)
    left = re.search(r"@[A-Z_]+@", readme)
    check(left is None, "README.txt keeps the unfilled %s" % (left and left.group(0)))

    # Where the package was made is nobody's business, in any encoding Windows files use.
    for name, data in contents.items():
        for folder in {os.path.realpath(source_dir), os.path.realpath(build_dir)}:
            for encoded in (folder.encode(), folder.encode("utf-16-le")):
                check(encoded not in data, "%s names the build machine's folder %s"
                      % (name, folder))


if __name__ == "__main__":
    main(test)
