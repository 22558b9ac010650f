# The game DLLs, Skelvane.dll and Dunmoral.dll, as every Windows the game runs on loads them, down
# to Windows XP SP2. The win32-threads compiler (package g++-mingw-w64-i686-win32) links no
# winpthread, whose Vista-only imports (GetTickCount64) make XP's loader refuse a DLL. The
# Windows headers then declare nothing newer than XP, so no later API is called by accident;
# tests/check_imports.cmake holds the built DLLs to the reviewed list tests/xp_imports.txt.
set(MINGW_THREADS win32)
include("${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake")

string(APPEND CMAKE_C_FLAGS_INIT " -D_WIN32_WINNT=0x0501 -DWINVER=0x0501")
string(APPEND CMAKE_CXX_FLAGS_INIT " -D_WIN32_WINNT=0x0501 -DWINVER=0x0501")
