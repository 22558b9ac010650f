#include "debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "file_handle.h"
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

void write(const char* format, ...) noexcept {
    if (debugLog == nullptr) {
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    std::vfprintf(debugLog.get(), format, arguments);
    va_end(arguments);
}

void close() noexcept {
    debugLog.reset();
}

}  // namespace dunmoral::debuglog
