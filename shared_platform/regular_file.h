// Both libraries open only regular files, and open them without waiting on anything: a FIFO
// without a writer would block the game's script thread for good, a device such as /dev/zero or
// a serial port would feed it bytes without end or block its next read, and a socket is no
// file at all. Anything but a regular file is refused at once, as a file that does not open.
// Compiled into each library; neither depends on the other.
#ifndef SHARED_PLATFORM_REGULAR_FILE_H
#define SHARED_PLATFORM_REGULAR_FILE_H

#include <cstdio>

namespace regularfile {

// A path as the system takes it: UTF-8 bytes on POSIX, UTF-16 on Windows.
#if defined(_WIN32)
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

// Opens an existing regular file for reading, in binary mode. nullptr for anything else.
std::FILE* openForReading(const PathChar* path);

// Opens a regular file for writing with mode "w" (created or emptied) or "a" (appended to,
// created if missing), as fopen does, in the platform's text mode. nullptr when the name is
// anything else: nothing is then written to it.
std::FILE* openForWriting(const char* name, const char* mode);

}  // namespace regularfile

#endif
