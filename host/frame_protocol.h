// The frame routine as host programs use it: the library's own (solver/frame_routine), bound
// to the loaded library's exports.
#ifndef HOST_FRAME_PROTOCOL_H
#define HOST_FRAME_PROTOCOL_H

#include <cstdint>
#include <string>

#include "frame_routine.h"
#include "skelvane.h"
#include "skelvane_exports.h"

namespace hostsupport {

using skelvane::advanceFrameWith;
using skelvane::advanceSingleFrameWith;
using skelvane::FrameOutcome;
using skelvane::kMaxAdvancesPerFrame;
using skelvane::StepMode;

// The loaded library's default simulation: advanceSimDouble per call, getSimStateDouble for the
// time, setSolverFlag to keep a stepwise flight stepwise. (Simulation in simulation.h flies any
// simulation, by handle too.)
FrameOutcome advanceSimulationFrame(const SkelvaneExports& api, float frameStart, float dt,
                                    StepMode mode = StepMode::interval);

// What a host owns for one r4_rkf45 integration of the projectile model.
struct SingleFlight {
    float y[4] = {0, 0, 0, 0};
    float yp[4] = {0, 0, 0, 0};
    float t = 0.0f;
    float relerr = 0.0f;
    float abserr = 0.0f;
    int32_t request = SKELVANE_FLAG_START;
};

// r4_rkf45 on the flight's arrays towards target, with the default simulation's saved state.
FrameOutcome advanceSingleFrame(const SkelvaneExports& api, SingleFlight& flight, float target);

// A flag in words with its code, for what a host prints: "evaluation budget used (4)".
std::string flagInWords(int32_t flag);

}  // namespace hostsupport

#endif
