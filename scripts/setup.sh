# Shared set-up of ./run and ./test: the Debian packages the project needs, installed when
# missing. Sourced, not run.

# To build and play.
build_packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-translations-l10n qt6-wayland
    fonts-liberation2 fonts-dejavu-core
)

# In addition, to run the whole test suite headless; adwaita-icon-theme's cursors are what
# e2e_picture compares the X server's pointer with.
test_packages=(
    xvfb xauth xdotool x11-utils python3 python3-xlib python3-pil
    desktop-file-utils appstream lintian diffoscope-minimal git faketime
    clang-format clang-tidy binutils
    dbus at-spi2-core python3-pyatspi orca openbox weston procps adwaita-icon-theme
)

# In addition, to make the release's packages (scripts/release.sh): dpkg-dev and file, which
# CPack's .deb uses to find the libraries the game needs; the MinGW-w64 cross compiler (and its
# windres), NSIS and zip for the Windows exe, its installer and its portable zip.
release_packages=(
    dpkg-dev file
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis zip
)

# In addition, to test the Windows exe and its packages: Wine (8 on Debian 12, 10 on 13).
wine_packages=(wine wine64)

# To build the game for the browser (the web preset) and serve it (./run --web): Emscripten
# (3.1.6 on Debian 12, 3.1.69 on 13), whose JavaScript optimizer needs Debian's acorn; brotli,
# which writes the site's .br copies for hosts that serve them (gzip writes the .gz); and
# Python for the local server.
web_packages=(cmake ninja-build emscripten node-acorn brotli python3)

# In addition, to test it in a browser: Debian's headless Chromium, its WebDriver and Selenium
# for Python; the whole Chromium for Lighthouse; Firefox ESR, which puppeteer-core drives over
# WebDriver BiDi; WebKitGTK's WebDriver with its MiniBrowser, under Xvfb; Python's brotli,
# with which web_zip and web_serve decode the .br copies; and npm for the test tools
# (ensure_web_modules), Debian's only where no npm is installed: a Node.js from elsewhere
# brings its own, which Debian's would conflict with.
browser_packages=(chromium-headless-shell chromium chromium-driver python3-selenium
    firefox-esr webkit2gtk-driver xvfb xauth python3-brotli)
command -v npm >/dev/null || browser_packages+=(npm)

# The browser tests' tools from the npm registry (axe-core, Lighthouse, puppeteer-core) into
# tests/web/node_modules at the versions tests/web/package-lock.json pins; `npm ci` with this
# machine's npm configuration, only when one of them is not there at its version yet.
ensure_web_modules() {
    local folder name pinned installed
    folder="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/web"
    for name in $(python3 -c 'import json, sys
print(" ".join(json.load(open(sys.argv[1], encoding="utf-8"))["dependencies"]))' \
            "$folder/package.json"); do
        pinned=$(json_value "$folder/package-lock.json" packages "node_modules/$name" version)
        installed=$(json_value "$folder/node_modules/$name/package.json" version 2>/dev/null \
            || true)
        if [ -z "$pinned" ] || [ "$installed" != "$pinned" ]; then
            echo "Installing the browser tests' tools: $name is ${installed:-missing}," \
                "the lockfile pins ${pinned:-nothing} (npm ci in tests/web)"
            (cd "$folder" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
            return
        fi
    done
}

# The value at a path of keys in a JSON file.
json_value() {
    python3 -c 'import functools, json, sys
print(functools.reduce(lambda entry, key: entry[key], sys.argv[2:],
                       json.load(open(sys.argv[1], encoding="utf-8"))))' "$@"
}

# Installs those of the given packages that are not installed yet. One list serves Debian 12
# and 13; a package that a release names otherwise is one entry, "name|other-name": it counts
# as installed under either name, and the first name this release's apt knows is installed.
ensure_packages() {
    local missing entry
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0

    # sudo starts its command with a clean environment, so the variable goes on sudo's own
    # command line; as root the shell passes it on.
    local as_root=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            local names=()
            for entry in "${missing[@]}"; do
                names+=("$(known_name "$entry" || echo "${entry%%|*}")")
            done
            {
                echo "Missing Debian packages: ${names[*]}"
                echo "Neither root nor sudo here. Install them as root, then run this again:"
                echo "    su -c 'apt-get update && apt-get install --no-install-recommends ${names[*]}'"
            } >&2
            return 1
        fi
        as_root=(sudo DEBIAN_FRONTEND=noninteractive)
    fi
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get update -q
    local install=() name
    for entry in "${missing[@]}"; do
        if ! name=$(known_name "$entry"); then
            echo "No package of these names is known to apt here: ${entry//|/, }" >&2
            return 1
        fi
        install+=("$name")
    done
    echo "Installing: ${install[*]}"
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${install[@]}"
}

# The entries of the given ones whose package is not installed, one a line.
missing_packages() {
    local entry
    for entry in "$@"; do
        installed_as_any "$entry" || echo "$entry"
    done
}

# Whether the package of an entry is installed under any of its names.
installed_as_any() {
    local name
    for name in ${1//|/ }; do
        dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && return 0
    done
    return 1
}

# The first of an entry's names that apt knows on this release.
known_name() {
    local name
    [ "${1#*|}" != "$1" ] || { echo "$1"; return 0; }
    for name in ${1//|/ }; do
        if apt-cache show --no-all-versions "$name" >/dev/null 2>&1; then
            echo "$name"
            return 0
        fi
    done
    return 1
}

# Configures and builds one CMake preset: everything, or only the given targets.
build_preset() {
    local preset=$1 targets=()
    shift
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" "${targets[@]}"
}
