// The simulation exports: the host's view of the default simulation.
#include "export_boundary.h"
#include "simulation_operations.h"
#include "simulation_registry.h"
#include "skelvane.h"

using skelvane::atExportBoundary;
using skelvane::defaultSimulation;

extern "C" {

// Chooses the model of the default simulation; the parameter values are copied into the
// simulation.
SKELVANE_API void SKELVANE_CALL selectRHS(int32_t modelCode, int32_t equationCount,
                                          const float* parameters) {
    atExportBoundary(
        [&] { skelvane::selectModel(defaultSimulation(), modelCode, equationCount, parameters); });
}

SKELVANE_API int32_t SKELVANE_CALL initSimDouble(int32_t equationCount, int32_t power,
                                                 const float* initialValues) {
    // The flag is 1 after any initialisation, so 1 is the answer whatever happens.
    return atExportBoundary(int32_t{SKELVANE_FLAG_START}, [&] {
        return skelvane::initialise(defaultSimulation(), equationCount, power, initialValues);
    });
}

// Copies at most the clamped count of values into y, leaving time, yp and flag as they were; null
// copies nothing.
SKELVANE_API void SKELVANE_CALL setRKF_ICs(int32_t count, const float* values) {
    atExportBoundary([&] { skelvane::setInitialConditions(defaultSimulation(), count, values); });
}

SKELVANE_API int32_t SKELVANE_CALL advanceSimDouble(float dt) {
    // The fallback is the invalid flag, which flagForNextAdvance would treat as changing nothing.
    return atExportBoundary(int32_t{SKELVANE_FLAG_INVALID},
                            [&] { return skelvane::advance(defaultSimulation(), dt); });
}

// Either pointer may be null; at most the clamped equation count of entries is written to state.
SKELVANE_API void SKELVANE_CALL getSimStateDouble(float* time, float* state) {
    atExportBoundary([&] { skelvane::readBack(defaultSimulation(), time, state); });
}

// Flags 1 and -1 also choose whether simFlyFrame flies interval by interval or stepwise.
SKELVANE_API void SKELVANE_CALL setSolverFlag(int32_t flag) {
    atExportBoundary([&] { skelvane::setFlag(defaultSimulation(), flag); });
}

SKELVANE_API void SKELVANE_CALL updateParams(const float* parameters) {
    // Takes effect at the next model evaluation; null leaves the parameters unchanged.
    atExportBoundary([&] { skelvane::updateParameters(defaultSimulation(), parameters); });
}

SKELVANE_API void SKELVANE_CALL dump_u_dudt(void) {
    atExportBoundary([] { skelvane::dumpVectors(defaultSimulation()); });
}

}  // extern "C"
