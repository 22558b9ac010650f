// The two drivers bound to the library's module state: each has its one saved state, and both
// integrate the model that selectRHS put into SimState. Inline, so that an export calls the
// driver's body directly: this is the per-frame path.
#ifndef SKELVANE_MODULE_DRIVERS_H
#define SKELVANE_MODULE_DRIVERS_H

#include <cstdint>

#include "model_evaluation.h"
#include "projectile_models.h"
#include "rkf45_driver.h"
#include "rkf45_saved_state.h"
#include "sim_state.h"

namespace skelvane {

// Load values at library load: drivers never started. Each is written only by its driver.
extern Rkf45SavedStateDouble r8SavedState;
extern Rkf45SavedStateFloat r4SavedState;

template <typename Real>
struct ModuleModel;
template <>
struct ModuleModel<double> {
    using Projectile = ProjectileModelDouble;
    static RhsFunctionDouble selected() { return simState.rhsDouble; }
    static constexpr RhsFunctionDouble projectile = projectileRhsDouble;
};
template <>
struct ModuleModel<float> {
    using Projectile = ProjectileModelFloat;
    static RhsFunctionFloat selected() { return simState.rhsFloat; }
    static constexpr RhsFunctionFloat projectile = projectileRhsFloat;
};

// The selected model, read once per call (a model cannot change it: the driver is not
// re-entrant). The projectile model on its four equations, the usual case, runs inlined:
// same operations, same bits, without a call through the pointer per evaluation.
template <typename Real>
int32_t driveSelectedModel(Rkf45SavedState<Real>& saved, int32_t n, Real* y, Real* yp, Real* t,
                           Real tout, Real* relerr, Real abserr, int32_t flag) {
    const RhsFunction<Real> rhs = ModuleModel<Real>::selected();
    if (rhs == nullptr) {
        return SKELVANE_FLAG_INVALID;  // no model selected yet
    }
    if (rhs == ModuleModel<Real>::projectile && n == kProjectileEquationCount) {
        const Rkf45System<typename ModuleModel<Real>::Projectile> system{{simState.params},
                                                                         kProjectileEquationCount};
        return rkf45Drive<kProjectileEquationCount>(saved, system, n, y, yp, t, tout, relerr,
                                                    abserr, flag);
    }
    const Rkf45System<RhsFunction<Real>> system{rhs, kProjectileEquationCount};
    return rkf45Drive(saved, system, n, y, yp, t, tout, relerr, abserr, flag);
}

// The double-precision driver on SimState's rhsDouble, reached only through advanceSimDouble.
inline int32_t r8_rkf45(int32_t n, double* y, double* yp, double* t, double tout, double* relerr,
                        double abserr, int32_t flag) {
    return driveSelectedModel(r8SavedState, n, y, yp, t, tout, relerr, abserr, flag);
}

}  // namespace skelvane

#endif
