// The two drivers bound to a simulation: each precision has its own saved state in the
// simulation, and both integrate the model that selectRHS chose for it, on its parameters.
// Inline, so that an export calls the driver's body directly: this is the per-frame path.
#ifndef SKELVANE_SIMULATION_DRIVERS_H
#define SKELVANE_SIMULATION_DRIVERS_H

#include <cstdint>

#include "model_evaluation.h"
#include "projectile_models.h"
#include "rkf45_driver.h"
#include "rkf45_saved_state.h"
#include "sim_state.h"
#include "simulation_record.h"

namespace skelvane {

template <typename Real>
struct SelectedModel;
template <>
struct SelectedModel<double> {
    using Projectile = ProjectileModelDouble;
    static RhsFunctionDouble of(const SimState& state) { return state.rhsDouble; }
    static constexpr RhsFunctionDouble projectile = projectileRhsDouble;
};
template <>
struct SelectedModel<float> {
    using Projectile = ProjectileModelFloat;
    static RhsFunctionFloat of(const SimState& state) { return state.rhsFloat; }
    static constexpr RhsFunctionFloat projectile = projectileRhsFloat;
};

// A model function bound to the parameters it reads: a simulation's own, read afresh at every
// evaluation, so that updateParams takes effect at the next one.
template <typename Real>
struct BoundModel {
    RhsFunction<Real> rhs;
    const float* params;
    void operator()(Real t, const Real* y, Real* yp) const { rhs(params, t, y, yp); }
};

// The model a simulation selected, as a system of the projectile's four equations.
template <typename Real>
Rkf45System<BoundModel<Real>> selectedSystem(const SimState& sim) {
    return {{SelectedModel<Real>::of(sim), sim.params}, kProjectileEquationCount};
}

// The simulation's model, read once per call (a model cannot change it: the driver is not
// re-entrant). The projectile model on its four equations, the usual case, runs inlined:
// same operations, same bits, without a call through the pointer per evaluation.
template <typename Real>
int32_t driveSelectedModel(const SimState& sim, Rkf45SavedState<Real>& saved, int32_t n, Real* y,
                           Real* yp, Real* t, Real tout, Real* relerr, Real abserr, int32_t flag) {
    const RhsFunction<Real> rhs = SelectedModel<Real>::of(sim);
    if (rhs == nullptr) {
        return SKELVANE_FLAG_INVALID;  // no model selected yet
    }
    if (rhs == SelectedModel<Real>::projectile && n == kProjectileEquationCount) {
        const Rkf45System<typename SelectedModel<Real>::Projectile> system{
            {sim.params}, kProjectileEquationCount};
        return rkf45Drive<kProjectileEquationCount>(saved, system, n, y, yp, t, tout, relerr,
                                                    abserr, flag);
    }
    return rkf45Drive(saved, selectedSystem<Real>(sim), n, y, yp, t, tout, relerr, abserr, flag);
}

// The double-precision driver on a simulation's own arrays, model and saved state: what
// advanceSimDouble calls.
inline int32_t r8_rkf45(Simulation& sim, int32_t n, double* y, double* yp, double* t, double tout,
                        double* relerr, double abserr, int32_t flag) {
    return driveSelectedModel(sim.state, sim.r8Saved, n, y, yp, t, tout, relerr, abserr, flag);
}

}  // namespace skelvane

#endif
