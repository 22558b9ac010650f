#include "platform/file_open.h"

#include <optional>
#include <string>

#include "unicode_text.h"

#if defined(_WIN32)

namespace dunmoral::platform {

FileHandle openForReading(std::u16string_view path) {
    // Refused here as on POSIX, so one host path means the same everywhere.
    if (!toUtf8(path)) {
        return nullptr;
    }
    std::wstring wide(path.begin(), path.end());
    // "rt": the runtime's text mode, sharing the file with every other reader and writer. A
    // directory does not open as a file here.
    return FileHandle(_wfopen(wide.c_str(), L"rt"));
}

FileHandle openForWriting(const char* name) {
    return FileHandle(std::fopen(name, "w"));
}

}  // namespace dunmoral::platform

#else

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>

namespace dunmoral::platform {

namespace {

// POSIX has no text mode: a stream on top of the file drops the CR of each CR LF pair.
struct TextModeSource {
    FileHandle file;
};

// Returns at a line feed rather than filling the buffer: on a pipe, the rest may come much later.
ssize_t readTextMode(void* cookie, char* buffer, size_t size) {
    std::FILE* file = static_cast<TextModeSource*>(cookie)->file.get();
    size_t count = 0;
    while (count < size) {
        int byte = std::getc(file);
        if (byte == EOF) {
            break;
        }
        if (byte == '\r') {
            const int next = std::getc(file);
            if (next == '\n') {
                byte = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[count++] = static_cast<char>(byte);
        if (byte == '\n') {
            break;
        }
    }
    if (count == 0 && std::ferror(file)) {
        return -1;
    }
    return static_cast<ssize_t>(count);
}

int closeTextMode(void* cookie) {
    std::unique_ptr<TextModeSource> source(static_cast<TextModeSource*>(cookie));
    return closeNow(source->file);
}

bool isDirectory(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

FileHandle openForReading(std::u16string_view path) {
    const std::optional<std::string> name = toUtf8(path);
    if (!name) {
        return nullptr;
    }
    // "e": launched applications must not inherit the library's files.
    FileHandle file(std::fopen(name->c_str(), "re"));
    // POSIX opens a directory for reading; Windows does not, and neither does the library.
    if (file == nullptr || isDirectory(file.get())) {
        return nullptr;
    }
    auto source = std::make_unique<TextModeSource>(TextModeSource{std::move(file)});
    cookie_io_functions_t functions{};
    functions.read = readTextMode;
    functions.close = closeTextMode;
    FileHandle text(fopencookie(source.get(), "r", functions));
    if (text != nullptr) {
        source.release();  // the stream owns it now and frees it on close
    }
    return text;
}

FileHandle openForWriting(const char* name) {
    return FileHandle(std::fopen(name, "we"));
}

}  // namespace dunmoral::platform

#endif
