/*
 * Backs the fixture: SetUp stops a test before its body when the library did not load or any
 * export did not resolve; the other helpers call the exports and hand back what a host would see,
 * reading the library's "debug.txt" in the scratch directory.
 */
#include "dunmoral_api.h"

#include <cstdio>

std::filesystem::path hostPath(const std::u16string& name) {
    return std::filesystem::path(name);
}

void DunmoralTest::SetUp() {
    ASSERT_TRUE(library_.loaded()) << library_.error();
    for (const std::string& name : api_.lookUp(library_)) {
        ADD_FAILURE() << "export " << name << " is missing or its name is decorated";
    }
    // Every missing export is reported first; only then does this fatal check end the test.
    ASSERT_FALSE(HasFailure());
}

std::string DunmoralTest::logText() const {
    std::fflush(nullptr);
    // Text mode: the log's text-mode writes end lines with CR LF on Windows.
    return testsupport::readTextFile("debug.txt");
}

bool DunmoralTest::logExists() const {
    return std::filesystem::exists("debug.txt");
}

namespace {
constexpr int32_t kUntouched = 0x5EED;
}

Parsed DunmoralTest::parsePlain() const {
    // Values and result all start at the sentinel, so a slot the parse never writes still reads
    // 0x5EED.
    Parsed p{{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}, kUntouched};
    p.result = api_.parseLine(&p.values[0], &p.values[1], &p.values[2], &p.values[3], &p.values[4]);
    return p;
}

Parsed DunmoralTest::parseTagged() const {
    Parsed p{{kUntouched, kUntouched, kUntouched, kUntouched, kUntouched}, kUntouched};
    p.result =
        api_.parseLineNew(&p.values[0], &p.values[1], &p.values[2], &p.values[3], &p.values[4]);
    return p;
}

std::u16string DunmoralTest::readLine() const {
    const char16_t* line = api_.Readline();
    EXPECT_NE(line, nullptr);
    // A null line still yields an empty string, after the expectation above records the failure.
    return line != nullptr ? std::u16string(line) : std::u16string();
}
