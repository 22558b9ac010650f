/*
 * Loads the two libraries in turn and calls their exports through the given caller. Each result,
 * float bit pattern, returned string and file the calls leave in the working directory becomes one
 * text line of a shared list. Record holds a reference to that list and formats each line. The
 * scenario functions take the looked-up exports, the caller and the Record, and run in a fixed
 * order, so the list comes out the same whenever the libraries behave the same. Failure to load a
 * library or find an export goes to the caller's problem report.
 */
#include "every_export.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dunmoral_exports.h"
#include "fixed_viewers.h"
#include "frame_protocol.h"
#include "loaded_library.h"
#include "shot.h"
#include "skelvane_exports.h"
#include "text_file.h"

namespace alignmenthost {

namespace {

using hostsupport::LoadedLibrary;

constexpr int kFrames = 60;
constexpr float kFrame = 1.0f / 60.0f;

// Appends each observation as one line to a vector it only references, so the vector must outlive
// the Record.
class Record {
  public:
    explicit Record(std::vector<std::string>& lines) : lines_(lines) {}

    void add(const std::string& what) { lines_.push_back(what); }
    // Each float as its bit pattern in 8 hex digits, copied through memcpy: 1.0f shows as
    // 3f800000, and NaNs keep their sign and payload.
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
    // A file as one line per text line, each prefixed with its name, then a count: a two-line file
    // gives three record lines, a missing one "<name>: absent".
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
        // Stops at the terminator or after 4096 units; u"A" gives "label 0041".
        for (int i = 0; text != nullptr && text[i] != 0 && i < 4096; ++i) {
            line += " " + hex(text[i], 4);
        }
        // A null pointer is recorded as "label NULL", set apart from an empty string, which gives
        // the label alone.
        add(text == nullptr ? label + " NULL" : line);
    }

    static std::string hex(uint32_t value, int digits) {
        char text[12];
        // The width comes from digits with zero padding; 12 chars hold the 8 digits a uint32_t can
        // need plus the terminator.
        std::snprintf(text, sizeof text, "%0*lx", digits, static_cast<unsigned long>(value));
        return text;
    }

