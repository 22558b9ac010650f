// What the Dunmoral fuzz targets share: the exports looked up in the library loaded by name,
// the host's clean-up, the process's descriptor count, paths kept in the scratch folder, files
// that are sometimes UTF-16, and names that are no regular file.
#ifndef FUZZ_DUNMORAL_FUZZ_SUPPORT_H
#define FUZZ_DUNMORAL_FUZZ_SUPPORT_H

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dunmoral.h"
#include "dunmoral_exports.h"
#include "fuzz_input.h"
#include "fuzz_support.h"

namespace fuzzing {

struct DunmoralExports : hostsupport::DunmoralExports {
    // What the host does when it is done: every stream the library holds is closed.
    void closeEverything() const {
        closeFile();
        openDebugFile();  // leaves the debug log closed
        Close();
    }
};

inline const DunmoralExports& dunmoral() {
    static const DunmoralExports e = [] {
        DunmoralExports found;
        const std::vector<std::string> missing = found.lookUp(library("Dunmoral"));
        FUZZ_CHECK(missing.empty(), "export missing: " + (missing.empty() ? "" : missing[0]));
        return found;
    }();
    return e;
}

// Number of open file descriptors of this process.
inline int openDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

// A path the fuzzer chose, kept inside the scratch directory: no separator, no terminator.
inline std::u16string confined(std::u16string path) {
    for (char16_t& unit : path) {
        if (unit == u'/' || unit == u'\\' || unit == 0) {
            unit = u'_';
        }
    }
    return path;
}

// A file's bytes, a quarter of them after a UTF-16 byte-order mark (FF FE or FE FF), so that
// both readers decode UTF-16 too. Chosen by the bytes themselves rather than by another byte of
// the input, so that the rest of every committed input keeps its meaning.
inline std::string sometimesUtf16(std::string bytes) {
    if (bytes.empty()) {
        return bytes;
    }
    switch (static_cast<unsigned char>(bytes[0]) % 8) {
        case 0:
            return "\xFF\xFE" + bytes;
        case 1:
            return "\xFE\xFF" + bytes;
        default:
            return bytes;
    }
}

// A name that neither reader may open, made in the scratch directory where it needs making: a
// FIFO that no one writes (an open or read of it would block for good), a device, or a name
// Windows maps to a device (an ordinary file here).
inline std::u16string noRegularFile(FuzzInput& in) {
    switch (in.byte() % 4) {
        case 0:
            mkfifo("fifo.txt", 0600);
            return u"fifo.txt";
        case 1:
            return in.chance(2) ? u"/dev/zero" : u"/dev/null";
        default: {
            static const char* const devices[] = {"com1.txt",   "NUL",     "aux.log",
                                                  "Lpt9 .txt.", "CONOUT$", "com\xC2\xB9"};
            const char* name = devices[in.byte() % 6];
            if (std::FILE* f = std::fopen(name, "wb")) {
                std::fputs("1 2 3 4 5\n", f);
                std::fclose(f);
            }
            const std::string utf8(name);
            return utf8 == "com\xC2\xB9" ? u"com\u00B9" : std::u16string(utf8.begin(), utf8.end());
        }
    }
}

}  // namespace fuzzing

#endif
