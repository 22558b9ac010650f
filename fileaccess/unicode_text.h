// Conversions between the host's UTF-16 strings and the bytes of files and file names.
#ifndef DUNMORAL_UNICODE_TEXT_H
#define DUNMORAL_UNICODE_TEXT_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dunmoral {

// The host passes an empty string as a null pointer.
std::u16string_view hostString(const char16_t* text);

// UTF-8 form of the string, or nothing when it holds an unpaired surrogate.
std::optional<std::string> toUtf8(std::u16string_view text);

// UTF-8 form with U+FFFD in place of each unpaired surrogate, for showing a name in the log or
// handing it on where a failure is not reported.
std::string toUtf8Lossy(std::u16string_view text);

// Decodes bytes as UTF-8 into `out`, which has room for bytes.size() code units: no more are
// ever needed. Returns the number of units written. Valid sequences are decoded (pairs of
// surrogates above U+FFFF); any other byte becomes the code unit of the same value, so Latin-1
// text still reads.
std::size_t decodeUtf8(std::string_view bytes, char16_t* out);

}  // namespace dunmoral

#endif
