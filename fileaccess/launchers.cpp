#include "launchers.h"

#include <cstdlib>
#include <iterator>

#include "debug_log.h"
#include "platform/process_launch.h"

namespace dunmoral::launch {

namespace {

// The quoted application (the path has spaces), one space, the document.
constexpr const char* kPdfCommand =
    "\"C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe\" "
    "C:/UDK/UDK-2011-06/UDKGame/Content/Vestrel/pdfFiles/TestA.pdf";

constexpr const char* kNotePadCommand =
    "\"C:/Windows/System32/notepad\" "
    "C:/UDK/UDK-2011-06/UDKGame/Content/Vestrel/notePadFiles/TestA.txt";

constexpr std::u16string_view viewerTable[] = {
    u"C:/Program Files/Adobe/Reader 10.0/Reader/AcroRd32.exe",
    u"C:/Windows/System32/notepad",
    u"C:/Program Files/Microsoft Office/Office14/EXCEL.exe",
    u"C:/Program Files/Microsoft Office/Office14/WINWORD.exe",
    u"C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe",
    u"C:/Program Files (x86)/Microsoft Office/Office14/EXCEL.exe",
    u"C:/Program Files (x86)/Microsoft Office/Office14/WINWORD.exe",
};

// The strings are the library's own, never the host's, so the command interpreter may see them.
// Where the application is missing only the interpreter's status tells, and the log records it.
void runLogged(const char* command) {
    debuglog::start();
    debuglog::write("\n cmd = %s", command);
    const int status = std::system(command);
    debuglog::write("\n result of system call = %d", status);
    debuglog::close();
}

// Every code outside 0 to 5 selects the last row.
std::u16string_view viewerApplication(int32_t code) {
    constexpr int32_t last = static_cast<int32_t>(std::size(viewerTable)) - 1;
    return viewerTable[code >= 0 && code < last ? code : last];
}

}  // namespace

void openPdf() {
    runLogged(kPdfCommand);
}

void openNotePad() {
    runLogged(kNotePadCommand);
}

void openTextFile(int32_t code, std::u16string_view document) {
    platform::launchDetached(viewerApplication(code), document);
}

}  // namespace dunmoral::launch
