// Unit roundoff measured at run time, shared by the drivers and the epsilon exports.
#ifndef SKELVANE_MACHINE_EPSILON_H
#define SKELVANE_MACHINE_EPSILON_H

namespace skelvane {

// Halves r = 1 while 1 + r, rounded to Real, exceeds 1; returns 2r: 2^-23 in float, 2^-52 in
// double.
template <typename Real>
Real measuredMachineEpsilon();

inline float r4_machine_epsilon() {
    return measuredMachineEpsilon<float>();
}
inline double r8_machine_epsilon() {
    return measuredMachineEpsilon<double>();
}

}  // namespace skelvane

#endif