  private:
    std::vector<std::string>& lines_;
};

// r4_rkf45's arrays for the shot at its launch, tolerances 1e-5.
hostsupport::SingleFlight launchedSingle(const hostsupport::Shot& shot) {
    hostsupport::SingleFlight single;
    const std::array<float, 4> launch = hostsupport::launchState(shot);
    std::copy(launch.begin(), launch.end(), single.y);
    single.relerr = 1e-5f;
    single.abserr = 1e-5f;
    return single;
}

// The default shot, flown through the project's frame routine with every call going through
// the misaligning stub: the double-precision simulation, restarted halfway with heavier drag,
// then r4_rkf45 on arrays of its own.
void flyBothDrivers(const hostsupport::SkelvaneExports& api, ExportCaller& call, Record& record) {
    hostsupport::Shot shot;
    const auto start = hostsupport::initialValues(shot);
    // The double model's parameters go in before initSimDouble; its return is recorded, and
    // setRKF_ICs then gets the same start values.
    call("selectRHS", api.selectRHS, 1, 4, hostsupport::doubleModelParameters(shot).data());
    record.number("initSimDouble", call("initSimDouble", api.initSimDouble, 4, -6, start.data()));
    call("setRKF_ICs", api.setRKF_ICs, 4, start.data());
    // Time at [0] and the four state entries after it, the layout getSimStateDouble fills through
    // its two pointers; zeroed so frame 1 starts at time 0.
    float tAndState[5] = {};
    for (int frame = 1; frame <= 2 * kFrames; ++frame) {
        if (frame == kFrames + 1) {
            // Halfway: heavier drag, a restart from the current state, a trace dump.
            hostsupport::Shot heavier = shot;
            heavier.dragCoefficient = 0.9;
            call("updateParams", api.updateParams,
                 hostsupport::doubleModelParameters(heavier).data());
            call("setSolverFlag", api.setSolverFlag, SKELVANE_FLAG_START);
            call("dump_u_dudt", api.dump_u_dudt);
        }
        // The frame helper gets the time read back after the previous frame and two callbacks,
        // each going through the caller like every other export.
        const hostsupport::FrameOutcome out = hostsupport::advanceFrameWith(
            tAndState[0], kFrame,
            [&](float interval) {
                return call("advanceSimDouble", api.advanceSimDouble, interval);
            },
            [&] {
                float now = 0.0f;
                // Asks for the time only, passing no state array.
                call("getSimStateDouble", api.getSimStateDouble, &now, nullptr);
                return now;
            });
        call("getSimStateDouble", api.getSimStateDouble, &tAndState[0], &tAndState[1]);
        record.bits("r8 frame " + std::to_string(frame) + " flag " + std::to_string(out.flag),
                    tAndState, 5);
    }

    // After the 120 double-precision frames, the single-precision parameters are installed for
    // r4_rkf45.
    call("updateParams", api.updateParams, hostsupport::singleModelParameters(shot).data());
    hostsupport::SingleFlight single = launchedSingle(shot);
    for (int frame = 1; frame <= kFrames; ++frame) {
        const hostsupport::FrameOutcome out = hostsupport::advanceSingleFrameWith(
            static_cast<float>(frame) * kFrame, single.request, [&](float target, int32_t flag) {
                return call("r4_rkf45", api.r4_rkf45, 4, single.y, single.yp, &single.t, target,
                            &single.relerr, single.abserr, flag);
            });
        // Same five-entry layout as the double-precision lines, so the two kinds of record line
        // up.
        const float state[5] = {single.t, single.y[0], single.y[1], single.y[2], single.y[3]};
        record.bits("r4 frame " + std::to_string(frame) + " flag " + std::to_string(out.flag),
                    state, 5);
    }
    record.bits("r4 yp", single.yp, 4);
    record.bits("r4 relerr", &single.relerr, 1);

    const float epsilon = call("calcEpsilon", api.calcEpsilon);
    record.bits("calcEpsilon", &epsilon, 1);
    const double epsilonDouble = call("calcEpsilonDouble", api.calcEpsilonDouble);
    uint64_t doubleBits;
    std::memcpy(&doubleBits, &epsilonDouble, sizeof doubleBits);
    // The double's 64 bits as two 8-digit halves, high word first, since hex takes 32 bits: 1.0
    // gives 3ff0000000000000.
    record.add("calcEpsilonDouble " + Record::hex(static_cast<uint32_t>(doubleBits >> 32), 8) +
               Record::hex(static_cast<uint32_t>(doubleBits), 8));
    // Read last, after every call above that may write the default simulation's trace.
    record.file("op1.txt");
}

// Two simulations by handle, each flown with its own model parameters and trace: the default
// shot through simFlyFrame, restarted stepwise halfway, and the lumped-drag shot through
// simR4_rkf45 on arrays of its own; then every handle destroyed.
void flyByHandle(const hostsupport::SkelvaneExports& api, ExportCaller& call, Record& record) {
    hostsupport::Shot shot;
    const auto start = hostsupport::initialValues(shot);
    const int32_t first = call("createSimulation", api.createSimulation);
    const int32_t second = call("createSimulation", api.createSimulation);
    // Both handles in one number, e.g. 1 and 2 give 10002; readable while each handle stays below
    // 10000.
    record.number("handles", first * 10000 + second);
    // Only the first simulation gets a trace, so only its op1-<handle>.txt is read below.
    record.number("simSetTrace", call("simSetTrace", api.simSetTrace, first, 1));
    call("simSelectRHS", api.simSelectRHS, first, 1, 4,
         hostsupport::doubleModelParameters(shot).data());
    record.number("simInitSimDouble",
                  call("simInitSimDouble", api.simInitSimDouble, first, 4, -6, start.data()));
    call("simSetRKF_ICs", api.simSetRKF_ICs, first, 4, start.data());
    // The second handle gets single-precision parameters and is flown only through simR4_rkf45.
    call("simSelectRHS", api.simSelectRHS, second, 1, 4,
         hostsupport::singleModelParameters(shot).data());
    hostsupport::SingleFlight single = launchedSingle(shot);
    for (int frame = 1; frame <= kFrames; ++frame) {
        // Halfway here is frame 30, before that frame is flown, and the restart is the stepwise
        // kind.
        if (frame == kFrames / 2) {
            hostsupport::Shot heavier = shot;
            heavier.dragCoefficient = 0.9;
            call("simUpdateParams", api.simUpdateParams, first,
                 hostsupport::doubleModelParameters(heavier).data());
            call("simSetSolverFlag", api.simSetSolverFlag, first, SKELVANE_FLAG_START_STEPWISE);
            call("simDump_u_dudt", api.simDump_u_dudt, first);
        }
        // Zeroed anew each frame, so an entry the library leaves unwritten reads 0 and not the
        // previous frame's value.
        float tAndState[5] = {};
        const int32_t flag =
            call("simFlyFrame", api.simFlyFrame, first, kFrame, &tAndState[0], &tAndState[1]);
        record.bits("handle frame " + std::to_string(frame) + " flag " + std::to_string(flag),
                    tAndState, 5);
        // Within each frame the two handles are advanced one after the other, each on its own
        // arrays.
        const hostsupport::FrameOutcome out = hostsupport::advanceSingleFrameWith(
            static_cast<float>(frame) * kFrame, single.request, [&](float target, int32_t f) {
                return call("simR4_rkf45", api.simR4_rkf45, second, 4, single.y, single.yp,
                            &single.t, target, &single.relerr, single.abserr, f);
            });
        const float state[5] = {single.t, single.y[0], single.y[1], single.y[2], single.y[3]};
        record.bits(
            "handle r4 frame " + std::to_string(frame) + " flag " + std::to_string(out.flag), state,
            5);
    }
    // One further advance after the loop, its return recorded, then the state read back.
    record.number("simAdvanceSimDouble",
                  call("simAdvanceSimDouble", api.simAdvanceSimDouble, first, kFrame));
    float tAndState[5] = {};
    call("simGetSimStateDouble", api.simGetSimStateDouble, first, &tAndState[0], &tAndState[1]);
    record.bits("handle readback", tAndState, 5);
    record.file(("op1-" + std::to_string(first) + ".txt").c_str());
    // The first handle is destroyed, then all; both returns go to the record.
    record.number("destroySimulation", call("destroySimulation", api.destroySimulation, first));
    record.number("destroyAllSimulations",
                  call("destroyAllSimulations", api.destroyAllSimulations));
}

// The calls whose work in the C runtime raises floating-point exception flags (x87 and SSE):
// pow overflowing (tolerance exponent 309), underflowing to 0 (-324) and giving a subnormal
// (-310); the trace file's printf on subnormal, infinite and NaN numbers; frames of the
// drag-dominated shot, whose step sizes come from pow.
void raiseWhatTheRuntimeCan(const hostsupport::SkelvaneExports& api, ExportCaller& call,
                            Record& record) {
    // Initialised from the drag-dominated shot, then four half-second advances, each return
    // recorded.
    const hostsupport::Shot dragged = hostsupport::dragDominatedShot();
    call("selectRHS", api.selectRHS, 1, 4, hostsupport::doubleModelParameters(dragged).data());
    call("initSimDouble", api.initSimDouble, 4, -6, hostsupport::initialValues(dragged).data());
    for (int frame = 1; frame <= 4; ++frame) {
        record.number("dragged frame " + std::to_string(frame),
                      call("advanceSimDouble", api.advanceSimDouble, 0.5f));
    }
    float state[5] = {};
    call("getSimStateDouble", api.getSimStateDouble, &state[0], &state[1]);
    record.bits("dragged state", state, 5);

    // Starts from the default shot's parameters and overwrites entries 5 to 8 with a subnormal
    // float, +infinity, a negative quiet NaN and zero.
    hostsupport::ModelParameters odd = hostsupport::doubleModelParameters(hostsupport::Shot{});
    odd[5] = 1e-40f;
    odd[6] = std::numeric_limits<float>::infinity();
    odd[7] = -std::numeric_limits<float>::quiet_NaN();
    odd[8] = 0.0f;
    call("selectRHS", api.selectRHS, 1, 4, odd.data());
    const auto start = hostsupport::initialValues(hostsupport::Shot{});
    // Each power re-initialises with the odd parameters, recorded under a label carrying the
    // power, e.g. "initSimDouble -324".
    for (const int32_t power : {309, -324, -310}) {
        record.number("initSimDouble " + std::to_string(power),
                      call("initSimDouble", api.initSimDouble, 4, power, start.data()));
    }
    // The four floats from odd[5] on, subnormal, infinity, NaN and zero, become the initial
    // conditions before the dump.
    call("setRKF_ICs", api.setRKF_ICs, 4, &odd[5]);
    call("dump_u_dudt", api.dump_u_dudt);
    record.file("op1.txt");
}

void readTrussFiles(const hostsupport::DunmoralExports& api, ExportCaller& call, Record& record) {
    // Ties each test file to its text and to the export that parses it.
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
        // The plain file is opened by an export that takes no name; the tagged one is opened by
        // name, given as UTF-16.
        if (std::strcmp(layout.file, "TestTruss.txt") == 0) {
            call("openDataFile", api.openDataFile);
        } else {
            call("openTrussDataFile", api.openTrussDataFile, u"tagged.txt");
        }
        const bool plain = std::strcmp(layout.parser, "parseLine") == 0;
        const auto parse = plain ? api.parseLine : api.parseLineNew;
        for (int recordIndex = 0; recordIndex < 3; ++recordIndex) {  // the third meets the end
            // Each field starts at 0x5EED, recorded as 24301, so a field the parser does not write
            // stays visible.
            int32_t v[5] = {0x5EED, 0x5EED, 0x5EED, 0x5EED, 0x5EED};
            const int32_t result = call(layout.parser, parse, &v[0], &v[1], &v[2], &v[3], &v[4]);
            std::string line = std::string(layout.name) + " record " + std::to_string(recordIndex);
            for (int32_t value : v) {
                line += " " + std::to_string(value);
            }
            // One line per call: layout, record index, the five fields, then the parser's return
            // after "->".
            record.add(line + " -> " + std::to_string(result));
        }
        record.number(std::string(layout.name) + " closeFile", call("closeFile", api.closeFile));
        record.file("debug.txt");
    }
    call("openDebugFile", api.openDebugFile);
    record.file("debug.txt");
}

