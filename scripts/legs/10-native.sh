#!/usr/bin/env bash
# The whole suite on the native release build (-O2), after a check that every C and C++ source
# follows .clang-format.
set -eu
scripts/ensure-packages.sh native || exit $?
scripts/check-format.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "${JOBS:-2}"
ctest --preset release
