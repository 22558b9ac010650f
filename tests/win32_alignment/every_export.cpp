#include "every_export.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dunmoral.h"
#include "loaded_library.h"
#include "skelvane.h"
#include "text_file.h"

namespace alignmenthost {

namespace {

using hostsupport::LoadedLibrary;

constexpr int kFrames = 60;
constexpr float kFrame = 1.0f / 60.0f;
constexpr float kLaunchComponent = 21.21320343559643f;  // 30 m/s at 45 degrees
// The single-precision model's lumped drag 0.5 rho Cd pi r^2 for the same sphere.
constexpr float kLumpedDrag = static_cast<float>(0.5 * 1.225 * 0.47 * 3.141592653589793 * 0.01);
// Flags 3, 4 and 7 ask for the same target again; a few tries always suffice.
constexpr int kRetriesPerTarget = 10;

class Record {
  public:
    explicit Record(std::vector<std::string>& lines) : lines_(lines) {}

    void add(const std::string& what) { lines_.push_back(what); }
    void bits(const std::string& label, const float* values, int count) {
        std::string line = label;
        for (int i = 0; i < count; ++i) {
            uint32_t word;
            std::memcpy(&word, &values[i], sizeof word);
            line += " " + hex(word, 8);
        }
        add(line);
    }
    void number(const std::string& label, int32_t value) {
        add(label + " " + std::to_string(value));
    }
    void file(const char* name) {
        std::fflush(nullptr);  // the libraries' streams share this process's C runtime
        if (!std::filesystem::exists(name)) {
            add(std::string(name) + ": absent");
            return;
        }
        std::istringstream text(testsupport::readFile(name));
        std::string line;
        int count = 0;
        while (std::getline(text, line)) {
            add(std::string(name) + ": " + line);
            ++count;
        }
        add(std::string(name) + ": " + std::to_string(count) + " lines");
    }
    void codeUnits(const std::string& label, const char16_t* text) {
        std::string line = label;
        for (int i = 0; text != nullptr && text[i] != 0 && i < 4096; ++i) {
            line += " " + hex(text[i], 4);
        }
        add(text == nullptr ? label + " NULL" : line);
    }

    static std::string hex(uint32_t value, int digits) {
        char text[12];
        std::snprintf(text, sizeof text, "%0*lx", digits, static_cast<unsigned long>(value));
        return text;
    }

  private:
    std::vector<std::string>& lines_;
};

template <typename Function>
Function lookUp(const LoadedLibrary& library, const char* name) {
    return library.function<Function>(name);
}
#define EXPORT_OF(library, name) lookUp<decltype(&::name)>(library, #name)

std::vector<float> shotParameters(float drag) {
    std::vector<float> parameters(50, 0.0f);
    parameters[0] = 2.0f;    // mass
    parameters[1] = -9.81f;  // acceleration along +y
    parameters[2] = drag;
    parameters[3] = 1.225f;  // air density
    parameters[4] = 0.1f;    // sphere radius
    return parameters;
}

void flyBothDrivers(const LoadedLibrary& skelvane, ExportCaller& call, Record& record) {
    const std::vector<float> parameters = shotParameters(0.47f);
    std::vector<float> start(20, 0.0f);
    start[1] = kLaunchComponent;
    start[3] = kLaunchComponent;

    call("selectRHS", EXPORT_OF(skelvane, selectRHS), 1, 4, parameters.data());
    record.number("initSimDouble",
                  call("initSimDouble", EXPORT_OF(skelvane, initSimDouble), 4, -6, start.data()));
    call("setRKF_ICs", EXPORT_OF(skelvane, setRKF_ICs), 4, start.data());
    const auto advance = EXPORT_OF(skelvane, advanceSimDouble);
    const auto readBack = EXPORT_OF(skelvane, getSimStateDouble);
    for (int frame = 1; frame <= 2 * kFrames; ++frame) {
        if (frame == kFrames + 1) {
            // Halfway: heavier drag, a restart from the current state, a trace dump.
            const std::vector<float> heavier = shotParameters(0.9f);
            call("updateParams", EXPORT_OF(skelvane, updateParams), heavier.data());
            call("setSolverFlag", EXPORT_OF(skelvane, setSolverFlag), 1);
            call("dump_u_dudt", EXPORT_OF(skelvane, dump_u_dudt));
        }
        const int32_t flag = call("advanceSimDouble", advance, kFrame);
        float tAndState[5] = {};
        call("getSimStateDouble", readBack, &tAndState[0], &tAndState[1]);
        record.bits("r8 frame " + std::to_string(frame) + " flag " + std::to_string(flag),
                    tAndState, 5);
    }

    const std::vector<float> lumped = shotParameters(kLumpedDrag);
    call("updateParams", EXPORT_OF(skelvane, updateParams), lumped.data());
    const auto r4 = EXPORT_OF(skelvane, r4_rkf45);
    float y[4] = {start[0], start[1], start[2], start[3]};
    float yp[4] = {};
    float t = 0.0f;
    float relerr = 1e-5f;
    int32_t flag = 1;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const float target = static_cast<float>(frame) * kFrame;
        int32_t result = 0;
        for (int attempt = 0; attempt < kRetriesPerTarget; ++attempt) {
            result = call("r4_rkf45", r4, 4, y, yp, &t, target, &relerr, 1e-5f, flag);
            flag = (result == 3 || result == 4 || result == 7) ? 2 : result;
            if (flag == result) {
                break;
            }
        }
        const float tAndState[5] = {t, y[0], y[1], y[2], y[3]};
        record.bits("r4 frame " + std::to_string(frame) + " flag " + std::to_string(result),
                    tAndState, 5);
    }
    record.bits("r4 yp", yp, 4);
    record.bits("r4 relerr", &relerr, 1);

