// What each simulation export does, on whichever simulation it is handed: the original exports
// hand it the default simulation, their twins the simulation of a handle. Written once, so a
// flight gives the same bits in any simulation. The per-frame operations are inline, so that
// an export runs the driver's body directly.
#ifndef SKELVANE_SIMULATION_OPERATIONS_H
#define SKELVANE_SIMULATION_OPERATIONS_H

#include <cstdint>

#include "frame_routine.h"
#include "sim_state.h"
#include "simulation_drivers.h"
#include "simulation_flag.h"
#include "simulation_record.h"

namespace skelvane {

// selectRHS: chooses the model (code 1: projectile), copies the parameters, zeroes y and yp up
// to the equation count and starts a fresh trace.
void selectModel(Simulation& sim, int32_t modelCode, int32_t equationCount,
                 const float* parameters);
// initSimDouble: loads the state, tolerances 10^power, time 0, flag 1, one evaluation; 1.
int32_t initialise(Simulation& sim, int32_t equationCount, int32_t power,
                   const float* initialValues);
// setRKF_ICs, setSolverFlag, updateParams, dump_u_dudt.
void setInitialConditions(Simulation& sim, int32_t count, const float* values);
void setFlag(Simulation& sim, int32_t flag);
void updateParameters(Simulation& sim, const float* parameters);
void dumpVectors(const Simulation& sim);

// advanceSimDouble: one interval of the double-precision driver from the time reached.
inline int32_t advance(Simulation& sim, float dt) {
    SimState& s = sim.state;
    const double tout = s.t + double(dt);
    const int32_t result = r8_rkf45(sim, clampedEquationCount(s.neqn), s.y, s.yp, &s.t, tout,
                                    &s.relerr, s.abserr, s.flag);
    s.flag = flagForNextAdvance(s.flag, result);
    return result;
}

// getSimStateDouble: time and the first equationCount entries, rounded to float.
inline void readBack(const Simulation& sim, float* time, float* state) {
    const SimState& s = sim.state;
    if (time != nullptr) {
        *time = static_cast<float>(s.t);
    }
    if (state == nullptr) {
        return;
    }
    const int32_t count = clampedEquationCount(s.neqn);
    if (count == kProjectileEquationCount) {
        // Every frame reads the projectile's four entries back: no loop to set up.
        for (int32_t i = 0; i < kProjectileEquationCount; ++i) {
            state[i] = static_cast<float>(s.y[i]);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        state[i] = static_cast<float>(s.y[i]);
    }
}

// simFlyFrame: one game frame of dt through the frame routine, as a host flies it with
// advanceSimDouble and getSimStateDouble, then the time and state read back; the frame's last
// answer. A flight the host started with -1 stays stepwise, as the routine keeps it.
inline int32_t flyFrame(Simulation& sim, float dt, float* time, float* state) {
    Simulation* const s = &sim;  // captured by value: the frame's lambdas hold no reference
    const FrameOutcome out = advanceFrameWith(
        static_cast<float>(s->state.t), dt,
        s->flownStepwise ? StepMode::stepwise : StepMode::interval,
        [s](float interval) { return advance(*s, interval); },
        [s] { return static_cast<float>(s->state.t); },
        [s](int32_t flag) { s->state.flag = flag; });
    readBack(*s, time, state);
    return out.flag;
}

// r4_rkf45: the single-precision driver on the host's arrays, with the simulation's model,
// parameters and single-precision saved state.
inline int32_t integrateSingle(Simulation& sim, int32_t n, float* y, float* yp, float* t,
                               float tout, float* relerr, float abserr, int32_t flag) {
    return driveSelectedModel(sim.state, sim.r4Saved, n, y, yp, t, tout, relerr, abserr, flag);
}

}  // namespace skelvane

#endif
