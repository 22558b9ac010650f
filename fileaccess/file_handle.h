// Ownership of the runtime's file streams: a stream closes itself when its owner goes, so no
// file the library opened outlives the library, not even at an unload. A close writes what the
// stream still buffers, so it runs without the file-size signal (file_size_signal.h).
#ifndef DUNMORAL_FILE_HANDLE_H
#define DUNMORAL_FILE_HANDLE_H

#include <cstdio>
#include <memory>

#include "file_size_signal.h"

namespace dunmoral {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept {
        regularfile::closeWithoutFileSizeSignal(file);
    }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes the file at once, for its close status: 0 on success, and 0 when none was open.
inline int closeNow(FileHandle& file) noexcept {
    return file ? regularfile::closeWithoutFileSizeSignal(file.release()) : 0;
}

}  // namespace dunmoral

#endif