    const float epsilon = call("calcEpsilon", EXPORT_OF(skelvane, calcEpsilon));
    record.bits("calcEpsilon", &epsilon, 1);
    const double epsilonDouble = call("calcEpsilonDouble", EXPORT_OF(skelvane, calcEpsilonDouble));
    uint64_t doubleBits;
    std::memcpy(&doubleBits, &epsilonDouble, sizeof doubleBits);
    record.add("calcEpsilonDouble " + Record::hex(static_cast<uint32_t>(doubleBits >> 32), 8) +
               Record::hex(static_cast<uint32_t>(doubleBits), 8));
    record.file("op1.txt");
}

void readTrussFiles(const LoadedLibrary& dunmoral, ExportCaller& call, Record& record) {
    struct Layout {
        const char* name;
        const char* file;
        const char* text;
        const char* parser;
    };
    const Layout layouts[] = {
        {"plain", "TestTruss.txt", "1 2 3 4 5\n-6 7 8 9 10\n", "parseLine"},
        {"tagged", "tagged.txt", "N 1 2 3 4\nE -5 6 7 8\n", "parseLineNew"},
    };
    for (const Layout& layout : layouts) {
        testsupport::writeFile(layout.file, layout.text);
        if (std::strcmp(layout.file, "TestTruss.txt") == 0) {
            call("openDataFile", EXPORT_OF(dunmoral, openDataFile));
        } else {
            call("openTrussDataFile", EXPORT_OF(dunmoral, openTrussDataFile), u"tagged.txt");
        }
        const bool plain = std::strcmp(layout.parser, "parseLine") == 0;
        const auto parse =
            plain ? EXPORT_OF(dunmoral, parseLine) : EXPORT_OF(dunmoral, parseLineNew);
        for (int recordIndex = 0; recordIndex < 3; ++recordIndex) {  // the third meets the end
            int32_t v[5] = {0x5EED, 0x5EED, 0x5EED, 0x5EED, 0x5EED};
            const int32_t result = call(layout.parser, parse, &v[0], &v[1], &v[2], &v[3], &v[4]);
            std::string line = std::string(layout.name) + " record " + std::to_string(recordIndex);
            for (int32_t value : v) {
                line += " " + std::to_string(value);
            }
            record.add(line + " -> " + std::to_string(result));
        }
        record.number(std::string(layout.name) + " closeFile",
                      call("closeFile", EXPORT_OF(dunmoral, closeFile)));
        record.file("debug.txt");
    }
    call("openDebugFile", EXPORT_OF(dunmoral, openDebugFile));
    record.file("debug.txt");
}

void readLineFile(const LoadedLibrary& dunmoral, ExportCaller& call, Record& record) {
    testsupport::writeFile(
        "lines.txt", "first line\r\nzweite Zeile \xC3\xBC\n\xF0\x9F\x98\x80 smile\nno line feed");
    const auto open = EXPORT_OF(dunmoral, Open);
    const auto readline = EXPORT_OF(dunmoral, Readline);
    const auto eof = EXPORT_OF(dunmoral, Eof);
    const auto close = EXPORT_OF(dunmoral, Close);
    for (const char16_t* path : {u"lines.txt", u"missing.txt"}) {
        record.number("Open", call("Open", open, path));
        for (int line = 0; line < 8 && call("Eof", eof) == 0; ++line) {  // four lines, then Eof
            record.codeUnits("Readline", call("Readline", readline));
        }
        record.codeUnits("Readline at the end", call("Readline", readline));
        record.number("Eof", call("Eof", eof));
        record.number("Close", call("Close", close));
    }
}

bool installed(const char* application) {
    return std::filesystem::exists(application);
}

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine ships a working Notepad. Its programs inherit this process's environment, and with it a
// load order that refuses notepad.exe: the command interpreter then reports a failure and no
// Notepad runs. True when that is in place.
bool keepWineNotepadFromStarting() {
    if (!underWine()) {
        return false;
    }
    wchar_t current[1024] = L"";
    const DWORD length = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", current, 1024);
    std::wstring overrides = length > 0 && length < 1024 ? std::wstring(current) : L"";
    if (overrides.find(L"notepad.exe=d") == std::wstring::npos) {
        overrides += overrides.empty() ? L"notepad.exe=d" : L";notepad.exe=d";
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides.c_str());
    }
    return true;
}

