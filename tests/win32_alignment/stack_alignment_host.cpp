// The game's script engine calls the 32-bit DLLs through a generic call stub that guarantees
// only the 32-bit ABI's 4-byte stack alignment, and a Direct3D game may leave the x87 unit at
// 24-bit precision. This host calls every export of both DLLs with the stack 0, 4, 8 and 12
// bytes past a 16-byte boundary, each under the default x87 precision and under 24 bits, and
// requires every run to hand back exactly what the aligned, default run got. A control
// function that does assume 16-byte alignment must fault at 4, 8 and 12: proof that the runs
// really were misaligned.
//
// `stack-alignment-host --x87-exceptions` runs every export instead under a host that unmasks
// each x87 exception in turn (and the same one in MXCSR) just before each call and masks it
// again right after, once with no flags of its own pending and once with all the others: no
// call may trap, and each must hand back the control words and the status flags (x87 status
// bits 0-7, MXCSR bits 0-5) exactly as the host had them, with the results of the reference run.
// The control for each exception: a flag left pending on purpose must trap at the host's next
// x87 instruction. Where it does not (a QEMU guest raises a pending x87 exception only at an
// explicit wait), no run could have shown a trap: the checks still run, and the verdict is
// SKIPPED (exit 77), never a pass.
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
Run runAt(uint32_t offset, const Precision& precision,
          alignmenthost::HostExceptions exceptions = {}) {
    testsupport::ScratchDirectory scratch;
    uint16_t saved = 0;
    __asm__ volatile("fnstcw %0" : "=m"(saved));
    if (precision.twentyFourBits) {
        _controlfp(_PC_24, _MCW_PC);  // what a Direct3D 9 device does to the thread
    }
    ExportCaller caller(offset, exceptions);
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

// The runs of every result against the reference. Each run's line, then its problems.
bool reportRun(const std::string& label, const Run& run, const Run& reference) {
    const std::string difference = firstDifference(reference.results, run.results);
    std::printf(
        "%s %d export calls, %zu results: %s\n", label.c_str(), run.calls, run.results.size(),
        difference.empty() ? "same results as the reference" : ("DIFFERS, " + difference).c_str());
    for (const std::string& problem : run.problems) {
        std::printf("  PROBLEM %s\n", problem.c_str());
    }
    std::fflush(stdout);  // a later crash must not take these lines with it
    return difference.empty() && run.calls == reference.calls && run.problems.empty() &&
           run.calls > 0;
}

int alignmentRuns(bool printResults) {
    bool ok = true;
    Run reference;
    bool haveReference = false;
    int runs = 0;
    for (const Precision& precision : kPrecisions) {
        for (uint32_t offset : kStackOffsets) {
            const Run run = runAt(offset, precision);
            ++runs;
            char label[64];
            std::snprintf(label, sizeof label, "stack +%-2lu %-22s",
                          static_cast<unsigned long>(offset), precision.name);
            if (!haveReference) {
                reference = run;
                haveReference = true;
                for (const std::string& line :
                     printResults ? run.results : std::vector<std::string>()) {
                    std::printf("  %s\n", line.c_str());
                }
                std::printf("%s %d export calls, %zu results: the reference run\n", label,
                            run.calls, run.results.size());
                for (const std::string& problem : run.problems) {
                    std::printf("  PROBLEM %s\n", problem.c_str());
                }
                ok = ok && run.problems.empty() && run.calls > 0;
            } else {
                ok = reportRun(label, run, reference) && ok;
            }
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

// As the game calls: the stack 4 bytes past a boundary, the x87 unit at its default precision.
int x87ExceptionRuns() {
    constexpr uint32_t kGameOffset = 4;
    const Run reference = runAt(kGameOffset, kPrecisions[0]);
    bool ok = reportRun("reference, every exception masked:", reference, reference);
    int runs = 0;
    std::string untrapped;
    for (const alignmenthost::X87Exception& exception : alignmenthost::kX87Exceptions) {
        const uint32_t trap = alignmenthost::trapOfPendingFlag(exception.flag);
        std::printf("control: a pending %s flag, unmasked, %s\n", exception.name,
                    trap == 0 ? "did NOT trap" : "trapped");
        if (trap == 0) {
            untrapped += (untrapped.empty() ? "" : ", ") + std::string(exception.name);
        }
        const uint16_t everyOtherFlag = static_cast<uint16_t>(0x3F & ~exception.flag);
        for (const uint16_t hostFlags : {uint16_t(0), everyOtherFlag}) {
            const Run run = runAt(kGameOffset, kPrecisions[0], {exception.flag, hostFlags});
            ++runs;
            char label[96];
            std::snprintf(label, sizeof label, "%s unmasked, host flags %02x:", exception.name,
                          unsigned(hostFlags));
            ok = reportRun(label, run, reference) && ok;
        }
    }
    const char* verdict = !ok                 ? "FAILED"
                          : untrapped.empty() ? "no trap, every state handed back"
                                              : "SKIPPED";
    std::printf(
        "x87 exceptions: %d runs (each of the six unmasked in turn, host flags none and all the "
        "others), %d export calls each: %s",
        runs, reference.calls, verdict);
    if (ok && !untrapped.empty()) {
        std::printf("; the control did not trap for %s, so no run could have shown a trap",
                    untrapped.c_str());
    }
    std::printf("\n");
    return !ok ? 1 : untrapped.empty() ? 0 : 77;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc == 2 ? argv[1] : "";
    if (mode == "--x87-exceptions") {
        return x87ExceptionRuns();
    }
    return alignmentRuns(mode == "--print");
}
