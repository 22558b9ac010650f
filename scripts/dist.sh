#!/usr/bin/env bash
# The release zip for game developers, dist/SkelvaneDunmoral-win32.zip: the 32-bit DLLs with
# their version resource, headers, .def files, UnrealScript bindings and example, docs, a README
# for game developers (release/zip_readme.cmake), a sample "TestTruss.txt", a C host example and
# the third-party notices (the list is release/make_zip.cmake). The zip is then listed and checked
# (release/check_zip.cmake): every file its README names must be inside, and every file inside
# named.
set -eu
cd "$(dirname "$0")/.."
scripts/ensure-packages.sh win32-build
cmake --preset win32 >/dev/null
# The game DLLs come from their own tree, build/win32/xp-dlls (cmake/XpDlls.cmake).
cmake --build --preset win32 -j "${JOBS:-2}" --target xp-dlls

# The one version number, from project() in the top CMakeLists.txt.
version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
cmake -DSOURCE_DIR="$PWD" -DBUILD_DIR="$PWD/build/win32/xp-dlls" -DOUTPUT_DIR="$PWD/dist" \
    -DVERSION="$version" -P release/make_zip.cmake
cmake -DZIP="$PWD/dist/SkelvaneDunmoral-win32.zip" -DVERSION="$version" -P release/check_zip.cmake
