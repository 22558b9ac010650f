#!/usr/bin/env bash
# The deliverable: the 32-bit Windows DLLs, cross-built with MinGW-w64. Their export and import
# tables are checked first (every imported function on the reviewed list of what Windows XP SP2
# has, tests/xp_imports.txt); then the whole suite (with the stack-alignment and x87 host) and the
# agreement check run under 32-bit Wine: natively where this machine runs 32-bit programs, else
# in the project's small QEMU guest whose kernel does (scripts/win32/guest-*.sh; built once per
# machine). SKELVANE_WIN32_GUEST=1 takes the guest even where 32-bit programs run natively.
set -u
t0=$(date +%s)
stamp() { echo "win32 leg: $(( $(date +%s) - t0 ))s: $*"; }
log=build/win32/leg.log

# Wine's 32-bit loader is itself a 32-bit Linux program: a kernel with IA-32 emulation off
# cannot start it. The probe is a three-instruction 32-bit program that exits 0; the kernel's
# own words on why it failed go into the report.
runs_32bit_programs() {
    local dir status
    dir=$(mktemp -d) || return 1
    printf '.globl _start\n_start:\n movl $1, %%eax\n xorl %%ebx, %%ebx\n int $0x80\n' |
        as --32 -o "$dir/probe.o" - 2>/dev/null &&
        ld -m elf_i386 -o "$dir/probe" "$dir/probe.o" 2>/dev/null &&
        "$dir/probe" 2>/dev/null
    status=$?
    rm -rf "$dir"
    return $status
}
if [ "${SKELVANE_WIN32_GUEST:-0}" = 1 ]; then
    where=guest
    why="SKELVANE_WIN32_GUEST=1"
elif runs_32bit_programs; then
    where=native
else
    where=guest
    why=$(dmesg 2>/dev/null | grep -m1 -i '32-bit emulation disabled')
    [ -n "$why" ] || why="a 32-bit test program does not execute on this kernel"
fi

if [ $where = native ]; then
    enable="scripts/ensure-packages.sh win32-build win32-run (as root; it enables the i386 architecture)"
    groups="win32-build win32-run"
else
    enable="scripts/ensure-packages.sh win32-build win32-guest, then scripts/win32/guest-image.sh (as root)"
    groups="win32-build"
fi
if ! scripts/ensure-packages.sh $groups; then
    echo "win32 leg skipped: the MinGW-w64 i686 toolchain or Wine is missing; enable with: $enable"
    exit 77
fi
# Exports and imports are read from the files: nothing needs to run. Where this machine cannot
# run the programs, CTest must not even list the cases (that runs them): OFF registers none.
register=ON
[ $where = guest ] && register=OFF
cmake --preset win32 -DCROSS_RUN_TESTS=$register >/dev/null || exit 1
cmake --build --preset win32 -j "${JOBS:-2}" || exit 1
ctest --preset win32 -R '\.(exports_exactly_the_list|imports_only_system_dlls|imports_only_what_xp_has)$' || exit 1
cmake --preset release >/dev/null && cmake --build --preset release -j "${JOBS:-2}" >/dev/null || exit 1
stamp "built; export and import tables checked"

if [ $where = native ]; then
    { ctest --preset win32 && scripts/win32/agreement.sh win32; } 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    place="natively"
else
    echo "win32 leg: running under 32-bit Wine in the QEMU guest ($why)"
    scripts/ensure-packages.sh win32-guest && scripts/win32/guest-image.sh
    built=$?
    if [ $built = 77 ]; then
        echo "win32 leg skipped the run under Wine: ${why}, and the guest that would run it cannot be"
        echo "  built here (it needs root and Debian's qemu-system-x86 and mmdebstrap). The 32-bit DLLs"
        echo "  were built and their export and import tables checked. Enable with: $enable,"
        echo "  or boot the kernel with ia32_emulation=on; then: make test"
        exit 77
    fi
    [ $built = 0 ] || { echo "win32 leg: building the guest failed (see above)"; exit 1; }
    stamp "guest image ready; booting it"
    cmake --preset win32 -DCROSS_RUN_TESTS=ON >/dev/null || exit 1
    scripts/win32/guest-run.sh "$PWD" scripts/win32/guest-suite.sh 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    place="in the QEMU guest"
fi
stamp "the run under Wine ended with exit $status"
[ "$status" = 0 ] || exit 1

tests=$(grep -o 'tests failed out of [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
agreement=$(grep -m1 '^agreement:' "$log" | tr -d '\r')
alignment=$(grep -h -m1 '^stack alignment:' build/win32/Testing/Temporary/LastTest.log | tr -d '\r')
x87=$(grep -h -m1 '^x87 exceptions:' build/win32/Testing/Temporary/LastTest.log | tr -d '\r')
echo "${agreement:-agreement: no summary line}"
echo "${alignment:-stack alignment: no summary line}"
echo "${x87:-x87 exceptions: no summary line}"
echo "win32 leg passed $place in $(( $(date +%s) - t0 ))s: ${tests:-?} tests under 32-bit Wine, the stack alignment host among them: ${alignment#stack alignment: }"
