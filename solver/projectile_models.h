// The projectile model: a point mass in a plane under a constant acceleration along +y and a
// drag force proportional to the squared speed, opposite to the velocity.
// State layout, both precisions: 0 x, 1 vx, 2 y, 3 vy. Derivatives: vx, ax, vy, ay.
// Parameters: 0 mass, 1 acceleration g along +y, 2 drag coefficient (Cd in double, the lumped
// c = rho Cd pi r^2 / 2 in float), 3 fluid density, 4 sphere radius; read at every evaluation,
// so a change takes effect at the next one.
#ifndef SKELVANE_PROJECTILE_MODELS_H
#define SKELVANE_PROJECTILE_MODELS_H

#include <cmath>
#include <cstdint>

#include "precision.h"

namespace skelvane {

// Model signature: the parameters it reads (a simulation's own), time, read-only state,
// derivative vector that the model fills.
template <typename Real>
using RhsFunction = void (*)(const float* params, Real t, const Real* y, Real* yp);
using RhsFunctionDouble = RhsFunction<double>;
using RhsFunctionFloat = RhsFunction<float>;

// Entries of the state that the projectile models read and of the derivative that they write.
constexpr int32_t kProjectileEquationCount = 4;

// atan(1.0) * 4.0, computed at load.
extern const double PI;

// Drag from density, coefficient and a sphere's cross-section; all arithmetic in double.
struct ProjectileModelDouble {
    const float* params;

    void operator()(double /*t*/, const double* y, double* yp) const {
        const double m = params[0];
        const double g = params[1];
        const double cd = params[2];
        const double rho = params[3];
        const double r = params[4];
        const double vx = y[1];
        const double vy = y[3];
        const double s = std::sqrt(vx * vx + vy * vy);
        // The grouping below is the model's definition: it matters to the last bit.
        const double kx = (-0.5 * rho) * PI;
        const double fx = (((kx * r * r) * cd) * vx) * s;
        const double ky = (0.5 * rho) * PI;
        const double fy = m * g - (((ky * r * r) * cd) * vy) * s;
        yp[0] = vx;
        yp[1] = fx / m;
        yp[2] = vy;
        yp[3] = fy / m;
    }
};

// Drag from the lumped coefficient; every named intermediate stored in single precision.
struct ProjectileModelFloat {
    const float* params;

    void operator()(float /*t*/, const float* y, float* yp) const {
        const double m = params[0];
        const double g = params[1];
        const double c = params[2];
        const float vx = y[1];
        const float vy = y[3];
        const float vx2 = stored<float>(double(vx) * vx);
        const float vy2 = stored<float>(double(vy) * vy);
        const float s2 = stored<float>(double(vx2) + vy2);
        const float s = stored<float>(std::sqrt(double(s2)));
        const float fx = stored<float>(-c * vx * s);
        const float fy = stored<float>(m * g - c * vy * s);
        yp[0] = vx;
        yp[1] = stored<float>(fx / m);
        yp[2] = vy;
        yp[3] = stored<float>(fy / m);
    }
};

}  // namespace skelvane

#endif
