// UTF-8 and UTF-16 for host programs: the libraries take and hand back UTF-16 (char16_t), while
// a host's file names and its terminal speak UTF-8.
#ifndef HOST_UTF_TEXT_H
#define HOST_UTF_TEXT_H

#include <string>

namespace hostsupport {

// A byte that does not start or continue a valid UTF-8 sequence becomes U+FFFD.
std::u16string utf16FromUtf8(const std::string& text);

// Up to the terminating zero (NULL is empty); an unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(const char16_t* text);

// Appends the UTF-8 form of a code point up to U+10FFFF; a surrogate gets the three-byte form it
// would have as a code point.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace hostsupport

#endif
