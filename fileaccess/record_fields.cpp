#include "record_fields.h"

#include <algorithm>
#include <cstdio>

namespace dunmoral::truss {

namespace {

// The C locale's whitespace: the library's reading does not follow the host's locale.
bool isWhitespace(int byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
           byte == '\r';
}

bool isDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

}  // namespace

void skipWhitespace(TextStream& in) {
    int byte = in.get();
    while (isWhitespace(byte)) {
        byte = in.get();
    }
    in.unget(byte);
}

std::optional<int32_t> readInteger(TextStream& in) {
    skipWhitespace(in);
    int byte = in.get();
    const bool negative = byte == '-';
    if (byte == '-' || byte == '+') {
        byte = in.get();
    }
    if (!isDigit(byte)) {
        in.unget(byte);
        return std::nullopt;
    }
    // Clamped while the digits come, so no run of digits can overflow.
    const int64_t limit = negative ? -int64_t{INT32_MIN} : int64_t{INT32_MAX};
    int64_t magnitude = 0;
    while (isDigit(byte)) {
        magnitude = std::min(magnitude * 10 + (byte - '0'), limit);
        byte = in.get();
    }
    in.unget(byte);
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace dunmoral::truss
