// The flights every method is measured on, the projectile model written out for the peers, and
// the independent answers (closed form, long-double reference) that errors are taken
// against.
#ifndef BENCH_SHOTS_H
#define BENCH_SHOTS_H

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "projectile_models.h"
#include "shot.h"

namespace bench {

using State4 = std::array<double, 4>;  // x, vx, y, vy

// One host frame, as the game passes it: 1/60 s rounded to float.
constexpr float kFrameSeconds = static_cast<float>(1.0 / 60.0);

struct Shot {
    std::string name;
    // The host's single-precision parameters: mass, acceleration along +y, Cd, density, radius.
    float mass, gravity, dragCoefficient, density, radius;
    float vx0, vy0;          // initial velocity as the host passes it (float)
    int frames;              // number of frames flown
    double framesPerSecond;  // 60 for the host's frames
    // One frame as the host passes it: 1 / framesPerSecond rounded to float.
    float frameSeconds() const { return static_cast<float>(1.0 / framesPerSecond); }
};

// The demo's default shot: 2 kg sphere of radius 0.1 m, 30 m/s at 45 degrees.
Shot defaultShot(double seconds, double framesPerSecond = 60.0);
// The same sphere let go from rest: the closed form below applies.
Shot verticalFall(double seconds, double framesPerSecond = 60.0);
// A light, fast sphere whose drag dominates (host/shot.h): at long frames nearly every step
// size comes from the error estimate.
Shot dragDominated(double seconds, double framesPerSecond);

// The shot's float parameters, widened, as the host programs' shot (for its lumped drag).
hostsupport::Shot physicsOf(const Shot& shot);

// The params array handed to selectRHS / updateParams (50 floats).
std::array<float, 50> hostParams(const Shot& shot, bool lumpedDrag);

// The library's own double-precision model on the shot's parameters, for the peers: every
// method evaluates the same model code, so what the suite compares is the drivers.
struct DragModel {
    std::array<float, 50> params;
    explicit DragModel(const Shot& shot) : params(hostParams(shot, false)) {}
    void operator()(const double* y, double* yp) const {
        skelvane::ProjectileModelDouble{params.data()}(0.0, y, yp);
    }
};

// The single-precision model's lumped drag coefficient c = rho Cd pi r^2 / 2 for the shot's
// float parameters, rounded to float as the host passes it.
float lumpedDragOf(const Shot& shot);

// Fall from rest under quadratic drag, closed form (long double):
//   v(t) = -vt tanh(|g| t / vt),  y(t) = -(vt^2 / |g|) ln cosh(|g| t / vt),  vt = sqrt(m |g| / k).
// k is the drag force per squared speed: rho Cd pi r^2 / 2 (double model) or c (lumped model).
State4 fallClosedForm(const Shot& shot, bool lumpedDrag, double t);

// A reference for any shot, independent of every method measured: classical fourth-order
// Runge-Kutta in long double with `steps` equal steps to t (error ~ steps^-4).
State4 referenceFlight(const Shot& shot, bool lumpedDrag, double t, int steps);

// The global error in units of the tolerance: max over the components of
// |y - exact| / (tolerance (|exact| + 1)), the mixed measure every method is asked to keep.
double errorInTolerances(const State4& y, const State4& exact, double tolerance);

}  // namespace bench

#endif
