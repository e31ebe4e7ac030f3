#!/usr/bin/env bash
# Checks a built binary for the hardening the build asks for: a position-independent
# executable, full RELRO (relocations read-only after start, all bound at start), the stack
# protector and fortified libc calls. Uses readelf (binutils).
#
#   scripts/check-hardening.sh BINARY [PROBE]
#
# Fortification only replaces calls whose buffer size the compiler knows, so a program may
# have none to replace. PROBE, when given, is a small program built with the same flags that
# has such a call; it shows that the flags fortify when the binary has nothing to fortify.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BINARY [PROBE]" >&2
    exit 2
fi
binary=$1
probe=${2:-}

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok      $what"
    else
        echo "MISSING $what"
        failures=$((failures + 1))
    fi
}

header=$(readelf --file-header --wide "$binary")
dynamic=$(readelf --dynamic --wide "$binary")
segments=$(readelf --program-headers --wide "$binary")
imports=$(readelf --dyn-syms --wide "$binary" | awk '$7 == "UND" { print $8 }')

# Imported checked variants (__memcpy_chk, __printf_chk ...), the stack protector's own aside.
fortified() { grep -E '^__[a-z0-9_]+_chk(@|$)' | grep -vq '^__stack_chk_fail'; }

echo "$binary:"
check "PIE: ELF type DYN" grep -Eq '^ *Type: +DYN' <<<"$header"
check "PIE: DF_1_PIE" grep -Eq '\(FLAGS_1\).* PIE( |$)' <<<"$dynamic"
check "RELRO: a GNU_RELRO segment" grep -Eq '^ *GNU_RELRO ' <<<"$segments"
check "BIND_NOW (full RELRO)" grep -Eq '\(FLAGS\).* BIND_NOW( |$)|\(FLAGS_1\).* NOW( |$)' <<<"$dynamic"
check "stack protector: __stack_chk_fail imported" grep -Eq '^__stack_chk_fail(@|$)' <<<"$imports"
if fortified <<<"$imports"; then
    echo "ok      fortified calls: $(grep -E '^__[a-z0-9_]+_chk' <<<"$imports" | grep -v '^__stack_chk_fail' | sed 's/@.*//' | sort -u | tr '\n' ' ')"
elif [ -n "$probe" ]; then
    echo "        no call of the binary has a buffer size known at compile time; the probe:"
    check "fortified calls in $probe, built with the same flags" \
        fortified < <(readelf --dyn-syms --wide "$probe" | awk '$7 == "UND" { print $8 }')
else
    check "fortified calls: some __*_chk imported" false
fi

if [ "$failures" -ne 0 ]; then
    echo "hardening: $failures of the checks failed" >&2
    exit 1
fi
