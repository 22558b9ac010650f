// A simulation's record: what the exports set and read back, and what the double-precision
// driver integrates.
#ifndef SKELVANE_SIM_STATE_H
#define SKELVANE_SIM_STATE_H

#include <cstdint>

#include "projectile_models.h"
#include "skelvane.h"

namespace skelvane {

struct SimState {
    static constexpr int32_t kCapacity = SKELVANE_STATE_CAPACITY;     // entries of y and yp
    static constexpr int32_t kParamCount = SKELVANE_PARAMETER_COUNT;  // entries of params

    int32_t neqn;
    double y[kCapacity];
    double yp[kCapacity];
    double t;
    double relerr;
    double abserr;
    int32_t flag;
    float params[kParamCount];
    RhsFunctionDouble rhsDouble;  // empty until selectRHS chooses a model
    RhsFunctionFloat rhsFloat;
};

// The projectile model on the parameters it is handed: what selectRHS(1, ...) installs.
void projectileRhsDouble(const float* params, double t, const double* y, double* yp);
void projectileRhsFloat(const float* params, float t, const float* y, float* yp);

// An equation count as an index bound into SimState's vectors: 0 to kCapacity.
inline int32_t clampedEquationCount(int32_t count) {
    if (count < 0) {
        return 0;
    }
    return count > SimState::kCapacity ? SimState::kCapacity : count;
}

}  // namespace skelvane

#endif
