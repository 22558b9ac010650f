// The shot every host program flies by default, and how its physics becomes the library's
// 50 model parameters: a 2 kg sphere of radius 0.1 m in air (density 1.225 kg/m^3, drag
// coefficient 0.47) under g = -9.81 m/s^2, launched from the origin at 30 m/s and 45 degrees.
#ifndef HOST_SHOT_H
#define HOST_SHOT_H

#include <array>

#include "skelvane.h"

namespace hostsupport {

constexpr double kPi = 3.14159265358979323846;

struct Shot {
    double mass = 2.0;              // kg
    double gravity = -9.81;         // m/s^2 along +y; negative pulls down
    double dragCoefficient = 0.47;  // Cd
    double density = 1.225;         // kg/m^3
    double radius = 0.1;            // m
    double speed = 30.0;            // m/s
    double angleDegrees = 45.0;     // above the horizontal
};

// The default shot's sphere let go from rest: its fall has a closed form.
Shot fallFromRest();

// A light, fast sphere (50 g, 100 m/s at 60 degrees) whose flight drag dominates: with frames
// much longer than its steps, nearly every step size comes from the error estimate (the factor
// 0.9 / q^0.2) rather than from the frame.
Shot dragDominatedShot();

using ModelParameters = std::array<float, SKELVANE_PARAMETER_COUNT>;

// The single-precision model's one drag parameter: c = rho Cd pi r^2 / 2, so that the drag
// force c s^2 equals the double-precision model's.
double lumpedDragCoefficient(const Shot& shot);

// Parameters for the double-precision model (0 mass, 1 g, 2 Cd, 3 density, 4 radius).
ModelParameters doubleModelParameters(const Shot& shot);
// The same with the lumped coefficient in entry 2, for r4_rkf45's model.
ModelParameters singleModelParameters(const Shot& shot);

// The launch state x, vx, y, vy (from the origin), as floats.
std::array<float, 4> launchState(const Shot& shot);
// initSimDouble's 20 initial values: the launch state, then zeros.
std::array<float, SKELVANE_INITIAL_VALUE_COUNT> initialValues(const Shot& shot);

}  // namespace hostsupport

#endif
