# 32-bit Windows, from Debian's i686-w64-mingw32 toolchain. The win32 preset builds its tests and
# tools with the posix-threads compiler (package g++-mingw-w64-i686-posix: GoogleTest and the
# tests need std::thread and std::mutex); the game DLLs themselves come from a tree of their own
# built with i686-w64-mingw32-xp.cmake, which sets MINGW_THREADS to win32 and includes this file.
if(NOT MINGW_THREADS)
    set(MINGW_THREADS posix)
endif()
set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake")

# Every float and double rounds where it is stored, as on the 64-bit builds: SSE2 arithmetic,
# never the x87 unit's 80-bit registers.
string(APPEND CMAKE_C_FLAGS_INIT " -msse2 -mfpmath=sse")
string(APPEND CMAKE_CXX_FLAGS_INIT " -msse2 -mfpmath=sse")

# The game's call stub keeps the stack only 4-byte aligned, so no function may assume more: a
# function that needs a 16-byte-aligned slot realigns its own frame. MinGW's i686 compiler does so
# by default; stated here so that the guarantee never rests on a default (the code is the same,
# and tests/win32_alignment calls every export on misaligned stacks).
string(APPEND CMAKE_C_FLAGS_INIT " -mstackrealign")
string(APPEND CMAKE_CXX_FLAGS_INIT " -mstackrealign")