void readLineFile(const hostsupport::DunmoralExports& api, ExportCaller& call, Record& record) {
    // Four lines: one ended by CRLF, two by LF and the last by nothing; the middle two contain
    // non-ASCII UTF-8 bytes.
    testsupport::writeFile(
        "lines.txt", "first line\r\nzweite Zeile \xC3\xBC\n\xF0\x9F\x98\x80 smile\nno line feed");
    const auto open = api.Open;
    const auto readline = api.Readline;
    const auto eof = api.Eof;
    const auto close = api.Close;
    // The same sequence on a file that does not exist records what each call returns without one.
    for (const char16_t* path : {u"lines.txt", u"missing.txt"}) {
        record.number("Open", call("Open", open, path));
        // At most eight reads, so the loop ends even if Eof never reports the end.
        for (int line = 0; line < 8 && call("Eof", eof) == 0; ++line) {  // four lines, then Eof
            record.codeUnits("Readline", call("Readline", readline));
        }
        // One read past the end, recorded as it comes, NULL included.
        record.codeUnits("Readline at the end", call("Readline", readline));
        record.number("Eof", call("Eof", eof));
        record.number("Close", call("Close", close));
    }
}

bool installed(const char* application) {
    return std::filesystem::exists(application);
}

bool underWine() {
    // Wine's ntdll exports wine_get_version; the one in Windows does not.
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
    // GetEnvironmentVariableW returns 0 when the variable is unset and the needed size when the
    // buffer is too small; both leave the overrides empty here.
    const DWORD length = GetEnvironmentVariableW(L"WINEDLLOVERRIDES", current, 1024);
    std::wstring overrides = length > 0 && length < 1024 ? std::wstring(current) : L"";
    // Added only once, joined to existing overrides with ";"; true either way when under Wine.
    if (overrides.find(L"notepad.exe=d") == std::wstring::npos) {
        overrides += overrides.empty() ? L"notepad.exe=d" : L";notepad.exe=d";
        SetEnvironmentVariableW(L"WINEDLLOVERRIDES", overrides.c_str());
    }
    return true;
}

