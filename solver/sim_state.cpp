/*
 * Projectile model as plain functions: each call builds a model on the given parameters and
 * evaluates it.
 */
#include "sim_state.h"

namespace skelvane {

void projectileRhsDouble(const float* params, double t, const double* y, double* yp) {
    ProjectileModelDouble{params}(t, y, yp);
}

void projectileRhsFloat(const float* params, float t, const float* y, float* yp) {
    ProjectileModelFloat{params}(t, y, yp);
}

}  // namespace skelvane
