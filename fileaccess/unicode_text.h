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

// Writes the UTF-8 form of a code point up to U+10FFFF into out and returns its length, 1 to
// 4. A surrogate gets the three-byte form it would have as a code point (ED A0 80 to ED BF BF).
std::size_t encodeUtf8(char32_t code, unsigned char out[4]);

// Where the bytes to decode come from, which decides what becomes of those that are not UTF-8.
enum class Utf8Source {
    // A file's own bytes: such a byte becomes the code unit of the same value, so Latin-1 text
    // still reads.
    file,
    // UTF-16 text handed on as UTF-8 (text_stream.h): the three-byte form of a surrogate is a
    // lone surrogate and comes back as that code unit; any other byte, the stand-in for an odd
    // final byte, is dropped.
    utf16,
};

// Decodes bytes as UTF-8 into `out`, which has room for bytes.size() code units: no more are
// ever needed. Returns the number of units written. Valid sequences are decoded (pairs of
// surrogates above U+FFFF); the rest as the source says.
std::size_t decodeUtf8(std::string_view bytes, char16_t* out, Utf8Source source);

}  // namespace dunmoral

#endif
