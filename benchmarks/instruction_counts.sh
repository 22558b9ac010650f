#!/usr/bin/env bash
# Instructions and L1 data-cache misses per frame of every method, counted by callgrind with its
# cache simulation (the host's L1 geometry): stable where the timings of a shared machine are not.
# Usage: instruction_counts.sh BENCH_EXECUTABLE
# Each method flies the default shot three times, a fleet of N simulations once; only the frames
# are counted (start excluded), per simulation-frame. The targets follow the table.
set -u
bench=$(realpath "${1:?usage: instruction_counts.sh path/to/skelvane-bench}")
if ! command -v valgrind >/dev/null 2>&1; then
    echo "valgrind is not installed: no instruction counts (apt-get install valgrind)" >&2
    exit 0
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The original exports' instructions per frame before simulations by handle existed: adding
# them was not to cost those exports more than 2 %.
before_handles_double=1101
before_handles_r4=1355

declare -A instructions
printf '%-36s %14s %14s\n' "method" "instr/frame" "D1 miss/frame"
while read -r key name; do
    frames=$(cd "$out" && valgrind --tool=callgrind --cache-sim=yes --collect-atstart=no \
        --callgrind-out-file="$out/$key.cg" "$bench" --instructions "$key" </dev/null 2>/dev/null |
        sed -n 's/^frames //p')
    # events: Ir Dr Dw I1mr D1mr D1mw ...: instructions, and the L1 data misses of reads and writes.
    read -r total misses < <(awk '/^totals:/ { print $2, $6 + $7 }' "$out/$key.cg" 2>/dev/null)
    if [ -n "$frames" ] && [ -n "${total:-}" ]; then
        instructions[$key]=$(awk -v t="$total" -v f="$frames" 'BEGIN { printf "%.0f", t / f }')
        printf '%-36s %14s %14.2f\n' "$name" "${instructions[$key]}" \
            "$(awk -v m="$misses" -v f="$frames" 'BEGIN { print m / f }')"
    else
        printf '%-36s %14s %14s\n' "$name" "failed" "failed"
    fi
    total=
done < <("$bench" --list)

# target LABEL KEY REFERENCE_KEY_OR_NUMBER LIMIT: met when KEY's count is at most LIMIT times
# the reference's.
target() {
    local label=$1 value=${instructions[$2]:-} reference=$3 limit=$4
    [[ $reference =~ ^[0-9]+$ ]] || reference=${instructions[$reference]:-}
    if [ -z "$value" ] || [ -z "$reference" ]; then
        printf '  %-58s %s\n' "$label:" "not counted"
        return
    fi
    awk -v l="$label:" -v v="$value" -v r="$reference" -v m="$limit" 'BEGIN {
        printf "  %-58s %5d / %5d = %.3f x  %s\n", l, v, r, v / r, v / r <= m ? "met" : "MISSED" }'
}
printf '\ntargets (instructions per simulation-frame):\n'
target "simFlyFrame, N = 100 within 1.10 x N = 1" fly-100 fly-1 1.10
target "simAdvance+simGetState, N = 100 within 1.10 x N = 1" twins-100 twins-1 1.10
target "simFlyFrame, N = 1 within 1.10 x the bound" fly-1 bound 1.10
target "advanceSimDouble+getSimStateDouble within 2 % of before" skelvane \
    "$before_handles_double" 1.02
target "r4_rkf45 within 2 % of before" r4 "$before_handles_r4" 1.02
