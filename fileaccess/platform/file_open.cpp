#include "platform/file_open.h"

#include <optional>
#include <string>

#include "regular_file.h"
#include "unicode_text.h"

namespace dunmoral::platform {

FileHandle openForReading(std::u16string_view path) {
    // Refused on every platform, so one host path means the same everywhere.
    const std::optional<std::string> utf8 = toUtf8(path);
    if (!utf8) {
        return nullptr;
    }
#if defined(_WIN32)
    const std::wstring name(path.begin(), path.end());
#else
    const std::string& name = *utf8;
#endif
    return FileHandle(regularfile::openForReading(name.c_str()));
}

FileHandle openForWriting(const char* name) {
    return FileHandle(regularfile::openForWriting(name, "w"));
}

}  // namespace dunmoral::platform
