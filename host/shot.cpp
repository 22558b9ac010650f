/*
 * Builds the preset shots and turns a Shot into the float arrays the library takes: model
 * parameters for either precision and the launch values.
 */
#include "shot.h"

#include <cmath>

namespace hostsupport {

Shot fallFromRest() {
    Shot shot;
    shot.speed = 0.0;
    return shot;
}

Shot dragDominatedShot() {
    Shot shot;
    shot.mass = 0.05;
    shot.speed = 100.0;
    shot.angleDegrees = 60.0;
    return shot;
}

double lumpedDragCoefficient(const Shot& shot) {
    // For the default shot: 0.5 × 1.225 × 0.47 × pi × 0.1² ≈ 0.009044 kg/m.
    return 0.5 * shot.density * shot.dragCoefficient * kPi * shot.radius * shot.radius;
}

ModelParameters doubleModelParameters(const Shot& shot) {
    // Value-initialised, so every entry after the five set below stays zero.
    ModelParameters p{};
    p[0] = static_cast<float>(shot.mass);
    p[1] = static_cast<float>(shot.gravity);
    p[2] = static_cast<float>(shot.dragCoefficient);
    p[3] = static_cast<float>(shot.density);
    p[4] = static_cast<float>(shot.radius);
    return p;
}

ModelParameters singleModelParameters(const Shot& shot) {
    ModelParameters p = doubleModelParameters(shot);
    // Only entry 2 changes; mass, gravity, density and radius stay as the double-precision model
    // has them.
    p[2] = static_cast<float>(lumpedDragCoefficient(shot));
    return p;
}

std::array<float, 4> launchState(const Shot& shot) {
    const double angle = shot.angleDegrees * kPi / 180.0;
    // The default 30 m/s at 45 degrees gives vx = vy ≈ 21.213 m/s, with x and y both 0.
    return {0.0f, static_cast<float>(shot.speed * std::cos(angle)), 0.0f,
            static_cast<float>(shot.speed * std::sin(angle))};
}

std::array<float, SKELVANE_INITIAL_VALUE_COUNT> initialValues(const Shot& shot) {
    // Entries 4 onward stay zero here; ShotFlight::start overwrites them with its furtherEntries.
    std::array<float, SKELVANE_INITIAL_VALUE_COUNT> v{};
    const std::array<float, 4> launch = launchState(shot);
    for (int i = 0; i < 4; ++i) {
        v[static_cast<std::size_t>(i)] = launch[static_cast<std::size_t>(i)];
    }
    return v;
}

}  // namespace hostsupport
