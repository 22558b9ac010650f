// The frame routine as host programs use it: the library's own (solver/frame_routine). Frames
// of a simulation of the loaded library are flown through Simulation (simulation.h), the default
// one and those made by handle alike.
#ifndef HOST_FRAME_PROTOCOL_H
#define HOST_FRAME_PROTOCOL_H

#include <cstdint>
#include <string>

#include "frame_routine.h"
#include "skelvane.h"

namespace hostsupport {

using skelvane::advanceFrameWith;
using skelvane::advanceSingleFrameWith;
using skelvane::FrameOutcome;
using skelvane::kMaxAdvancesPerFrame;
using skelvane::StepMode;

// What a host owns for one r4_rkf45 integration of the projectile model: arrays for up to
// SKELVANE_STATE_CAPACITY equations, of which the first `equations` are integrated (the model
// writes four; the others keep their values).
struct SingleFlight {
    int32_t equations = 4;
    float y[SKELVANE_STATE_CAPACITY] = {};
    float yp[SKELVANE_STATE_CAPACITY] = {};
    float t = 0.0f;
    float relerr = 0.0f;
    float abserr = 0.0f;
    int32_t request = SKELVANE_FLAG_START;
};

// A flag in words with its code, for what a host prints: "evaluation budget used (4)".
std::string flagInWords(int32_t flag);

}  // namespace hostsupport

#endif
