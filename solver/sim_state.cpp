#include "sim_state.h"

namespace skelvane {

SimState simState{};

void projectileRhsDouble(double t, const double* y, double* yp) {
    ProjectileModelDouble{simState.params}(t, y, yp);
}

void projectileRhsFloat(float t, const float* y, float* yp) {
    ProjectileModelFloat{simState.params}(t, y, yp);
}

}  // namespace skelvane
