#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over our C++ sources with the compile commands of a build
# directory; any warning fails.
set -euo pipefail
build=${1:?usage: check-tidy.sh BUILD_DIR}
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files -- '*.cpp')
[ ${#sources[@]} -gt 0 ] || { echo "no sources found"; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -p "$build" -quiet -j "$(nproc)" "${sources[@]/#/$PWD/}" >"$log" 2>&1 || status=$?
if [ $status -ne 0 ] || grep -qE '(warning|error): ' "$log"; then
    grep -E -A3 '(warning|error): ' "$log" || cat "$log"
    exit 1
fi
echo "clang-tidy: ${#sources[@]} files clean"
