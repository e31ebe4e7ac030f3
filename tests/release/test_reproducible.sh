#!/usr/bin/env bash
# Makes the release twice, from two copies of the source tree given, and fails with
# diffoscope's account of each difference unless both give the same packages, byte for byte.
# The second run differs in what a rebuild elsewhere may: a later time, another folder with a
# longer path, the source's file modes (copied under umask 077) and times, the user (nobody,
# when the test runs as root), home and temporary folders, umask, time zone, locale and the
# build's parallelism. Both are given one SOURCE_DATE_EPOCH, as a rebuilder is.
#
#   test_reproducible.sh SOURCE_DIR
set -euo pipefail

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -eq 1 ] || fail "usage: test_reproducible.sh SOURCE_DIR"
source_dir=$(realpath -- "$1")
# The release would install what is missing, through sudo if need be: here that is a failure.
source "$source_dir/scripts/setup.sh"
mapfile -t missing < <(missing_packages "${build_packages[@]}" "${release_packages[@]}")
[ ${#missing[@]} -eq 0 ] || fail "the release needs packages that are not installed: ${missing[*]} (./test installs them)"
work=$(mktemp -d "${TMPDIR:-/tmp}/kuzmerka-reproducible.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
epoch=$(date -u -d '2026-12-18 12:00:00' +%s)

# The working tree as it stands, uncommitted changes included, without build trees or git.
copy_source() {
    mkdir -p "$1"
    tar -c -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git . |
        tar -x --no-same-owner --no-same-permissions -C "$1"
}

# $1: the run's folder; the rest: the command that runs the release there.
release() {
    local run=$1 log=$1/release.log
    shift
    if ! (cd "$run/src" && "$@" scripts/release.sh --out "$run/out") >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "the release in $run failed; its log's end is above"
    fi
}

a=$work/a
mkdir -p "$a/home" "$a/tmp"
(umask 022 && copy_source "$a/src")
(umask 022 && release "$a" env HOME="$a/home" TMPDIR="$a/tmp" TZ=UTC0 LC_ALL=C.UTF-8 \
    SOURCE_DATE_EPOCH="$epoch" CMAKE_BUILD_PARALLEL_LEVEL="$(nproc)")

b=$work/b-a-second-folder-with-a-longer-name/elsewhere
mkdir -p "$b/home" "$b/tmp"
(umask 077 && copy_source "$b/src")
find "$b/src" -exec touch -h -d '2001-02-03 04:05:06' {} +
as_other=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$work/b-a-second-folder-with-a-longer-name"
    chmod 0755 "$work"
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    echo "Not root: the second release runs as this user too, under other names."
fi
(umask 077 && release "$b" "${as_other[@]}" env HOME="$b/home" TMPDIR="$b/tmp" USER=nobody \
    LOGNAME=nobody TZ=XYZ-14 LC_ALL=C SOURCE_DATE_EPOCH="$epoch" CMAKE_BUILD_PARALLEL_LEVEL=1)

mapfile -t names < <(awk '{ print $2 }' "$a/out/SHA256SUMS")
version=$(sed -n 's/^project(kuzmerka VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
expected=("kuzmerka_${version}_$(dpkg --print-architecture).deb" "kuzmerka-${version}-win64.zip"
          "kuzmerka-${version}-win64-setup.exe")
[ "${names[*]}" = "${expected[*]}" ] ||
    fail "SHA256SUMS lists '${names[*]}', not every package of version $version: '${expected[*]}'"

if cmp -s "$a/out/SHA256SUMS" "$b/out/SHA256SUMS"; then
    echo "Both releases are the same bytes:"
    cat "$a/out/SHA256SUMS"
    exit 0
fi
diff "$a/out/SHA256SUMS" "$b/out/SHA256SUMS" >&2 || true
for name in "${names[@]}"; do
    cmp -s "$a/out/$name" "$b/out/$name" && continue
    echo "== $name differs:" >&2
    (cd "$work" && timeout 600 diffoscope --text - "${a#"$work"/}/out/$name" "${b#"$work"/}/out/$name" |
        head -n 300) >&2 || true
done
fail "the two releases differ; diffoscope's account is above"
