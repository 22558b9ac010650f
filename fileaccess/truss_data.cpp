#include "truss_data.h"

#include <cstdio>
#include <string>

#include "debug_log.h"
#include "file_handle.h"
#include "platform/file_open.h"
#include "unicode_text.h"

namespace dunmoral::truss {

namespace {

// Closes itself when the library is unloaded.
FileHandle dataFile;

bool openData(std::u16string_view path) {
    close();
    dataFile = platform::openForReading(path);
    return dataFile != nullptr;
}

}  // namespace

void openFixed() {
    debuglog::start();
    if (openData(u"TestTruss.txt")) {
        debuglog::write("\nFile Opened");
    } else {
        debuglog::write("\nFile %s NOT opened", kFixedDataFile);
    }
}

void openNamed(std::u16string_view path) {
    debuglog::start();
    debuglog::write("\n len = %d", static_cast<int>(path.size()));
    const std::string shown = toUtf8Lossy(path);
    if (openData(path)) {
        debuglog::write("\nFile %s Opened", shown.c_str());
    } else {
        debuglog::write("\nFile %s NOT opened", shown.c_str());
    }
}

Record readPlain() {
    int a = 0, b = 0, c = 0, d = 0, e = 0;
    if (dataFile != nullptr) {
        // The count of converted fields is not used: unconverted fields stay 0.
        [[maybe_unused]] const int converted =
            std::fscanf(dataFile.get(), "%d %d %d %d %d", &a, &b, &c, &d, &e);
    }
    debuglog::write("\n%d %d %d %d %d", a, b, c, d, e);
    return Record{{a, b, c, d, e}};
}

Record readTagged() {
    char tag = 0;
    int b = 0, c = 0, d = 0, e = 0;
    if (dataFile != nullptr) {
        [[maybe_unused]] const int converted =
            std::fscanf(dataFile.get(), "%c %d %d %d %d\n", &tag, &b, &c, &d, &e);
    }
    debuglog::write("\n%c %d %d %d %d", tag, b, c, d, e);
    // The tag byte arrives sign-extended whatever the signedness of char.
    return Record{{static_cast<signed char>(tag), b, c, d, e}};
}

int32_t close() noexcept {
    return closeNow(dataFile);
}

}  // namespace dunmoral::truss
