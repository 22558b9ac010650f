// The conversions the demo hosts use for file names and lines. Expected code units are written
// out from the Unicode encoding rules, not from the converter.
#include <gtest/gtest.h>

#include <string>

#include "utf_text.h"

namespace {

using hostsupport::utf16FromUtf8;
using hostsupport::utf8FromUtf16;

// One case: the label shown by SCOPED_TRACE, the UTF-8 bytes, and the UTF-16 code units they must
// convert to.
struct Pair {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

TEST(UtfTextTest, ValidTextRoundTrips) {
    const Pair cases[] = {
        {"empty", "", u""},
        {"ASCII", "truss.txt", u"truss.txt"},
        {"two bytes", "\xC5\x81\xC3\xB3", {0x0141, 0x00F3}},
        {"three bytes", "\xE6\x9D\xB1", {0x6771}},
        {"four bytes, a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"largest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
        EXPECT_EQ(utf8FromUtf16(c.utf16.c_str()), c.utf8);
    }
}

// Each bad byte gives one U+FFFD because the decoder moves past only one byte on failure. For
// "\xE6\x9D", E6 starts a three-byte sequence that is cut short, and 9D is then a stray
// continuation byte, so the result is two replacements.
TEST(UtfTextTest, InvalidUtf8BecomesOneReplacementPerByte) {
    const Pair cases[] = {
        {"stray continuation byte", "a\x80z", {u'a', 0xFFFD, u'z'}},
        {"byte that never occurs", "\xFF", {0xFFFD}},
        {"cut three-byte sequence", "\xE6\x9D", {0xFFFD, 0xFFFD}},
        {"overlong NUL", "\xC0\x80", {0xFFFD, 0xFFFD}},
        {"overlong three bytes", "\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const Pair& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16);
    }
}

TEST(UtfTextTest, UnpairedSurrogatesBecomeTheReplacementCharacter) {
    // In {0xD83D}, the unit after the high surrogate is the terminator, so no pair forms. In
    // {0xDE00, u'x'}, a low surrogate comes first.
    const std::u16string lone[] = {{0xD83D}, {0xDE00, u'x'}, {u'x', 0xD83D, u'y'}};
    const std::string expected[] = {"\xEF\xBF\xBD", "\xEF\xBF\xBDx", "x\xEF\xBF\xBDy"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(utf8FromUtf16(lone[i].c_str()), expected[i]);
    }
    // A null pointer is treated as empty text rather than read.
    EXPECT_EQ(utf8FromUtf16(nullptr), "");
}

}  // namespace
