// Files saved by Windows Notepad as "Unicode" (UTF-16 LE, byte-order mark FF FE) or "Unicode big
// endian" (UTF-16 BE, FE FF) read exactly as the same text saved as UTF-8 without a mark, by
// both readers: the same lines, records, tags and log. The bytes of such text must not be read
// in text mode: a 0x1A byte (in К, U+041A) would end the file on Windows, and a 0D 0A pair
// spanning two code units would lose a byte. Where UTF-16 has no UTF-8 form, a lone surrogate
// comes back from Readline as that code unit and an odd final byte is dropped; the truss reader
// reads either as a character that is no part of a number.
#include <string>
#include <utility>
#include <vector>

#include "dunmoral_api.h"
#include "utf_text.h"

using testsupport::writeFile;

namespace {

using Values = std::array<int32_t, 5>;

// The text as UTF-8, surrogate pairs joined, zero characters kept.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        hostsupport::appendUtf8(out, c);
    }
    return out;
}

enum class Order { little, big };

// The text as a UTF-16 file: its byte-order mark, then each code unit in that order.
std::string utf16File(const std::u16string& text, Order order) {
    std::string out = order == Order::little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += order == Order::little ? std::string{low, high} : std::string{high, low};
    }
    return out;
}

struct Form {
    const char* name;
    Order order;
};
const Form kUtf16Forms[] = {{"UTF-16 LE", Order::little}, {"UTF-16 BE", Order::big}};

class DunmoralUtf16Test : public DunmoralTest {
  protected:
    // Every line the reader hands back, with Eof after each, until Eof is 1.
    std::vector<std::pair<std::u16string, int32_t>> linesOf(const std::string& bytes) {
        writeFile("text.txt", bytes);
        std::vector<std::pair<std::u16string, int32_t>> lines;
        EXPECT_EQ(api_.Open(u"text.txt"), 0);
        while (api_.Eof() == 0 && lines.size() < 100) {
            const std::u16string line = readLine();
            lines.emplace_back(line, api_.Eof());
        }
        return lines;
    }

    // The records and the log that reading the file in the given layouts gives.
    std::pair<std::vector<Values>, std::string> recordsOf(const std::string& bytes,
                                                          const std::string& layouts) {
        writeFile("truss.txt", bytes);
        api_.openTrussDataFile(u"truss.txt");
        std::vector<Values> records;
        for (const char layout : layouts) {
            records.push_back(layout == 'p' ? parsePlain().values : parseTagged().values);
        }
        return {records, logText()};
    }
};

}  // namespace

