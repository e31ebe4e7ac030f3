#!/usr/bin/env bash
# Makes the release twice, at once, and fails with diffoscope's account of each difference
# unless both give the same packages, byte for byte. Neither run is given SOURCE_DATE_EPOCH:
# the release finds its date itself, as it does for a rebuilder.
#
# The first run is in a git checkout of one commit: the source tree given, as it stands
# (uncommitted changes included), committed at the date of the changelog's latest entry, so
# the release's date is the commit's. The second is in that commit's source tarball, without
# git, so its date is the changelog's. The second also differs in what a rebuild elsewhere
# may: a clock some days later (faketime; checked first to reach date, CMake, the three
# compilers and Node.js), another folder with a longer path, the source's file modes
# (unpacked under umask 077) and times, the user (nobody, when the test runs as root), home
# and temporary folders, umask, time zone, locale and the build's parallelism.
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
mapfile -t missing < <(missing_packages "${build_packages[@]}" "${release_packages[@]}" \
    "${web_packages[@]}" git faketime diffoscope-minimal)
[ ${#missing[@]} -eq 0 ] ||
    fail "the release and this test need packages that are not installed: ${missing[*]} (./test installs them)"

work=$(mktemp -d "${TMPDIR:-/tmp}/kuzmerka-reproducible.XXXXXX")
running=()
# A release still running when the test ends is its own process group: stop all of it.
cleanup() {
    local pid
    for pid in "${running[@]}"; do
        kill -- "-$pid" 2>/dev/null || true
    done
    wait
    rm -rf -- "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

entry_date=$(sed -n 's/^ -- .*>  //p' "$source_dir/packaging/changelog.in" | head -n 1)
release_epoch=$(date -u -d "$entry_date" +%s) ||
    fail "no date in packaging/changelog.in's latest entry: '$entry_date'"
later_days=9

# The test's own git, with none of this machine's configuration.
git_() {
    GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git -c safe.directory="$source_dir" "$@"
}

# The commit: the files of the tree given that git would take (its .gitignore leaves out the
# build trees). The author's date is a day earlier, as after a rebase: the commit's is the one.
a=$work/a
mkdir -p "$a/home" "$a/tmp"
(umask 022 && git_ init -q "$a/src")
git_ -C "$source_dir" --git-dir="$a/src/.git" --work-tree=. add -A
GIT_AUTHOR_NAME=Kuzmerka GIT_AUTHOR_EMAIL=kuzmerka@example.invalid \
    GIT_AUTHOR_DATE="@$((release_epoch - 86400)) +0000" \
    GIT_COMMITTER_NAME=Kuzmerka GIT_COMMITTER_EMAIL=kuzmerka@example.invalid \
    GIT_COMMITTER_DATE="@$release_epoch +0000" \
    git_ -C "$a/src" commit -q --no-verify -m "The source tree as it stands"
(umask 022 && git_ -C "$a/src" reset -q --hard)
commit=$(git_ -C "$a/src" rev-parse HEAD)

b=$work/b-a-second-folder-with-a-longer-name/elsewhere
mkdir -p "$b/home" "$b/tmp" "$b/src"
git_ -C "$a/src" archive --format=tar -o "$work/source.tar" "$commit"
(umask 077 && tar -x --no-same-owner --no-same-permissions -C "$b/src" -f "$work/source.tar")
find "$b/src" -exec touch -h -d '2001-02-03 04:05:06' {} +

as_other=()
if [ "$(id -u)" -eq 0 ]; then
    chown -R 65534:65534 "$work/b-a-second-folder-with-a-longer-name"
    chmod 0755 "$work"
    as_other=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    echo "Not root: the second release runs as this user too, under other names."
fi
run_a=(env -u SOURCE_DATE_EPOCH HOME="$a/home" TMPDIR="$a/tmp" TZ=UTC0 LC_ALL=C.UTF-8
       CMAKE_BUILD_PARALLEL_LEVEL="$(nproc)")
run_b=("${as_other[@]}" faketime -f "+${later_days}d" env -u SOURCE_DATE_EPOCH HOME="$b/home"
       TMPDIR="$b/tmp" USER=nobody LOGNAME=nobody TZ=XYZ-14 LC_ALL=C CMAKE_BUILD_PARALLEL_LEVEL=1)

# The later clock must reach what could write a date into a package: a clock that only some
# of them see would let a date taken by another pass.
probe=(
    "date:date -u +%F"
    "CMake:cmake -P $b/tmp/today.cmake"
    "c++'s __DATE__:echo __DATE__ | c++ -E -P -x c++ - | tr -d '\"'"
    "MinGW's __DATE__:echo __DATE__ | x86_64-w64-mingw32-g++-posix -E -P -x c++ - | tr -d '\"'"
    "Emscripten's __DATE__:echo __DATE__ | em++ -E -P -x c++ - | tr -d '\"'"
    "Node.js:node -e 'console.log(new Date().toISOString())'"
)
echo 'string(TIMESTAMP today "%Y-%m-%d" UTC)
message(STATUS "${today}")' >"$b/tmp/today.cmake"
before=$(date -u +%s)
for entry in "${probe[@]}"; do
    name=${entry%%:*}
    said=$(cd "$b" && "${run_b[@]}" TZ=UTC0 bash -c "${entry#*:}" 2>&1) ||
        fail "$name failed under faketime: $said"
    said=${said#-- }
    seen=$(date -u -d "$said" +%F 2>/dev/null) || fail "$name under faketime gave no date: '$said'"
    expected=()
    for now in "$before" "$(date -u +%s)"; do
        expected+=("$(date -u -d "@$((now + later_days * 86400))" +%F)")
    done
    [[ " ${expected[*]} " == *" $seen "* ]] ||
        fail "$name under faketime says $seen, not ${expected[0]}: the later clock does not reach it"
done

# $1: the umask; $2: the run's folder; the rest: the command that runs the release there. In
# the background, as a process group of its own.
declare -A folder_of
start_release() {
    local mask=$1 run=$2
    shift 2
    (umask "$mask" && cd "$run/src" && exec setsid "$@" scripts/release.sh --out "$run/out") \
        >"$run/release.log" 2>&1 &
    running+=($!)
    folder_of[$!]=$run
}
start=$(date +%s)
start_release 022 "$a" "${run_a[@]}"
start_release 077 "$b" "${run_b[@]}"
failed=()
while [ ${#running[@]} -gt 0 ]; do
    status=0
    wait -n -p done "${running[@]}" || status=$?
    run=${folder_of[$done]}
    left=()
    for pid in "${running[@]}"; do
        [ "$pid" = "$done" ] || left+=("$pid")
    done
    running=("${left[@]}")
    if [ "$status" -eq 0 ]; then
        echo "The release in ${run#"$work"/} took $(($(date +%s) - start)) s."
    else
        failed+=("$run")
    fi
done
for run in "${failed[@]}"; do
    echo "== The end of the release's log in ${run#"$work"/}:" >&2
    tail -n 40 "$run/release.log" >&2
done
[ ${#failed[@]} -eq 0 ] || fail "the release failed in: ${failed[*]#"$work"/}; the end of its log is above"

# Each release took its date where it was meant to.
grep -qx "Kuzmerka .*, commit $commit" "$a/out/BUILDINFO" ||
    fail "the release in the checkout was not made from its commit $commit: $(head -n 1 "$a/out/BUILDINFO")"
grep -qx "Kuzmerka .*, a source tree without git" "$b/out/BUILDINFO" ||
    fail "the release from the tarball did not take it as a tree without git: $(head -n 1 "$b/out/BUILDINFO")"

mapfile -t names < <(awk '{ print $2 }' "$a/out/SHA256SUMS")
version=$(sed -n 's/^project(kuzmerka VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
expected=("kuzmerka_${version}_$(dpkg --print-architecture).deb" "kuzmerka-${version}-win64.zip"
          "kuzmerka-${version}-win64-setup.exe" "kuzmerka-${version}-web.zip")
[ "${names[*]}" = "${expected[*]}" ] ||
    fail "SHA256SUMS lists '${names[*]}', not every package of version $version: '${expected[*]}'"

if cmp -s "$a/out/SHA256SUMS" "$b/out/SHA256SUMS"; then
    echo "Both releases, dated $(date -u -d "@$release_epoch" '+%F %T UTC'), are the same bytes:"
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
