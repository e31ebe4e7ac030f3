#!/usr/bin/env bash
# Makes a release: every package the project builds, from a clean copy of the source and fresh
# build folders, into one folder with their SHA256SUMS and a BUILDINFO naming the tools that
# built them. Two runs on one commit, on one system, give the same bytes.
#
#   scripts/release.sh [--out DIR]          DIR: dist/ in the source tree unless given
#
# In a git checkout the release is HEAD's (git archive: nothing uncommitted or untracked goes
# in), and a checkout with uncommitted changes is refused. Anywhere else, a source tarball, it
# is the tree as it stands without build/ and dist/. Every date in the packages is
# SOURCE_DATE_EPOCH: the caller's, else the commit's, else the changelog's latest entry's.
set -euo pipefail

usage() {
    echo "usage: scripts/release.sh [--out DIR]" >&2
    exit "${1:-2}"
}
fail() {
    echo "release.sh: $*" >&2
    exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/dist
while [ $# -gt 0 ]; do
    case $1 in
        --out) [ $# -ge 2 ] || usage; out=$2; shift 2 ;;
        --out=*) out=${1#--out=}; shift ;;
        -h | --help) usage 0 ;;
        *) echo "release.sh: unknown argument: $1" >&2; usage ;;
    esac
done
out=$(realpath -m -- "$out")
# Nothing of an earlier release may pass for this one's.
if [ -e "$out" ] && [ -n "$(ls -A -- "$out")" ]; then
    fail "$out is not empty: remove it, or name another folder with --out"
fi

source "$root/scripts/setup.sh"
ensure_packages "${build_packages[@]}" "${release_packages[@]}" "${web_packages[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/kuzmerka-release.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
src=$work/src
mkdir "$src"
if [ -e "$root/.git" ]; then
    command -v git >/dev/null || fail "$root is a git checkout, but git is not installed"
    if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
        git -C "$root" status --short --untracked-files=no >&2
        fail "the checkout has uncommitted changes; a release is one commit's: commit or stash them"
    fi
    commit=$(git -C "$root" rev-parse HEAD)
    git -C "$root" archive --format=tar "$commit" | tar -x -C "$src"
    source_line="commit $commit"
    : "${SOURCE_DATE_EPOCH:=$(git -C "$root" log -1 --format=%ct "$commit")}"
else
    tar -c -C "$root" --exclude=./build --exclude=./dist . | tar -x -C "$src"
    source_line="a source tree without git"
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
        entry_date=$(sed -n 's/^ -- .*>  //p' "$root/packaging/changelog.in" | head -n 1)
        SOURCE_DATE_EPOCH=$(date -d "$entry_date" +%s) ||
            fail "no date in packaging/changelog.in's latest entry: '$entry_date'"
    fi
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || fail "SOURCE_DATE_EPOCH is not a count of seconds: '$SOURCE_DATE_EPOCH'"
export SOURCE_DATE_EPOCH
echo "Releasing $source_line, dated $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T UTC')"

cd "$src"
echo "== The .deb"
cmake --preset release -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset release
# CPack gives the .deb's own members (debian-binary, control.tar.gz, data.tar.gz) the modes
# that the umask gives the files it writes for them.
(cd build/release && umask 022 && cpack -G DEB >/dev/null)
echo "== The Windows zip and installer"
cmake --preset windows -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset windows
echo "== The web site's zip"
cmake --preset web -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset web --target web_zip

# The version is project(VERSION) in CMakeLists.txt, as the build saw it.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
[ -n "$version" ] || fail "no CMAKE_PROJECT_VERSION in the release build's cache"
packages=(
    "build/release/kuzmerka_${version}_$(dpkg --print-architecture).deb"
    "build/windows/kuzmerka-${version}-win64.zip"
    "build/windows/kuzmerka-${version}-win64-setup.exe"
    "build/web/kuzmerka-${version}-web.zip"
)
for package in "${packages[@]}"; do
    [ -f "$package" ] || fail "the build made no ${package#build/}"
done

mkdir -p -- "$out"
cp -- "${packages[@]}" "$out"
names=("${packages[@]##*/}")
# In the packages' own order, not the locale's.
(cd "$out" && sha256sum -- "${names[@]}" >SHA256SUMS)

# What a rebuild needs to match: the same source and date, on the same release of Debian with
# the same versions of these.
tools=()
for entry in "${build_packages[@]}" "${release_packages[@]}" "${web_packages[@]}"; do
    for name in ${entry//|/ }; do
        installed_as_any "$name" && { tools+=("$name"); break; }
    done
done
{
    echo "Kuzmerka $version, $source_line"
    echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"
    echo "Debian $(cat /etc/debian_version), $(dpkg --print-architecture)"
    g++ --version | head -n 1
    em++ --version | head -n 1
    dpkg-query -W -f='${Package} ${Version}\n' "${tools[@]}"
} >"$out/BUILDINFO"

echo "== Written to $out:"
cat "$out/SHA256SUMS"
