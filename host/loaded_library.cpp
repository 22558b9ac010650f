/*
 * Implements LoadedLibrary for two platforms, chosen at compile time: LoadLibraryW, GetProcAddress
 * and FreeLibrary on Windows, dlopen, dlsym and dlclose elsewhere. A failed load leaves handle_
 * null and the loader's message in error_, so symbol then answers nullptr and the destructor frees
 * nothing.
 */
#include "loaded_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostsupport {

#if defined(_WIN32)

std::string libraryFileName(const std::string& baseName) {
    return baseName + ".dll";
}

LoadedLibrary::LoadedLibrary(const std::string& baseName) {
    const std::string file = libraryFileName(baseName);
    // Each byte of the narrow file name becomes one wide character unchanged.
    const std::wstring wide(file.begin(), file.end());
    handle_ = reinterpret_cast<void*>(LoadLibraryW(wide.c_str()));
    if (handle_ == nullptr) {
        error_ = "LoadLibraryW(" + file + ") failed with error " + std::to_string(GetLastError());
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) {
        FreeLibrary(reinterpret_cast<HMODULE>(handle_));
    }
}

LoadedLibrary::AnyFunction LoadedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    FARPROC proc = GetProcAddress(reinterpret_cast<HMODULE>(handle_), name);
    return reinterpret_cast<AnyFunction>(reinterpret_cast<void (*)()>(proc));
}

#else

std::string libraryFileName(const std::string& baseName) {
    return "lib" + baseName + ".so";
}

LoadedLibrary::LoadedLibrary(const std::string& baseName) {
    // RTLD_NOW resolves every symbol while loading, so an unresolvable dependency fails here
    // rather than at a later call; RTLD_LOCAL keeps the library's symbols out of the lookup of
    // libraries loaded later.
    handle_ = dlopen(libraryFileName(baseName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* message = dlerror();
        // dlerror can answer null, and the fixed text keeps error_ non-empty on failure.
        error_ = message != nullptr ? message : "dlopen failed";
    }
}

LoadedLibrary::~LoadedLibrary() {
    if (handle_ != nullptr) {
        dlclose(handle_);
    }
}

LoadedLibrary::AnyFunction LoadedLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<AnyFunction>(dlsym(handle_, name));
}

#endif

}  // namespace hostsupport
