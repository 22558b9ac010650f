// The fields of a truss data record, read as the C runtime's scan reads "%d", "%c" and a
// whitespace directive, with one rule of the library's own so that every build reads the same
// number: a value beyond the 32-bit range reads as the nearest 32-bit value.
#ifndef DUNMORAL_RECORD_FIELDS_H
#define DUNMORAL_RECORD_FIELDS_H

#include <cstdint>
#include <optional>

#include "text_stream.h"

namespace dunmoral::truss {

// Takes every whitespace byte (space, tab, line feed, vertical tab, form feed, carriage return)
// up to the next other byte, which stays unread.
void skipWhitespace(TextStream& in);

// "%d": whitespace, an optional sign, then decimal digits up to the first other byte, which
// stays unread. Nothing when no digit comes: the whitespace and a sign stay taken, as the
// runtime leaves them.
std::optional<int32_t> readInteger(TextStream& in);

}  // namespace dunmoral::truss

#endif
