// The bound on what one line may take from the file, shown with a bound of 8 bytes: a line
// that took more before its line feed ends the reader as a line too long for memory does
// (an empty string, the reader at its end and released), whatever its bytes, zero bytes that
// the line never keeps included. The exports' bound of 64 MiB is read in full natively in
// line_reader_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "line_reader.h"
#include "scratch_directory.h"
#include "text_file.h"

namespace {

constexpr std::size_t kBound = 8;

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<std::u16string, bool>> lines;  // each line and whether the reader ended
};

}  // namespace

TEST(DunmoralLineBound, ALineThatTakesMoreThanTheBoundEndsTheReader) {
    const std::string zeros(9, '\0');
    const Case cases[] = {
        {"the bound before a line feed", "12345678\nz", {{u"12345678", false}, {u"z", true}}},
        {"the bound before the end", "12345678", {{u"12345678", true}}},
        {"the bound per line",
         "12345678\n12345678\n",
         {{u"12345678", false}, {u"12345678", false}}},
        {"the line feed not counted", "1234567\r\n", {{u"1234567", false}, {u"", true}}},
        {"a CR counted where it stays", "1234567\r\r\n", {{u"1234567\r", false}, {u"", true}}},
        {"one byte more", "123456789\nz", {{u"", true}, {u"", true}}},
        {"one byte more at the end", "123456789", {{u"", true}}},
        {"one more after a CR", "12345678\r\n12345678\rz\n", {{u"12345678", false}, {u"", true}}},
        {"zero bytes count", zeros + "\nz", {{u"", true}, {u"", true}}},
        {"zero bytes within the bound", zeros.substr(1) + "\nz", {{u"", false}, {u"z", true}}},
        {"after a zero byte", "ab" + zeros + "\nz", {{u"", true}}},
        // UTF-16 text counts its UTF-8 form: four é are 8 bytes, five are 10.
        {"UTF-16 within the bound",
         std::string("\xFF\xFE\xE9\0\xE9\0\xE9\0\xE9\0\n\0", 12),
         {{u"\u00E9\u00E9\u00E9\u00E9", false}, {u"", true}}},
        {"UTF-16 over the bound",
         std::string("\xFF\xFE\xE9\0\xE9\0\xE9\0\xE9\0\xE9\0\n\0", 14),
         {{u"", true}}},
    };
    testsupport::ScratchDirectory scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile("lines.txt", c.bytes);
        dunmoral::lines::LineReader reader(kBound);
        ASSERT_EQ(reader.open(u"lines.txt"), 0);
        for (const auto& [line, ended] : c.lines) {
            EXPECT_EQ(std::u16string(reader.readLine()), line);
            EXPECT_EQ(reader.atEnd(), ended);
        }
        // The reader was released, not only ended: it opens the next file as usual.
        testsupport::writeFile("next.txt", "next\n");
        ASSERT_EQ(reader.open(u"next.txt"), 0);
        EXPECT_EQ(std::u16string(reader.readLine()), u"next");
    }
}