// No real application may start: a launcher is called only where its application is absent.
void runLaunchers(const hostsupport::DunmoralExports& api, ExportCaller& call, Record& record) {
    // Only the 32-bit program-files location is checked before the PDF launcher is called.
    if (installed("C:/Program Files (x86)/Adobe/Reader 10.0/Reader/AcroRd32.exe")) {
        record.add("openPdf: not called, Adobe Reader is installed");
    } else {
        call("openPdf", api.openPdf);
        record.file("debug.txt");
    }
    // The launcher runs when the editor is absent, or under Wine once the override keeps it from
    // starting.
    if (installed("C:/Windows/System32/notepad.exe") && !keepWineNotepadFromStarting()) {
        record.add("openNotePad: not called, Notepad is installed");
    } else {
        call("openNotePad", api.openNotePad);
        record.file("debug.txt");
    }
    // Removed so the last read shows only what the viewer launchers wrote.
    std::filesystem::remove("debug.txt");
    for (const auto& viewer : testsupport::kViewersOtherThanNotepad) {
        if (!installed(viewer.application)) {
            // A quoted name with a space, for a file that does not exist.
            call("openTextFile", api.openTextFile, viewer.code, u"\"no such.txt\"");
            record.add("openTextFile " + std::to_string(viewer.code) + " returned");
        }
    }
    record.file("debug.txt");  // openTextFile logs nothing
}

}  // namespace

std::vector<std::string> callEveryExport(ExportCaller& call) {
    std::vector<std::string> lines;
    Record record(lines);
    {
        // In its own scope, so this LoadedLibrary is destroyed before the second library is
        // loaded.
        const LoadedLibrary skelvane("Skelvane");
        hostsupport::SkelvaneExports api;
        if (!skelvane.loaded()) {
            call.problem("Skelvane: " + skelvane.error());
        } else if (!api.lookUp(skelvane).empty()) {
            call.problem("Skelvane: an export is missing");
        } else {
            flyBothDrivers(api, call, record);
            flyByHandle(api, call, record);
            raiseWhatTheRuntimeCan(api, call, record);
        }
    }
    // A failure here still returns the lines the first library's scenarios recorded.
    const LoadedLibrary dunmoral("Dunmoral");
    hostsupport::DunmoralExports api;
    if (!dunmoral.loaded()) {
        call.problem("Dunmoral: " + dunmoral.error());
        return lines;
    }
    if (!api.lookUp(dunmoral).empty()) {
        call.problem("Dunmoral: an export is missing");
        return lines;
    }
    readTrussFiles(api, call, record);
    readLineFile(api, call, record);
    runLaunchers(api, call, record);
    return lines;
}

}  // namespace alignmenthost
