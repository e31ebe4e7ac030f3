# Shared set-up of ./run and ./test: the Debian packages the project needs, installed when
# missing. Sourced, not run.

# To build and play.
build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-translations-l10n qt6-wayland
    fonts-liberation2 fonts-dejavu-core
)

# In addition, to run the whole test suite headless.
test_packages=(
    xvfb xauth xdotool x11-utils python3 python3-xlib python3-pil
    desktop-file-utils appstream lintian dpkg-dev file
    clang-format clang-tidy binutils
    dbus at-spi2-core python3-pyatspi orca openbox weston procps
)

# In addition, to build the Windows exe and its packages and to test them under Wine: the
# MinGW-w64 cross compiler (and its windres), NSIS, zip for the portable package, and Wine
# (8 on Debian 12, 10 on 13).
windows_packages=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis zip
    wine wine64
)

# Installs those of the given packages that are not installed yet.
ensure_packages() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    # sudo starts its command with a clean environment, so the variable goes on sudo's own
    # command line; as root the shell passes it on.
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            {
                echo "Missing Debian packages: ${missing[*]}"
                echo "Neither root nor sudo here. Install them as root, then run this again:"
                echo "    su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'"
            } >&2
            return 1
        fi
        as_root=(sudo DEBIAN_FRONTEND=noninteractive)
    fi
    echo "Installing: ${missing[*]}"
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds one CMake preset: everything, or only the given targets.
build_preset() {
    local preset=$1 targets=()
    shift
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" "${targets[@]}"
}
