"""kuzmerka.exe loads on every Windows 10: it imports no function that Windows 10 1507 lacks.
The functions it may import stand in imports.txt beside this file, each checked against its
minimum Windows; objdump -p lists what the exe imports, and any import not in the list fails,
named with its DLL. A list of what may be imported, rather than of what may not: a function
that a newer Windows added, and which nobody thought to forbid, still fails here."""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from driver import check, main  # noqa: E402

ALLOWED = os.path.join(os.path.dirname(os.path.abspath(__file__)), "imports.txt")
# objdump's line for one imported function: its address, hint and name (binutils 2.40, Debian
# 12), or its address, ordinal ("<none>" for an import by name), hint in hex and name (2.44,
# Debian 13).
FUNCTION = re.compile(r"^\t[0-9a-f]+\s+(?:\d+|(?:<none>|\d+)\s+[0-9a-f]+)\s+([A-Za-z_]\w*)$")


def allowed():
    with open(ALLOWED, encoding="utf-8") as listed:
        entries = [line.split() for line in listed
                   if line.strip() and not line.startswith("#")]
    check(all(len(entry) == 2 for entry in entries), "imports.txt: not one DLL and function "
          "to a line: %s" % [entry for entry in entries if len(entry) != 2])
    return {(dll.lower(), function) for dll, function in entries}


def imports(objdump, exe):
    """(DLL, function) for each function of the exe's import tables, delayed ones too."""
    result = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=False)
    check(result.returncode == 0, "%s -p %s failed: %s" % (objdump, exe, result.stderr[-400:]))
    found = set()
    tables = dll = None
    for line in result.stdout.splitlines():
        if line.startswith("The "):
            tables = line.startswith(("The Import Tables", "The Delay Import Tables"))
            dll = None
        elif tables and "DLL Name:" in line:
            dll = line.split("DLL Name:")[1].strip().lower()
        elif tables and dll and line.startswith("\t") and not line.strip().startswith("vma:"):
            named = FUNCTION.match(line)
            # An import by ordinal alone has no name, and no documented minimum Windows.
            found.add((dll, named.group(1) if named else line.strip()))
    check(found, "objdump listed no imports of %s" % exe)
    return found


def test(objdump, exe):
    found = imports(objdump, exe)
    check(("user32.dll", "CreateWindowExW") in found,
          "the parse missed CreateWindowExW, which the exe imports: %s" % sorted(found)[:10])
    unknown = sorted(found - allowed())
    check(not unknown, "kuzmerka.exe imports %d functions not known to be in Windows 10 1507 "
          "(look each up, then add it to imports.txt or load it at run time): %s" % (
              len(unknown), ", ".join("%s!%s" % entry for entry in unknown)))


if __name__ == "__main__":
    main(test)
