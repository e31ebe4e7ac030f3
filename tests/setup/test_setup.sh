#!/usr/bin/env bash
# ensure_packages of scripts/setup.sh against stand-ins for id, dpkg-query, apt-get, apt-cache
# and sudo.
# Each case runs in a shell whose PATH holds only the stand-ins and a few real tools, so the
# real apt and sudo are out of reach whoever runs this.
# Usage: test_setup.sh path/to/setup.sh
set -euo pipefail
setup=${1:?usage: test_setup.sh path/to/setup.sh}
[ -f "$setup" ] || { echo "FAIL: no set-up script at $setup" >&2; exit 1; }
setup=$(realpath "$setup")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The real tools the set-up and the stand-ins use, and nothing else.
tools=$work/tools
mkdir "$tools"
for tool in bash grep env; do
    real=$(command -v "$tool") || { echo "FAIL: $tool is not installed" >&2; exit 1; }
    ln -s "$real" "$tools/$tool"
done

failures=0
fail() {
    echo "FAIL [$case_name]: $*" >&2
    failures=$((failures + 1))
}

# Writes the stand-ins for one case into $dir/bin (and $dir/sudo-bin when sudo is there);
# apt-cache knows the packages of the comma-separated list known.
# Each records its calls in $dir/log: one line per call, DEBIAN_FRONTEND's value (or
# "unset"), a tab, then the arguments.
make_stubs() {
    local dir=$1 uid=$2 statuses=$3 known=$4
    mkdir -p "$dir/bin" "$dir/sudo-bin" "$dir/log"
    tr ',' '\n' <<<"$statuses" >"$dir/statuses"
    tr ',' '\n' <<<"$known" >"$dir/known"

    cat >"$dir/bin/id" <<EOF
#!/bin/bash
[ "\$1" = -u ] || { echo "id stand-in: only -u is known" >&2; exit 2; }
echo $uid
EOF
    # Prints the status a package has in the case's table, a "name=status" per line.
    cat >"$dir/bin/dpkg-query" <<EOF
#!/bin/bash
package=\${!#}
while IFS== read -r name status; do
    [ "\$name" = "\$package" ] && { printf '%s' "\$status"; exit 0; }
done <"$dir/statuses"
echo "dpkg-query: no packages found matching \$package" >&2
exit 1
EOF
    cat >"$dir/bin/apt-cache" <<EOF
#!/bin/bash
[ "\$1" = show ] || { echo "apt-cache stand-in: only show is known" >&2; exit 2; }
package=\${!#}
while read -r name; do
    [ "\$name" = "\$package" ] && { echo "Package: \$name"; exit 0; }
done <"$dir/known"
echo "E: No packages found" >&2
exit 100
EOF
    cat >"$dir/bin/apt-get" <<EOF
#!/bin/bash
printf '%s\t%s\n' "\${DEBIAN_FRONTEND-unset}" "\$*" >>"$dir/log/apt-get"
EOF
    # Like the real one, it starts the command with a clean environment: only what its own
    # command line sets reaches apt-get.
    cat >"$dir/sudo-bin/sudo" <<EOF
#!/bin/bash
printf '%s\t%s\n' "\${DEBIAN_FRONTEND-unset}" "\$*" >>"$dir/log/sudo"
exec env -i PATH="\$PATH" "\$@"
EOF
    chmod +x "$dir/bin/"* "$dir/sudo-bin/sudo"
}

# The package names an apt-get install line names, options left out.
installed_by() {
    local word names=() seen=0
    for word in $1; do
        if [ "$word" = install ]; then
            seen=1
        elif [ $seen -eq 1 ] && [ "${word#-}" = "$word" ]; then
            names+=("$word")
        fi
    done
    echo "${names[*]}"
}

# Every case asks for the same packages; a and c are installed, b and d unknown to dpkg, and
# dpkg-query still lists e, removed with its configuration kept, and f, whose unpacking broke
# off. "g|h" is one package that another release calls g and this one h.
requested="a b c d e f g|h"
statuses='a=install ok installed,c=install ok installed,e=deinstall ok config-files'
statuses+=',f=install ok half-installed'
all_installed=
for package in a b c d e f h; do
    all_installed+="${all_installed:+,}$package=install ok installed"
done
known=a,b,c,d,e,f,h

# name ; uid ; sudo on PATH ; package statuses ; known to apt-cache
#      ; expected: install PKGS, refuse PKGS, unknown NAMES, nothing
cases=(
    "root, packages missing;0;no;$statuses;$known;install b d e f h"
    "root with sudo at hand, packages missing;0;yes;$statuses;$known;install b d e f h"
    "user with sudo, packages missing;1000;yes;$statuses;$known;install b d e f h"
    "user without sudo, packages missing;1000;no;$statuses;$known;refuse b d e f h"
    "root, nothing missing;0;yes;$all_installed;$known;nothing"
    "user without sudo, nothing missing;1000;no;$all_installed;$known;nothing"
    "root, a package installed under another release's name;0;no;$statuses,g=install ok installed;$known;install b d e f"
    "root, a package apt knows under none of its names;0;no;$statuses;a,b,c,d,e,f;unknown g, h"
)

read -r -a requested_entries <<<"$requested"
index=0
for entry in "${cases[@]}"; do
    IFS=';' read -r case_name uid has_sudo case_statuses case_known expected <<<"$entry"
    index=$((index + 1))
    dir=$work/case$index
    make_stubs "$dir" "$uid" "$case_statuses" "$case_known"
    path=$dir/bin:$tools
    [ "$has_sudo" = no ] || path=$dir/bin:$dir/sudo-bin:$tools

    # As ./run and ./test use it: sourced under set -euo pipefail, a failure ends the script.
    status=0
    env -i PATH="$path" "$tools/bash" -c '
        set -euo pipefail
        source "$1"
        shift
        ensure_packages "$@"
        echo "ensure_packages returned"' _ "$setup" "${requested_entries[@]}" \
        >"$dir/stdout" 2>"$dir/stderr" || status=$?
    apt_log=$dir/log/apt-get
    sudo_log=$dir/log/sudo
    expected_packages=${expected#* }

    case $expected in
    install*)
        [ $status -eq 0 ] || fail "exit status $status, expected 0; stderr: $(cat "$dir/stderr")"
        grep -q '^ensure_packages returned$' "$dir/stdout" || fail "the caller did not go on"
        if [ ! -f "$apt_log" ]; then
            fail "apt-get was never called"
            continue
        fi
        while IFS=$'\t' read -r frontend arguments; do
            [ "$frontend" = noninteractive ] ||
                fail "apt-get $arguments ran with DEBIAN_FRONTEND=$frontend, not noninteractive"
        done <"$apt_log"
        first=$(head -n1 "$apt_log" | cut -f2)
        last=$(tail -n1 "$apt_log" | cut -f2)
        [ "${first%% *}" = update ] || fail "the first apt-get call is '$first', not an update"
        [ "${last%% *}" = install ] || fail "the last apt-get call is '$last', not an install"
        [ "$(wc -l <"$apt_log")" -eq 2 ] ||
            fail "apt-get calls, expected an update and an install: $(cat "$apt_log")"
        for option in -y --no-install-recommends; do
            grep -qw -- "$option" <<<"$last" || fail "apt-get '$last' lacks $option"
        done
        installed=$(installed_by "$last")
        [ "$installed" = "$expected_packages" ] ||
            fail "apt-get installs '$installed', expected exactly '$expected_packages'"
        if [ "$uid" -eq 0 ]; then
            [ ! -f "$sudo_log" ] || fail "root went through sudo: $(cat "$sudo_log")"
        elif [ ! -f "$sudo_log" ]; then
            fail "a user's apt-get did not go through sudo"
        else
            while IFS=$'\t' read -r _ arguments; do
                [ "${arguments#DEBIAN_FRONTEND=noninteractive apt-get }" != "$arguments" ] ||
                    fail "sudo's command line '$arguments' does not start with DEBIAN_FRONTEND=noninteractive apt-get"
            done <"$sudo_log"
            [ "$(wc -l <"$sudo_log")" -eq 2 ] || fail "sudo calls, expected two: $(cat "$sudo_log")"
        fi
        ;;
    refuse*)
        [ $status -ne 0 ] || fail "exit status 0 without root or sudo"
        ! grep -q '^ensure_packages returned$' "$dir/stdout" ||
            fail "the caller went on after the refusal"
        [ ! -f "$apt_log" ] || fail "apt-get was called: $(cat "$apt_log")"
        [ ! -f "$sudo_log" ] || fail "sudo was called: $(cat "$sudo_log")"
        command_line=$(grep 'apt-get install' "$dir/stderr" || true)
        if [ -z "$command_line" ] || [ "$(wc -l <<<"$command_line")" -ne 1 ]; then
            fail "stderr does not give one apt-get install command: $(cat "$dir/stderr")"
        else
            grep -qw -- --no-install-recommends <<<"$command_line" ||
                fail "the printed command lacks --no-install-recommends: $command_line"
            printed=$(installed_by "$(tr -d "'\"" <<<"$command_line")")
            [ "$printed" = "$expected_packages" ] ||
                fail "the printed command installs '$printed', expected '$expected_packages'"
        fi
        for package in $expected_packages; do
            grep -v 'apt-get install' "$dir/stderr" | grep -qw "$package" ||
                fail "stderr does not list the missing package $package apart from the command"
        done
        ;;
    unknown*)
        [ $status -ne 0 ] || fail "exit status 0 though apt knows no name of a package"
        ! grep -q '^ensure_packages returned$' "$dir/stdout" ||
            fail "the caller went on without the package"
        grep -qF "$expected_packages" "$dir/stderr" ||
            fail "stderr does not name the package's names '$expected_packages': $(cat "$dir/stderr")"
        ! grep -q $'\tinstall' "$apt_log" 2>/dev/null ||
            fail "apt-get installed without the package: $(cat "$apt_log")"
        ;;
    nothing)
        [ $status -eq 0 ] || fail "exit status $status, expected 0; stderr: $(cat "$dir/stderr")"
        grep -q '^ensure_packages returned$' "$dir/stdout" || fail "the caller did not go on"
        [ ! -f "$apt_log" ] || fail "apt-get was called: $(cat "$apt_log")"
        [ ! -f "$sudo_log" ] || fail "sudo was called: $(cat "$sudo_log")"
        [ ! -s "$dir/stderr" ] || fail "something on stderr: $(cat "$dir/stderr")"
        ;;
    esac
done

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "set-up: ${#cases[@]} cases passed"
