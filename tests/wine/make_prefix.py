"""Makes the Wine prefix the Wine tests copy, once per test run: make_prefix.py PATH."""

import shutil
import sys

import winedriver

if __name__ == "__main__":
    path = sys.argv[1]
    shutil.rmtree(path, ignore_errors=True)
    try:
        winedriver.make_prefix(path)
    except winedriver.Failure as failure:
        print("FAIL:", failure)
        sys.exit(1)
    print("PASS")
