/*
 * Builds the benchmark's shots from the host's physics presets, maps them back into the host's
 * parameter forms, and supplies two independent answers that errors are measured against: a
 * closed-form fall under quadratic drag and a classical Runge-Kutta flight in long double.
 * fromHostShot narrows the host's parameters to float and takes the launch velocity from
 * launchState. dragPerSquaredSpeed gives both references the same k, either the lumped float
 * coefficient or the full expression. errorInTolerances reduces a state and its reference to a
 * single number.
 */
#include "shots.h"

#include <algorithm>

#include "shot.h"

namespace bench {
namespace {

// A shot of the host programs' (host/shot.h) as the host passes it: float parameters and
// launch velocity, flown for `seconds` at `framesPerSecond`.
Shot fromHostShot(const std::string& name, const hostsupport::Shot& physics, double seconds,
                  double framesPerSecond) {
    Shot s{};
    s.name = name;
    s.mass = static_cast<float>(physics.mass);
    s.gravity = static_cast<float>(physics.gravity);
    s.dragCoefficient = static_cast<float>(physics.dragCoefficient);
    s.density = static_cast<float>(physics.density);
    s.radius = static_cast<float>(physics.radius);
    // The launch state follows State4's order (x, vx, y, vy), so slots 1 and 3 are the velocity
    // components. Launch position is not kept, and referenceFlight always starts at the origin.
    const std::array<float, 4> launch = hostsupport::launchState(physics);
    s.vx0 = launch[1];
    s.vy0 = launch[3];
    // Rounds to the nearest frame count: 10 s at 60 fps gives 600. A product that lands just below
    // a whole number is not truncated to one frame fewer.
    s.frames = static_cast<int>(std::lround(seconds * framesPerSecond));
    s.framesPerSecond = framesPerSecond;
    return s;
}

}  // namespace

namespace {

// k of the drag force k s^2, in long double from the host's float parameters.
long double dragPerSquaredSpeed(const Shot& shot, bool lumpedDrag) {
    if (lumpedDrag) {
        // Uses the float-rounded coefficient that the single-precision model receives, widened, so
        // the reference uses exactly that model's constant.
        return static_cast<long double>(lumpedDragOf(shot));
    }
    const long double pi = 3.141592653589793238462643383279502884L;
    // Each float parameter widens exactly, so this is rho Cd pi r^2 / 2 for the host's values,
    // evaluated in long double.
    return 0.5L * shot.density * pi * shot.radius * shot.radius * shot.dragCoefficient;
}

}  // namespace

Shot defaultShot(double seconds, double framesPerSecond) {
    return fromHostShot("default shot", hostsupport::Shot{}, seconds, framesPerSecond);
}

Shot verticalFall(double seconds, double framesPerSecond) {
    return fromHostShot("fall from rest", hostsupport::fallFromRest(), seconds, framesPerSecond);
}

Shot dragDominated(double seconds, double framesPerSecond) {
    return fromHostShot("drag-dominated", hostsupport::dragDominatedShot(), seconds,
                        framesPerSecond);
}

hostsupport::Shot physicsOf(const Shot& shot) {
    // Only the five physical parameters are copied. The result's other fields keep whatever
    // hostsupport::Shot's construction gives them.
    hostsupport::Shot physics;
    physics.mass = shot.mass;
    physics.gravity = shot.gravity;
    physics.dragCoefficient = shot.dragCoefficient;
    physics.density = shot.density;
    physics.radius = shot.radius;
    return physics;
}

std::array<float, 50> hostParams(const Shot& shot, bool lumpedDrag) {
    // Value-initialised, so the 45 slots after the first five are zero. Slot 2 carries either Cd
    // or the lumped coefficient, and density and radius are passed in both cases.
    std::array<float, 50> p{};
    p[0] = shot.mass;
    p[1] = shot.gravity;
    p[2] = lumpedDrag ? lumpedDragOf(shot) : shot.dragCoefficient;
    p[3] = shot.density;
    p[4] = shot.radius;
    return p;
}

float lumpedDragOf(const Shot& shot) {
    return static_cast<float>(hostsupport::lumpedDragCoefficient(physicsOf(shot)));
}

State4 fallClosedForm(const Shot& shot, bool lumpedDrag, double t) {
    // Valid only for a fall from rest, so both x components are returned as zero. The magnitude of
    // gravity is used here, and the negative signs below make the fall go downward.
    const long double g = std::fabs(static_cast<long double>(shot.gravity));
    const long double k = dragPerSquaredSpeed(shot, lumpedDrag);
    // vt is the terminal speed, where m|g| = k vt^2. As u grows, tanh(u) tends to 1 and the
    // velocity approaches -vt.
    const long double vt = std::sqrt(shot.mass * g / k);
    const long double u = g * t / vt;
    return State4{0.0, 0.0, static_cast<double>(-(vt * vt / g) * std::log(std::cosh(u))),
                  static_cast<double>(-vt * std::tanh(u))};
}

State4 referenceFlight(const Shot& shot, bool lumpedDrag, double t, int steps) {
    using Vec = std::array<long double, 4>;
    const long double k = dragPerSquaredSpeed(shot, lumpedDrag);
    const long double m = shot.mass;
    const long double g = shot.gravity;
    // Right-hand side of the model: drag opposes the velocity with magnitude k s^2 / m. Here g
    // keeps its sign, unlike in the closed form.
    auto f = [&](const Vec& y) {
        const long double s = std::sqrt(y[1] * y[1] + y[3] * y[3]);
        return Vec{y[1], -(k / m) * y[1] * s, y[3], g - (k / m) * y[3] * s};
    };
    Vec y{0.0L, shot.vx0, 0.0L, shot.vy0};
    // steps must be positive. Doubling it cuts the error by about 16.
    const long double h = static_cast<long double>(t) / steps;
    for (int i = 0; i < steps; ++i) {
        const Vec k1 = f(y);
        // a is scratch space reused for each trial state of the four stages.
        Vec a;
        for (int j = 0; j < 4; ++j)
            a[j] = y[j] + 0.5L * h * k1[j];
        const Vec k2 = f(a);
        for (int j = 0; j < 4; ++j)
            a[j] = y[j] + 0.5L * h * k2[j];
        const Vec k3 = f(a);
        for (int j = 0; j < 4; ++j)
            a[j] = y[j] + h * k3[j];
        const Vec k4 = f(a);
        for (int j = 0; j < 4; ++j)
            y[j] += h / 6.0L * (k1[j] + 2.0L * k2[j] + 2.0L * k3[j] + k4[j]);
    }
    return State4{static_cast<double>(y[0]), static_cast<double>(y[1]), static_cast<double>(y[2]),
                  static_cast<double>(y[3])};
}

// Mixed absolute/relative measure. For example, exact 30, computed 30.00031 and tolerance 1e-6
// give 0.00031 / (1e-6 × 31) = 10; a result of 1 means exactly on the tolerance.
double errorInTolerances(const State4& y, const State4& exact, double tolerance) {
    double worst = 0.0;
    for (int i = 0; i < 4; ++i) {
        worst =
            std::max(worst, std::fabs(y[i] - exact[i]) / (tolerance * (std::fabs(exact[i]) + 1.0)));
    }
    return worst;
}

}  // namespace bench
