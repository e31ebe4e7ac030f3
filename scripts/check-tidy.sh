#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over our C++ sources with the compile commands of a build
# directory; any warning fails. Further arguments go to clang as they are (a cross build's
# target and system headers).
set -euo pipefail
build=${1:?usage: check-tidy.sh BUILD_DIR [CLANG_ARG...]}
shift
extra=()
for argument in "$@"; do
    extra+=("-extra-arg=$argument")
done
cd "$(dirname "$0")/.."
# From the tree, not from git, so that a source tarball is checked the same as a clone: every
# one outside build/ and hidden directories.
mapfile -t sources < <(find . -mindepth 1 \( -name '.*' -o -path ./build \) -prune -o \
    -type f -name '*.cpp' -printf '%P\n' | LC_ALL=C sort)
[ ${#sources[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -quiet -j "$(nproc)" "${extra[@]}" "${sources[@]/#/$PWD/}" >"$log" 2>&1 || status=$?
if [ $status -ne 0 ] || grep -qE '(warning|error): ' "$log"; then
    grep -E -A3 '(warning|error): ' "$log" || cat "$log"
    exit 1
fi
echo "clang-tidy: ${#sources[@]} files clean"
