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
    dbus at-spi2-core python3-pyatspi orca openbox weston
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

    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -q
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Configures and builds one CMake preset.
build_preset() {
    cmake --preset "$1" >/dev/null
    cmake --build --preset "$1"
}
