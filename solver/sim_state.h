// The library's one simulation record, shared by the exports, the models and both drivers.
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
    RhsFunctionDouble rhsDouble;
    RhsFunctionFloat rhsFloat;
};

// Zero (empty model pointers) at load.
extern SimState simState;

// The projectile model on SimState's parameters: what selectRHS(1, ...) installs.
void projectileRhsDouble(double t, const double* y, double* yp);
void projectileRhsFloat(float t, const float* y, float* yp);

// An equation count as an index bound into SimState's vectors: 0 to kCapacity.
inline int32_t clampedEquationCount(int32_t count) {
    if (count < 0) {
        return 0;
    }
    return count > SimState::kCapacity ? SimState::kCapacity : count;
}

}  // namespace skelvane

#endif
