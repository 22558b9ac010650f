#include "debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "file_handle.h"
#include "file_size_signal.h"
#include "platform/file_open.h"

namespace dunmoral::debuglog {

namespace {

constexpr const char* kFileName = "debug.txt";
constexpr const char* kBanner = "Debug File Opened";

FileHandle debugLog;

void recreate() {
    close();
    debugLog = platform::openForWriting(kFileName);
}

}  // namespace

void start() {
    recreate();
    write("\n%s", kBanner);
}

void writeBareBanner() {
    recreate();
    write("%s", kBanner);
    close();
}

// An entry may flush the buffer. A write that fails (a full disk, or the file-size limit,
// which then raises no signal) leaves the log closed: the entries after it are skipped until
// the next open starts a fresh log.
void write(const char* format, ...) noexcept {
    if (debugLog == nullptr) {
        return;
    }
    const regularfile::FileSizeSignalGuard guard;
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(debugLog.get(), format, arguments);
    va_end(arguments);
    if (std::ferror(debugLog.get())) {
        close();
    }
}

void close() noexcept {
    debugLog.reset();
}

}  // namespace dunmoral::debuglog
