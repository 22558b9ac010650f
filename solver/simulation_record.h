// One simulation as the library keeps it: the record the exports work on, each driver's saved
// state, where its trace goes and what its frame routine remembers between frames. The default
// simulation (the one the original exports act on) and every simulation made by handle are
// this same record, so a flight gives the same bits in either.
#ifndef SKELVANE_SIMULATION_RECORD_H
#define SKELVANE_SIMULATION_RECORD_H

#include <cstdint>

#include "rkf45_saved_state.h"
#include "sim_state.h"

namespace skelvane {

struct Simulation {
    // Long enough for "op1-" and any handle: the trace file's name, empty for no trace.
    static constexpr int kTraceNameCapacity = 24;

    SimState state{};
    Rkf45SavedStateDouble r8Saved;  // advanceSimDouble's driver
    Rkf45SavedStateFloat r4Saved;   // r4_rkf45's driver on the host's arrays
    char traceFile[kTraceNameCapacity] = {};
    bool flownStepwise = false;  // started with -1: simFlyFrame keeps the flight stepwise
};

}  // namespace skelvane

#endif
