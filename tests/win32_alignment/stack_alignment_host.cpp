// The game's script engine calls the 32-bit DLLs through a generic call stub that guarantees
// only the 32-bit ABI's 4-byte stack alignment, and a Direct3D game may leave the x87 unit at
// 24-bit precision. This host calls every export of both DLLs with the stack 0, 4, 8 and 12
// bytes past a 16-byte boundary, each under the default x87 precision and under 24 bits, and
// requires every run to hand back exactly what the aligned, default run got. A control
// function that does assume 16-byte alignment must fault at 4, 8 and 12: proof that the runs
// really were misaligned.
//
// Exit status 0 when all of that holds; the last line sums it up for the test leg.
// `stack-alignment-host --print` also lists the reference run's results.
#include <float.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "every_export.h"
#include "export_caller.h"
#include "offset_stack_call.h"
#include "scratch_directory.h"

namespace {

using alignmenthost::ExportCaller;

constexpr uint32_t kStackOffsets[] = {0, 4, 8, 12};

struct Precision {
    const char* name;
    bool twentyFourBits;
};
constexpr Precision kPrecisions[] = {{"x87 default precision", false},
                                     {"x87 24-bit precision", true}};

struct Run {
    std::vector<std::string> results;
    std::vector<std::string> problems;
    int calls = 0;
};

// Each run in a fresh working directory, with fresh library loads, under the host's mode.
Run runAt(uint32_t offset, const Precision& precision) {
    testsupport::ScratchDirectory scratch;
    const uint16_t saved = alignmenthost::currentFloatMode().x87;
    if (precision.twentyFourBits) {
        _controlfp(_PC_24, _MCW_PC);  // what a Direct3D 9 device does to the thread
    }
    ExportCaller caller(offset);
    Run run;
    run.results = alignmenthost::callEveryExport(caller);
    __asm__ volatile("fldcw %0" : : "m"(saved));
    run.problems = caller.problems();
    run.calls = caller.calls();
    return run;
}

// The first line where the two differ, or "" when they are equal.
std::string firstDifference(const std::vector<std::string>& expected,
                            const std::vector<std::string>& actual) {
    for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        const std::string a = i < expected.size() ? expected[i] : "(nothing)";
        const std::string b = i < actual.size() ? actual[i] : "(nothing)";
        if (a != b) {
            return "result " + std::to_string(i + 1) + ": expected \"" + a + "\", got \"" + b +
                   "\"";
        }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    const bool printResults = argc == 2 && std::strcmp(argv[1], "--print") == 0;
    bool ok = true;
    Run reference;
    bool haveReference = false;
    int runs = 0;
    for (const Precision& precision : kPrecisions) {
        for (uint32_t offset : kStackOffsets) {
            const Run run = runAt(offset, precision);
            ++runs;
            std::string verdict;
            if (!haveReference) {
                reference = run;
                haveReference = true;
                verdict = "the reference run";
                for (const std::string& line :
                     printResults ? run.results : std::vector<std::string>()) {
                    std::printf("  %s\n", line.c_str());
                }
            } else {
                const std::string difference = firstDifference(reference.results, run.results);
                verdict =
                    difference.empty() ? "same results as the reference" : "DIFFERS, " + difference;
                ok = ok && difference.empty() && run.calls == reference.calls;
            }
            std::printf("stack +%-2lu %-22s %d export calls, %zu results: %s\n",
                        static_cast<unsigned long>(offset), precision.name, run.calls,
                        run.results.size(), verdict.c_str());
            for (const std::string& problem : run.problems) {
                std::printf("  PROBLEM %s\n", problem.c_str());
            }
            std::fflush(stdout);  // a later crash must not take these lines with it
            ok = ok && run.problems.empty() && run.calls > 0;
        }
    }

    // The control must run on the aligned stack and fault on every misaligned one.
    std::string faults;
    for (uint32_t offset : kStackOffsets) {
        const uint32_t code = alignmenthost::alignedStoreProbeAtStackOffset(offset);
        const bool expected = (offset == 0) == (code == 0);
        char text[96];
        std::snprintf(text, sizeof text, code == 0 ? "ran" : "faulted, exception %08lx",
                      static_cast<unsigned long>(code));
        std::printf("control at stack +%-2lu %s%s\n", static_cast<unsigned long>(offset), text,
                    expected ? "" : "  UNEXPECTED");
        std::fflush(stdout);
        ok = ok && expected;
        if (code != 0) {
            faults += (faults.empty() ? "+" : ", +") + std::to_string(offset);
        }
    }

    std::printf(
        "stack alignment: %d runs (stack +0/+4/+8/+12, x87 default and 24-bit), %d export "
        "calls each, %s; the 16-byte control faulted at %s\n",
        runs, reference.calls, ok ? "all equal to the aligned default run" : "FAILED",
        faults.empty() ? "no offset" : faults.c_str());
    return ok ? 0 : 1;
}
