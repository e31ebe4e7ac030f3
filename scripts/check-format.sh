#!/usr/bin/env bash
# Fails when a C++ source of ours is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
# From the tree, not from git, so that a source tarball is checked the same as a clone: every
# one outside build/ and hidden directories.
mapfile -t sources < <(find . -mindepth 1 \( -name '.*' -o -path ./build \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | LC_ALL=C sort)
[ ${#sources[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
clang-format --dry-run --Werror "${sources[@]}"
echo "formatted: ${#sources[@]} files"
