#!/usr/bin/env bash
# The cross-build agreement check: flies the matrix of tools/flight_agreement with both drivers
# on the native release build and on a Windows build under Wine, and compares frame by frame.
# Then, on each build, the same flights interleaved, each in a simulation of its own, against
# the flights one after the other in the default simulation: equal to the bit.
# Usage: agreement.sh PRESET (win32 or win64). The native release build must be there.
set -eu
preset=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/$preset/agreement"
mkdir -p "$out"
native() { (cd "$root/build/release/bin" && ./flight-agreement "$@"); }
windows() { (cd "$root/build/$preset/bin" && "$root/scripts/win32/wine-run.sh" ./flight-agreement.exe "$@"); }
native fly >"$out/native.txt"
windows fly >"$out/wine.txt"
native fly-interleaved >"$out/native-interleaved.txt"
windows fly-interleaved >"$out/wine-interleaved.txt"
check() { "$root/build/release/bin/flight-agreement" "$@"; }
check compare "$out/native.txt" "$out/wine.txt"
printf 'interleaved in simulations of their own, native: '
check same "$out/native.txt" "$out/native-interleaved.txt"
printf 'interleaved in simulations of their own, %s under Wine: ' "$preset"
check same "$out/wine.txt" "$out/wine-interleaved.txt"
