// Simulations by handle: made and destroyed by the host, each driven by the twins of the
// simulation exports, with the handle first. An unknown handle changes nothing: the twins that
// answer a flag answer 8, simInitSimDouble answers 0, the others do nothing.
#include "export_boundary.h"
#include "simulation_operations.h"
#include "simulation_registry.h"
#include "skelvane.h"
#include "trace_file.h"

using skelvane::atExportBoundary;
using skelvane::findSimulation;
using skelvane::Simulation;

namespace {

// Runs body on the simulation of that handle; answers `unknown` when there is none.
template <typename Result, typename Body>
Result onSimulation(int32_t handle, Result unknown, Body&& body) {
    return atExportBoundary(unknown, [&] {
        Simulation* const sim = findSimulation(handle);
        return sim == nullptr ? unknown : body(*sim);
    });
}

template <typename Body>
void onSimulation(int32_t handle, Body&& body) {
    atExportBoundary([&] {
        if (Simulation* const sim = findSimulation(handle)) {
            body(*sim);
        }
    });
}

}  // namespace

extern "C" {

SKELVANE_API int32_t SKELVANE_CALL createSimulation(void) {
    return atExportBoundary(int32_t{0}, [] { return skelvane::createSimulation(); });
}

SKELVANE_API int32_t SKELVANE_CALL destroySimulation(int32_t sim) {
    return atExportBoundary(int32_t{0},
                            [&] { return int32_t{skelvane::destroySimulation(sim) ? 1 : 0}; });
}

SKELVANE_API int32_t SKELVANE_CALL destroyAllSimulations(void) {
    return atExportBoundary(int32_t{0}, [] { return skelvane::destroyAllSimulations(); });
}

SKELVANE_API int32_t SKELVANE_CALL simSetTrace(int32_t sim, int32_t traced) {
    if (sim == SKELVANE_DEFAULT_SIMULATION) {
        return 0;  // its trace is always "op1.txt"
    }
    return onSimulation(sim, int32_t{0}, [&](Simulation& s) {
        skelvane::setTraceFile(s, sim, traced != 0);
        return int32_t{1};
    });
}

SKELVANE_API void SKELVANE_CALL simSelectRHS(int32_t sim, int32_t modelCode, int32_t equationCount,
                                             const float* parameters) {
    onSimulation(sim, [&](Simulation& s) {
        skelvane::selectModel(s, modelCode, equationCount, parameters);
    });
}

SKELVANE_API int32_t SKELVANE_CALL simInitSimDouble(int32_t sim, int32_t equationCount,
                                                    int32_t power, const float* initialValues) {
    // 0 for an unknown handle, so that 1 still means "bound and done".
    return onSimulation(sim, int32_t{0}, [&](Simulation& s) {
        return skelvane::initialise(s, equationCount, power, initialValues);
    });
}

SKELVANE_API void SKELVANE_CALL simSetRKF_ICs(int32_t sim, int32_t count, const float* values) {
    onSimulation(sim, [&](Simulation& s) { skelvane::setInitialConditions(s, count, values); });
}

SKELVANE_API int32_t SKELVANE_CALL simAdvanceSimDouble(int32_t sim, float dt) {
    return onSimulation(sim, int32_t{SKELVANE_FLAG_INVALID},
                        [&](Simulation& s) { return skelvane::advance(s, dt); });
}

SKELVANE_API void SKELVANE_CALL simGetSimStateDouble(int32_t sim, float* time, float* state) {
    onSimulation(sim, [&](Simulation& s) { skelvane::readBack(s, time, state); });
}

SKELVANE_API void SKELVANE_CALL simSetSolverFlag(int32_t sim, int32_t flag) {
    onSimulation(sim, [&](Simulation& s) { skelvane::setFlag(s, flag); });
}

SKELVANE_API void SKELVANE_CALL simUpdateParams(int32_t sim, const float* parameters) {
    onSimulation(sim, [&](Simulation& s) { skelvane::updateParameters(s, parameters); });
}

SKELVANE_API void SKELVANE_CALL simDump_u_dudt(int32_t sim) {
    onSimulation(sim, [](Simulation& s) { skelvane::dumpVectors(s); });
}

SKELVANE_API int32_t SKELVANE_CALL simR4_rkf45(int32_t sim, int32_t n, float* y, float* yp,
                                               float* t, float tout, float* relerr, float abserr,
                                               int32_t flag) {
    return onSimulation(sim, int32_t{SKELVANE_FLAG_INVALID}, [&](Simulation& s) {
        return skelvane::integrateSingle(s, n, y, yp, t, tout, relerr, abserr, flag);
    });
}

SKELVANE_API int32_t SKELVANE_CALL simFlyFrame(int32_t sim, float dt, float* time, float* state) {
    // Captures by value: the per-frame path, where every indirection counts.
    return atExportBoundary(int32_t{SKELVANE_FLAG_INVALID}, [sim, dt, time, state] {
        Simulation* const s = findSimulation(sim);
        return s == nullptr ? int32_t{SKELVANE_FLAG_INVALID}
                            : skelvane::flyFrame(*s, dt, time, state);
    });
}

}  // extern "C"
