#include "truss_data.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "debug_log.h"
#include "record_fields.h"
#include "text_stream.h"
#include "unicode_text.h"

namespace dunmoral::truss {

namespace {

// Closes itself when the library is unloaded.
TextStream dataFile;

// Converts fields from `first` on, as a scan does: it stops at the first field that does not
// convert, and the fields from there on stay 0. False when it stopped.
bool readIntegers(Record& record, std::size_t first) {
    for (std::size_t i = first; i < std::size(record.fields); ++i) {
        const std::optional<int32_t> value = readInteger(dataFile);
        if (!value) {
            return false;
        }
        record.fields[i] = *value;
    }
    return true;
}

}  // namespace

void openFixed() {
    debuglog::start();
    if (dataFile.open(u"TestTruss.txt")) {
        debuglog::write("\nFile Opened");
    } else {
        debuglog::write("\nFile %s NOT opened", kFixedDataFile);
    }
}

void openNamed(std::u16string_view path) {
    debuglog::start();
    debuglog::write("\n len = %d", static_cast<int>(path.size()));
    const std::string shown = toUtf8Lossy(path);
    if (dataFile.open(path)) {
        debuglog::write("\nFile %s Opened", shown.c_str());
    } else {
        debuglog::write("\nFile %s NOT opened", shown.c_str());
    }
}

// "%d %d %d %d %d": the line end after the fifth stays unread.
Record readPlain() {
    Record record;
    readIntegers(record, 0);
    const int32_t* v = record.fields;
    debuglog::write("\n%d %d %d %d %d", v[0], v[1], v[2], v[3], v[4]);
    return record;
}

// "%c %d %d %d %d\n": the very next byte, four integers, then all whitespace, which the closing
// directive takes only when all four converted.
Record readTagged() {
    Record record;
    const int tag = dataFile.get();
    if (tag != EOF) {
        // The byte arrives sign-extended, as a signed char holds it.
        record.fields[0] = tag >= 0x80 ? tag - 0x100 : tag;
        if (readIntegers(record, 1)) {
            skipWhitespace(dataFile);
        }
    }
    const int32_t* v = record.fields;
    debuglog::write("\n%c %d %d %d %d", v[0], v[1], v[2], v[3], v[4]);
    return record;
}

int32_t close() noexcept {
    return dataFile.close();
}

}  // namespace dunmoral::truss
