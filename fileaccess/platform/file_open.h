// The platform's way of opening the library's files: host paths by the name the host gave,
// data read in text mode on every platform.
#ifndef DUNMORAL_PLATFORM_FILE_OPEN_H
#define DUNMORAL_PLATFORM_FILE_OPEN_H

#include <string_view>

#include "file_handle.h"

namespace dunmoral::platform {

// Opens a file for reading in text mode: a CR LF pair reads as one line feed, a lone CR stays.
// A read returns as soon as a line feed has arrived, so a pipe's line is not held back.
// Empty when the file does not open, the path names a directory or holds an unpaired surrogate.
FileHandle openForReading(std::u16string_view path);

// Creates or truncates a file with a fixed ASCII name for writing. Empty when it does not open.
FileHandle openForWriting(const char* name);

}  // namespace dunmoral::platform

#endif
