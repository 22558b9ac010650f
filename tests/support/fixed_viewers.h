// The document launchers' fixed viewer applications, by viewer code, as the tests expect the
// library to hold them. Notepad (code 1) is left out: Windows and Wine both have it, and a test
// must never start a real application.
#ifndef TEST_SUPPORT_FIXED_VIEWERS_H
#define TEST_SUPPORT_FIXED_VIEWERS_H

#include <cstdint>

namespace testsupport {

struct FixedViewer {
    int32_t code;
    const char* application;
};

inline constexpr FixedViewer kViewersOtherThanNotepad[] = {
    {0, "C:/Program Files/Adobe/Reader 10.0/Reader/AcroRd32.exe"},
    {2, "C:/Program Files/Microsoft Office/Office14/EXCEL.exe"},
    {3, "C:/Program Files/Microsoft Office/Office14/WINWORD.exe"},
    {4, "C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe"},
    {5, "C:/Program Files (x86)/Microsoft Office/Office14/EXCEL.exe"},
    {6, "C:/Program Files (x86)/Microsoft Office/Office14/WINWORD.exe"},
};

}  // namespace testsupport

#endif
