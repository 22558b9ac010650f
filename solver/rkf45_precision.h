// The driver's constants in its own precision. Nothing here is written per precision: each
// constant is the method's double value stored once in Real (for float: 0.1 becomes 0.1f, the
// relerr floor term 1e-12 becomes 9.99999996e-13), and the unit roundoff is measured in Real.
#ifndef SKELVANE_RKF45_PRECISION_H
#define SKELVANE_RKF45_PRECISION_H

#include "machine_epsilon.h"
#include "precision.h"

namespace skelvane {

template <typename Real>
struct Rkf45Precision {
    // 2^-52 in double, 2^-23 in float; measured on the first call only, since the loop costs
    // more than the rest of a short call.
    static Real epsilon() {
        static const Real eps = measuredMachineEpsilon<Real>();
        return eps;
    }
    static constexpr Real relerrFloorTerm = stored<Real>(1e-12);
    static constexpr Real smallestShrinkFactor = stored<Real>(0.1);
    static constexpr Real largestGrowthFactor = stored<Real>(5.0);
};

static_assert(Rkf45Precision<float>::relerrFloorTerm == 1e-12f &&
                  Rkf45Precision<float>::smallestShrinkFactor == 0.1f,
              "the float constants are the nearest floats to the decimals");

}  // namespace skelvane

#endif
