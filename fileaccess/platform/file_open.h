// The platform's way of opening the library's files: host paths by the name the host gave, and
// only regular files (regular_file.h), so that no open or read can wait on a pipe or a device.
#ifndef DUNMORAL_PLATFORM_FILE_OPEN_H
#define DUNMORAL_PLATFORM_FILE_OPEN_H

#include <string_view>

#include "file_handle.h"

namespace dunmoral::platform {

// Opens a regular file for reading in binary mode: TextStream reads the text out of its bytes
// the same way on every platform. Empty when the file does not open, is no regular file (a
// directory, a FIFO, a socket, a device), or the path holds an unpaired surrogate.
FileHandle openForReading(std::u16string_view path);

// Creates or truncates a regular file with a fixed ASCII name for writing, in the platform's
// text mode. Empty when it does not open or the name is no regular file.
FileHandle openForWriting(const char* name);

// Windows text mode ends a file at a Ctrl-Z byte (0x1A); POSIX has no such rule. Each build
// keeps its own, so a file reads there as it always has.
#if defined(_WIN32)
inline constexpr bool kCtrlZEndsText = true;
#else
inline constexpr bool kCtrlZEndsText = false;
#endif

}  // namespace dunmoral::platform

#endif