// No real application may start: a launcher is called only where its application is absent.
void runLaunchers(const LoadedLibrary& dunmoral, ExportCaller& call, Record& record) {
    if (installed("C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe")) {
        record.add("openPdf: not called, Adobe Reader is installed");
    } else {
        call("openPdf", EXPORT_OF(dunmoral, openPdf));
        record.file("debug.txt");
    }
    if (installed("C:/Windows/System32/notepad.exe") && !keepWineNotepadFromStarting()) {
        record.add("openNotePad: not called, Notepad is installed");
    } else {
        call("openNotePad", EXPORT_OF(dunmoral, openNotePad));
        record.file("debug.txt");
    }
    const struct {
        int32_t code;
        const char* application;
    } viewers[] = {
        {0, "C:/Program Files/Adobe/Reader 10.0/Reader/AcroRd32.exe"},
        {2, "C:/Program Files/Microsoft Office/Office14/EXCEL.exe"},
        {3, "C:/Program Files/Microsoft Office/Office14/WINWORD.exe"},
        {4, "C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe"},
        {5, "C:/Program Files (x86)/Microsoft Office/Office14/EXCEL.exe"},
        {6, "C:/Program Files (x86)/Microsoft Office/Office14/WINWORD.exe"},
    };
    std::filesystem::remove("debug.txt");
    for (const auto& viewer : viewers) {
        if (!installed(viewer.application)) {
            call("openTextFile", EXPORT_OF(dunmoral, openTextFile), viewer.code,
                 u"\"no such.txt\"");
            record.add("openTextFile " + std::to_string(viewer.code) + " returned");
        }
    }
    record.file("debug.txt");  // openTextFile logs nothing
}

#undef EXPORT_OF

}  // namespace

std::vector<std::string> callEveryExport(ExportCaller& call) {
    std::vector<std::string> lines;
    Record record(lines);
    {
        const LoadedLibrary skelvane("Skelvane");
        if (!skelvane.loaded()) {
            call.problem("Skelvane: " + skelvane.error());
        } else {
            flyBothDrivers(skelvane, call, record);
        }
    }
    const LoadedLibrary dunmoral("Dunmoral");
    if (!dunmoral.loaded()) {
        call.problem("Dunmoral: " + dunmoral.error());
        return lines;
    }
    readTrussFiles(dunmoral, call, record);
    readLineFile(dunmoral, call, record);
    runLaunchers(dunmoral, call, record);
    return lines;
}

}  // namespace alignmenthost
