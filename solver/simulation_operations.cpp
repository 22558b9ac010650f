/*
 * Carries out the simulation exports that are not on the per-frame path, on whatever simulation
 * they are handed. selectModel installs the model functions and parameters that initialise then
 * uses for its one evaluation of yp; before any selection that evaluation is skipped.
 */
#include "simulation_operations.h"

#include <cmath>

#include "model_evaluation.h"
#include "trace_file.h"

namespace skelvane {
namespace {

constexpr int32_t kProjectileModelCode = 1;

// Copies exactly kParamCount floats, so a non-null pointer must hold that many; null keeps the
// current parameters.
void copyParams(SimState& s, const float* parameters) {
    if (parameters == nullptr) {
        return;
    }
    for (int32_t i = 0; i < SimState::kParamCount; ++i) {
        s.params[i] = parameters[i];
    }
}

}  // namespace

void selectModel(Simulation& sim, int32_t modelCode, int32_t equationCount,
                 const float* parameters) {
    SimState& s = sim.state;
    s.neqn = equationCount;
    // Any other code leaves the earlier model functions in place.
    if (modelCode == kProjectileModelCode) {
        s.rhsFloat = projectileRhsFloat;
        s.rhsDouble = projectileRhsDouble;
    }
    copyParams(s, parameters);
    // Clamped, so a negative count zeroes nothing and a count above capacity stops at kCapacity.
    for (int32_t i = 0; i < clampedEquationCount(equationCount); ++i) {
        s.y[i] = 0.0;
        s.yp[i] = 0.0;
    }
    writeParameterBlock(sim);
}

int32_t initialise(Simulation& sim, int32_t equationCount, int32_t power,
                   const float* initialValues) {
    SimState& s = sim.state;
    if (initialValues != nullptr) {
        // A fixed count of entries, whatever equationCount says.
        for (int32_t i = 0; i < SKELVANE_INITIAL_VALUE_COUNT; ++i) {
            s.y[i] = initialValues[i];
        }
    }
    s.neqn = equationCount;
    // Power -6, for example, gives 1e-6 for both tolerances.
    s.abserr = std::pow(10.0, double(power));
    s.relerr = s.abserr;
    writeInitialisationBlock(sim);
    s.t = 0.0;
    s.flag = SKELVANE_FLAG_START;
    sim.flownStepwise = false;
    // With no model selected, yp keeps whatever it held.
    if (s.rhsDouble != nullptr) {
        evaluateSystem(selectedSystem<double>(s), s.t, s.y, s.yp, clampedEquationCount(s.neqn));
    }
    return s.flag;
}

void setInitialConditions(Simulation& sim, int32_t count, const float* values) {
    if (values == nullptr) {
        return;
    }
    for (int32_t i = 0; i < clampedEquationCount(count); ++i) {
        sim.state.y[i] = values[i];
    }
}

void setFlag(Simulation& sim, int32_t flag) {
    sim.state.flag = flag;
    // A start chooses the mode simFlyFrame keeps the flight in.
    if (flag == SKELVANE_FLAG_START || flag == SKELVANE_FLAG_START_STEPWISE) {
        sim.flownStepwise = flag == SKELVANE_FLAG_START_STEPWISE;
    }
}

void updateParameters(Simulation& sim, const float* parameters) {
    copyParams(sim.state, parameters);
}

void dumpVectors(const Simulation& sim) {
    writeDumpBlock(sim);
}

}  // namespace skelvane
