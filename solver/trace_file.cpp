#include "trace_file.h"

#include <cmath>
#include <cstdio>

#include "file_size_signal.h"
#include "regular_file.h"
#include "sim_state.h"

namespace skelvane {
namespace {

constexpr int kTracedParams = 19;
constexpr int kTracedStateEntries = 20;

// Opens the simulation's trace file, runs the writer on it and closes it; nothing happens if the
// simulation has none, or it won't open or is no regular file (a FIFO would block the game, a
// device swallow the block). A write past the process's file-size limit fails as on a full disk
// instead of ending the game.
template <typename Writer>
void withTraceFile(const Simulation& sim, const char* mode, Writer write) {
    if (sim.traceFile[0] == '\0') {
        return;
    }
    const regularfile::FileSizeSignalGuard guard;
    std::FILE* file = regularfile::openForWriting(sim.traceFile, mode);
    if (file == nullptr) {
        return;
    }
    write(file);
    std::fclose(file);
}

// A NaN's sign carries nothing, and the C runtimes print it differently (glibc "-nan", MinGW
// "nan"): every NaN goes to the file as "nan", on every build.
double traced(double value) {
    return std::isnan(value) ? std::fabs(value) : value;
}

}  // namespace

void writeParameterBlock(const Simulation& sim) {
    const SimState& simState = sim.state;
    withTraceFile(sim, "w", [&](std::FILE* file) {
        for (int j = 0; j < kTracedParams; ++j) {
            std::fprintf(file, "param[%d] = %10e\n", j, traced(simState.params[j]));
        }
    });
}

void writeInitialisationBlock(const Simulation& sim) {
    const SimState& simState = sim.state;
    withTraceFile(sim, "a", [&](std::FILE* file) {
        std::fprintf(file, "\n\n");
        std::fprintf(file, "initSimDouble()\n\n");
        std::fprintf(file, "CCCCCC abserr = %20le\n\n", traced(simState.abserr));
        std::fprintf(file, "CCCCCC mass = %20le\n stiffness = %20le\n damping = %20le\n\n",
                     traced(simState.params[0]), traced(simState.params[1]),
                     traced(simState.params[2]));
        for (int i = 0; i < kTracedStateEntries; ++i) {
            std::fprintf(file, "CCCCCC y[%d] = %20le\n", i, traced(simState.y[i]));
        }
    });
}

void writeDumpBlock(const Simulation& sim) {
    const SimState& simState = sim.state;
    withTraceFile(sim, "a", [&](std::FILE* file) {
        const int groups = clampedEquationCount(simState.neqn) / 4;
        for (int g = 0; g < groups; ++g) {
            for (int i = 4 * g; i < 4 * g + 4; ++i) {
                std::fprintf(file, i < 4 * g + 3 ? "u[%d] = %10e\n" : "u[%d] = %10e\n\n", i,
                             traced(simState.y[i]));
            }
            for (int i = 4 * g; i < 4 * g + 4; ++i) {
                std::fprintf(file, i < 4 * g + 3 ? "dudt[%d] = %10e\n" : "dudt[%d] = %10e\n\n", i,
                             traced(simState.yp[i]));
            }
        }
    });
}

void setTraceFile(Simulation& sim, int32_t handle, bool on) {
    sim.traceFile[0] = '\0';
    if (on) {
        std::snprintf(sim.traceFile, sizeof sim.traceFile, "op1-%ld.txt", long(handle));
    }
}

}  // namespace skelvane
