# Shared by the MinGW-w64 toolchain files: set MINGW_TRIPLE, CMAKE_SYSTEM_PROCESSOR and
# MINGW_THREADS first.
set(CMAKE_SYSTEM_NAME Windows)

# Debian ships each MinGW-w64 compiler in two thread models. posix: libstdc++ has std::thread
# and friends, on winpthread, which imports Vista-only functions (GetTickCount64). win32: no
# winpthread, and no std::thread, std::mutex or std::condition_variable either (GCC 12).
# No fallback to the unsuffixed name: which model that is depends on the machine's alternatives.
if(NOT MINGW_THREADS MATCHES "^(posix|win32)$")
    message(FATAL_ERROR "MINGW_THREADS must be posix or win32, not '${MINGW_THREADS}'")
endif()
find_program(CMAKE_C_COMPILER NAMES ${MINGW_TRIPLE}-gcc-${MINGW_THREADS} REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLE}-g++-${MINGW_THREADS} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# MinGW's own C99 printf and scanf instead of msvcrt's, in every source whatever it includes first
# (libstdc++ switches them on only for files that include a C++ header before <stdio.h>): the
# trace file and debug log then print two exponent digits (1.000000e-06), as on Linux, where
# msvcrt would print three (1.000000e-006). Linked statically: no DLL import is added.
set(CMAKE_C_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")
set(CMAKE_CXX_FLAGS_INIT "-D__USE_MINGW_ANSI_STDIO=1")

# libgcc and libstdc++ (and with posix threads winpthread) go into each DLL and test program, so
# they import only system DLLs and load on a machine that has no MinGW runtime.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run under Wine, in a prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../../scripts/win32/wine-run.sh")

# Release DLLs without symbol tables: the statically linked runtime would otherwise triple them.
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
