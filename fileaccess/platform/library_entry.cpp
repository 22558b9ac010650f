// The library's load and unload entry point does nothing and reports success for every reason.
// On POSIX there is none.
//
// The streams still open when the library is unloaded (the data file, the line reader's file
// and line, the debug log) are owned by objects that release them as they go: static
// destruction runs at every unload (FreeLibrary, dlclose) and at process exit.
#if defined(_WIN32)
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#endif
