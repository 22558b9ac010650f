// The simulation exports: the host's view of SimState.
#include <cmath>

#include "export_boundary.h"
#include "model_evaluation.h"
#include "module_drivers.h"
#include "sim_state.h"
#include "simulation_flag.h"
#include "skelvane.h"
#include "trace_file.h"

using skelvane::atExportBoundary;
using skelvane::clampedEquationCount;
using skelvane::SimState;
using skelvane::simState;

namespace {

constexpr int32_t kProjectileModelCode = 1;

void copyParams(const float* parameters) {
    if (parameters == nullptr) {
        return;
    }
    for (int32_t i = 0; i < SimState::kParamCount; ++i) {
        simState.params[i] = parameters[i];
    }
}

}  // namespace

extern "C" {

SKELVANE_API void SKELVANE_CALL selectRHS(int32_t modelCode, int32_t equationCount,
                                          const float* parameters) {
    atExportBoundary([&] {
        simState.neqn = equationCount;
        if (modelCode == kProjectileModelCode) {
            simState.rhsFloat = skelvane::projectileRhsFloat;
            simState.rhsDouble = skelvane::projectileRhsDouble;
        }
        copyParams(parameters);
        for (int32_t i = 0; i < clampedEquationCount(equationCount); ++i) {
            simState.y[i] = 0.0;
            simState.yp[i] = 0.0;
        }
        skelvane::writeParameterBlock();
    });
}

SKELVANE_API int32_t SKELVANE_CALL initSimDouble(int32_t equationCount, int32_t power,
                                                 const float* initialValues) {
    // The flag is 1 after any initialisation, so 1 is the answer whatever happens.
    return atExportBoundary(int32_t{SKELVANE_FLAG_START}, [&] {
        if (initialValues != nullptr) {
            for (int32_t i = 0; i < SKELVANE_INITIAL_VALUE_COUNT; ++i) {
                simState.y[i] = initialValues[i];
            }
        }
        simState.neqn = equationCount;
        simState.abserr = std::pow(10.0, double(power));
        simState.relerr = simState.abserr;
        skelvane::writeInitialisationBlock();
        simState.t = 0.0;
        simState.flag = SKELVANE_FLAG_START;
        if (simState.rhsDouble != nullptr) {
            const skelvane::Rkf45System<skelvane::RhsFunctionDouble> model{
                simState.rhsDouble, skelvane::kProjectileEquationCount};
            skelvane::evaluateSystem(model, simState.t, simState.y, simState.yp,
                                     clampedEquationCount(simState.neqn));
        }
        return simState.flag;
    });
}

SKELVANE_API void SKELVANE_CALL setRKF_ICs(int32_t count, const float* values) {
    atExportBoundary([&] {
        if (values == nullptr) {
            return;
        }
        for (int32_t i = 0; i < clampedEquationCount(count); ++i) {
            simState.y[i] = values[i];
        }
    });
}

SKELVANE_API int32_t SKELVANE_CALL advanceSimDouble(float dt) {
    return atExportBoundary(int32_t{SKELVANE_FLAG_INVALID}, [&] {
        const double tout = simState.t + double(dt);
        const int32_t result =
            skelvane::r8_rkf45(clampedEquationCount(simState.neqn), simState.y, simState.yp,
                               &simState.t, tout, &simState.relerr, simState.abserr, simState.flag);
        simState.flag = skelvane::flagForNextAdvance(simState.flag, result);
        return result;
    });
}

SKELVANE_API void SKELVANE_CALL getSimStateDouble(float* time, float* state) {
    atExportBoundary([&] {
        if (time != nullptr) {
            *time = static_cast<float>(simState.t);
        }
        if (state == nullptr) {
            return;
        }
        const int32_t count = clampedEquationCount(simState.neqn);
        if (count == skelvane::kProjectileEquationCount) {
            // Every frame reads the projectile's four entries back: no loop to set up.
            for (int32_t i = 0; i < skelvane::kProjectileEquationCount; ++i) {
                state[i] = static_cast<float>(simState.y[i]);
            }
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            state[i] = static_cast<float>(simState.y[i]);
        }
    });
}

SKELVANE_API void SKELVANE_CALL setSolverFlag(int32_t flag) {
    atExportBoundary([&] { simState.flag = flag; });
}

SKELVANE_API void SKELVANE_CALL updateParams(const float* parameters) {
    atExportBoundary([&] { copyParams(parameters); });
}

SKELVANE_API void SKELVANE_CALL dump_u_dudt(void) {
    atExportBoundary([] { skelvane::writeDumpBlock(); });
}

}  // extern "C"
