#include "regular_file.h"

#if defined(_WIN32)

#include <io.h>
#include <windows.h>

namespace regularfile {

namespace {

// A disk file is the only kind of handle that neither waits for a peer nor reads without end:
// pipes, consoles, serial ports and the NUL device are other types.
std::FILE* keepIfDiskFile(std::FILE* file) {
    if (file == nullptr) {
        return nullptr;
    }
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

// Opening does not wait here: a pipe's client end opens at once, and the names of the serial
// ports and other devices are refused before any open. The type is checked before a read.
std::FILE* openForReading(const PathChar* path) {
    // Shared with every other reader and writer, as _wfopen opens; a directory does not open.
    return keepIfDiskFile(_wfopen(path, L"rb"));
}

std::FILE* openForWriting(const char* name, const char* mode) {
    return keepIfDiskFile(std::fopen(name, mode));
}

}  // namespace regularfile

#else

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {

namespace {

// O_NONBLOCK: opening a FIFO waits for its other end, and a device's open may wait too; with
// it, the open returns at once and the type is checked before anything reads or writes. It is
// cleared again for a regular file, on which it changes nothing anyway. O_NOCTTY: a terminal
// must not become the game's controlling terminal. O_CLOEXEC: launched applications must not
// inherit the library's files.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

std::FILE* streamIfRegular(int descriptor, const char* streamMode) {
    if (descriptor < 0) {
        return nullptr;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags == -1 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, streamMode);
    if (file == nullptr) {
        ::close(descriptor);
    }
    return file;
}

}  // namespace

std::FILE* openForReading(const PathChar* path) {
    return streamIfRegular(::open(path, O_RDONLY | kOpenFlags), "r");
}

// A FIFO without a reader does not even open for writing (ENXIO); one with a reader, and
// every device, is closed again untouched: O_TRUNC changes nothing but a regular file.
std::FILE* openForWriting(const char* name, const char* mode) {
    const bool append = mode[0] == 'a';
    const int access = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    return streamIfRegular(::open(name, access | kOpenFlags, 0666), mode);
}

}  // namespace regularfile

#endif
