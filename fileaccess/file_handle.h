// Ownership of the runtime's file streams: a stream closes itself when its owner goes, so no
// file the library opened outlives the library, not even at an unload.
#ifndef DUNMORAL_FILE_HANDLE_H
#define DUNMORAL_FILE_HANDLE_H

#include <cstdio>
#include <memory>

namespace dunmoral {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes the file at once, for its close status: 0 on success, and 0 when none was open.
inline int closeNow(FileHandle& file) noexcept {
    return file ? std::fclose(file.release()) : 0;
}

}  // namespace dunmoral

#endif
