// What the Dunmoral fuzz targets share: the exports looked up in the library loaded by name,
// the host's clean-up, the process's descriptor count, and paths kept in the scratch folder.
#ifndef FUZZ_DUNMORAL_FUZZ_SUPPORT_H
#define FUZZ_DUNMORAL_FUZZ_SUPPORT_H

#include <dirent.h>

#include <string>
#include <vector>

#include "dunmoral.h"
#include "dunmoral_exports.h"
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

}  // namespace fuzzing

#endif