TEST_F(DunmoralUtf16Test, LinesReadAsTheirUtf8Twins) {
    struct Case {
        const char* name;
        std::u16string text;
        std::vector<std::pair<std::u16string, int32_t>> lines;
    };
    const Case cases[] = {
        {"LF line ends", u"first\nsecond\n", {{u"first", 0}, {u"second", 0}, {u"", 1}}},
        {"CR LF line ends", u"first\r\nsecond\r\n", {{u"first", 0}, {u"second", 0}, {u"", 1}}},
        {"no final line feed, an empty line", u"a\n\nb", {{u"a", 0}, {u"", 0}, {u"b", 1}}},
        {"a lone CR stays", u"a\rb\r\r\nc\r", {{u"a\rb\r", 0}, {u"c\r", 1}}},
        {"only the mark", u"", {{u"", 1}}},
        // 1A 04 in LE: Windows text mode ends a file at its 0x1A.
        {"K (U+041A)",
         u"\u041A\u0430\u041A\n\u041A\n",
         {{u"\u041A\u0430\u041A", 0}, {u"\u041A", 0}, {u"", 1}}},
        {"U+FF1A", u"a\uFF1Ab\r\nz", {{u"a\uFF1Ab", 0}, {u"z", 1}}},
        // 0D 0A in BE: text mode would read it as a line end.
        {"U+0D0A", u"\u0D0A\u0D0A\r\n\u0D0A", {{u"\u0D0A\u0D0A", 0}, {u"\u0D0A", 1}}},
        // 15 0D 0A 00 in LE: the pair 0D 0A spans two code units.
        {"U+0D15 before a line feed",
         u"\u0D15\n\u0D15\r\nx",
         {{u"\u0D15", 0}, {u"\u0D15", 0}, {u"x", 1}}},
        {"a surrogate pair",
         u"\U0001F600 ok\n\U0010FFFF",
         {{u"\U0001F600 ok", 0}, {u"\U0010FFFF", 1}}},
        {"Latin and Greek",
         u"\u00E9t\u00E9 \u03B1\u03B2\n",
         {{u"\u00E9t\u00E9 \u03B1\u03B2", 0}, {u"", 1}}},
        {"a zero character ends the string, not the line",
         std::u16string(u"ab\0cd\nnext", 10),
         {{u"ab", 0}, {u"next", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(utf8(c.text)), c.lines) << "UTF-8";
        for (const Form& form : kUtf16Forms) {
            EXPECT_EQ(linesOf(utf16File(c.text, form.order)), c.lines) << form.name;
        }
    }
}

// A Ctrl-Z (U+001A) reads as in the UTF-8 twin on each build: on Windows text mode ends the
// file there, on POSIX it is a character like any other.
TEST_F(DunmoralUtf16Test, ACtrlZReadsAsInTheUtf8Twin) {
    const std::u16string text = u"a\u001Ab\nc\n";
    const auto twin = linesOf(utf8(text));
#if defined(_WIN32)
    EXPECT_EQ(twin, (std::vector<std::pair<std::u16string, int32_t>>{{u"a", 1}}));
#else
    EXPECT_EQ(twin, (std::vector<std::pair<std::u16string, int32_t>>{
                        {u"a\u001Ab", 0}, {u"c", 0}, {u"", 1}}));
#endif
    for (const Form& form : kUtf16Forms) {
        EXPECT_EQ(linesOf(utf16File(text, form.order)), twin) << form.name;
    }
}

TEST_F(DunmoralUtf16Test, RecordsTagsAndTheLogReadAsTheirUtf8Twins) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string layouts;  // p: parseLine, t: parseLineNew
        std::vector<Values> records;
    };
    const Case cases[] = {
        {"tagged, then plain records, CR LF",
         u"N 1 2 3 4\r\nM -5 6 +7 8\r\n\r\n10 20 30 40 50\r\n60 70 80 90 100",
         "ttpp",
         {{'N', 1, 2, 3, 4}, {'M', -5, 6, 7, 8}, {10, 20, 30, 40, 50}, {60, 70, 80, 90, 100}}},
        {"a tagged read after a plain one takes the line end",
         u"1 2 3 4 5\nN 6 7 8 9\n",
         "ptt",
         {{1, 2, 3, 4, 5}, {10, 0, 0, 0, 0}, {'N', 6, 7, 8, 9}}},
        // A tag follows the byte rule of its UTF-8 form: the first byte, sign-extended. К is D0 9A.
        {"a tag beyond ASCII", u"\u041A 1 2 3 4\n", "tt", {{-48, 0, 0, 0, 0}, {-102, 1, 2, 3, 4}}},
        {"text where a number belongs", u"1 2 \u0D15 4 5\n", "p", {{1, 2, 0, 0, 0}}},
        {"the end of the data", u"7 8", "pp", {{7, 8, 0, 0, 0}, {0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto twin = recordsOf(utf8(c.text), c.layouts);
        EXPECT_EQ(twin.first, c.records) << "UTF-8";
        for (const Form& form : kUtf16Forms) {
            EXPECT_EQ(recordsOf(utf16File(c.text, form.order), c.layouts), twin) << form.name;
        }
    }
}

// A lone surrogate comes back as that code unit, alone; an odd final byte is dropped.
TEST_F(DunmoralUtf16Test, WhatUtf8CannotHoldReadsAsChosen) {
    struct Case {
        const char* name;
        std::u16string text;
        std::string oddByte;  // appended after the code units
        std::vector<std::pair<std::u16string, int32_t>> lines;
    };
    const Case cases[] = {
        {"a lone high surrogate", u"a\xD800z\n", "", {{u"a\xD800z", 0}, {u"", 1}}},
        {"a lone low surrogate", u"a\xDC00z", "", {{u"a\xDC00z", 1}}},
        {"a high surrogate before a line end", u"a\xDBFF\r\nz", "", {{u"a\xDBFF", 0}, {u"z", 1}}},
        {"a high surrogate at the end", u"a\xD800", "", {{u"a\xD800", 1}}},
        {"low before high pairs nothing", u"\xDC00\xD800", "", {{u"\xDC00\xD800", 1}}},
        {"two high surrogates, then a pair", u"\xD800\xD800\xDC00", "", {{u"\xD800\U00010000", 1}}},
        {"an odd final byte after a line", u"ab", "c", {{u"ab", 1}}},
        {"an odd final byte after a line feed", u"ab\n", "c", {{u"ab", 0}, {u"", 1}}},
        {"an odd final byte alone", u"", "c", {{u"", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Form& form : kUtf16Forms) {
            EXPECT_EQ(linesOf(utf16File(c.text, form.order) + c.oddByte), c.lines) << form.name;
        }
    }
}

TEST_F(DunmoralUtf16Test, TheTrussReaderReadsWhatUtf8CannotHoldAsNoPartOfANumber) {
    for (const Form& form : kUtf16Forms) {
        SCOPED_TRACE(form.name);
        // A lone surrogate stops the scan where a number belongs. As a tag it is the first byte
        // of its three-byte form, ED: -19 sign-extended.
        EXPECT_EQ(recordsOf(utf16File(u"1 2 \xD800 4 5\n", form.order), "p").first,
                  (std::vector<Values>{{1, 2, 0, 0, 0}}));
        EXPECT_EQ(recordsOf(utf16File(u"N 1 2 3 4\n\xDC00 5 6 7 8", form.order), "tt").first,
                  (std::vector<Values>{{'N', 1, 2, 3, 4}, {-19, 0, 0, 0, 0}}));
        // An odd final byte reads as the byte 0xFF, which no UTF-8 text holds: -1 as a tag.
        const auto odd = recordsOf(utf16File(u"N 1 2 3 4\n", form.order) + "7", "tt");
        EXPECT_EQ(odd.first, (std::vector<Values>{{'N', 1, 2, 3, 4}, {-1, 0, 0, 0, 0}}));
        EXPECT_EQ(odd.second,
                  "\nDebug File Opened\n len = 9\nFile truss.txt Opened\nN 1 2 3 4\n\xFF 0 0 0 0");
        EXPECT_EQ(recordsOf(utf16File(u"12", form.order) + "7", "p").first,
                  (std::vector<Values>{{12, 0, 0, 0, 0}}));
    }
}

TEST_F(DunmoralUtf16Test, OnlyAWholeMarkAtTheStartMakesAFileUtf16) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::pair<std::u16string, int32_t>> lines;
    };
    const Case cases[] = {
        {"a first byte alone", "\xFF", {{u"\u00FF", 1}}},
        {"a first byte before a line feed", "\xFE\nz", {{u"\u00FE", 0}, {u"z", 1}}},
        {"the bytes the other way round", "\xFF\xFF", {{u"\u00FF\u00FF", 1}}},
        {"a mark on a later line", "a\n\xFF\xFEz", {{u"a", 0}, {u"\u00FF\u00FEz", 1}}},
        // After a UTF-16 mark, U+FEFF is text, as a second UTF-8 mark is.
        {"a second mark", utf16File(u"\uFEFFx", Order::little), {{u"\uFEFFx", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linesOf(c.bytes), c.lines);
    }
}
