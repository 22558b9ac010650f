#!/usr/bin/env bash
# The release zip exactly as make dist makes it, from the 32-bit DLLs, listed and checked: every
# file its README names is inside and every file inside is named, with what a game and a C host
# need, and both DLLs carry the project's version resource (scripts/dist.sh,
# release/check_zip.cmake).
set -u
enable="scripts/ensure-packages.sh win32-build (as root)"
if ! scripts/ensure-packages.sh win32-build; then
    echo "release leg skipped: the MinGW-w64 i686 toolchain is missing; enable with: $enable"
    exit 77
fi
scripts/dist.sh || exit 1
