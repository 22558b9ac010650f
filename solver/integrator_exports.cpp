// The single-precision driver on host arrays (the default simulation's model and saved state),
// and the machine-epsilon probes.
#include "export_boundary.h"
#include "machine_epsilon.h"
#include "simulation_operations.h"
#include "simulation_registry.h"
#include "skelvane.h"

using skelvane::atExportBoundary;

extern "C" {

SKELVANE_API int32_t SKELVANE_CALL r4_rkf45(int32_t n, float* y, float* yp, float* t, float tout,
                                            float* relerr, float abserr, int32_t flag) {
    return atExportBoundary(int32_t{SKELVANE_FLAG_INVALID}, [&] {
        return skelvane::integrateSingle(skelvane::defaultSimulation(), n, y, yp, t, tout, relerr,
                                         abserr, flag);
    });
}

SKELVANE_API float SKELVANE_CALL calcEpsilon(void) {
    return atExportBoundary(0.0f, [] { return skelvane::r4_machine_epsilon(); });
}

SKELVANE_API double SKELVANE_CALL calcEpsilonDouble(void) {
    return atExportBoundary(0.0, [] { return skelvane::r8_machine_epsilon(); });
}

}  // extern "C"
