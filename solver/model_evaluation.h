// What the driver integrates, GSL style: a model (any callable model(t, y, yp) that fills yp)
// and the number of equations it reads and writes.
#ifndef SKELVANE_MODEL_EVALUATION_H
#define SKELVANE_MODEL_EVALUATION_H

#include <cstdint>

namespace skelvane {

template <typename Model>
struct Rkf45System {
    Model model;
    int32_t equations;  // entries of y the model reads and of yp it writes
};

// One evaluation for an n-equation system. The drivers rely on the derivative being filled
// completely: entries past the model's get a zero derivative and stay constant (stale values
// there would act as derivatives and make those entries drift).
template <typename System, typename Real>
void evaluateSystem(const System& system, Real t, const Real* y, Real* yp, int32_t n) {
    system.model(t, y, yp);
    for (int32_t k = system.equations; k < n; ++k) {
        yp[k] = 0;
    }
}

}  // namespace skelvane

#endif
