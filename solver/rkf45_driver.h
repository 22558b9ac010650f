// The adaptive Runge-Kutta-Fehlberg 4(5) driver, written once for both precisions.
//
// A call advances (t, y, yp) towards the target T and answers with one of the SKELVANE_FLAG_*
// codes of the public header. It is handed everything it works on: its saved state (what makes
// a sequence of calls one integration), the system (model and equation count) and the caller's
// arrays; it reads no module state. Every stored value is a Real; every expression is evaluated
// in double and rounded once where it is stored (stored<Real>), so the float driver's results
// are defined to the bit.
//
// The phases of a call, in order: entry checks, resumption rules, call setup, the relative
// tolerance floor, the start, the initial step size, direction, crowded output, the tiny
// interval, then the step loop (interval end, attempt and error norm, step-size factor).
#ifndef SKELVANE_RKF45_DRIVER_H
#define SKELVANE_RKF45_DRIVER_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "fehlberg_step.h"
#include "model_evaluation.h"
#include "precision.h"
#include "rkf45_precision.h"
#include "rkf45_saved_state.h"
#include "rkf45_work_arrays.h"
#include "scalar_helpers.h"
#include "skelvane.h"

#if defined(__GNUC__)
#define SKELVANE_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define SKELVANE_ALWAYS_INLINE inline
#endif

namespace skelvane {

namespace rkf45 {
constexpr double kMinimumStepFactor = 26.0;  // smallest step 26 eps |t|
constexpr double kSafety = 0.9;
constexpr double kExponent = 0.2;
constexpr double kShrinkLimitQ = 59049.0;       // 9^5: where 0.9 / q^0.2 reaches 0.1
constexpr double kGrowthLimitQ = 0.0001889568;  // 0.18^5: where 0.9 / q^0.2 reaches 5
constexpr double kErrorDenominator = 752400.0;
constexpr int32_t kEvaluationBudget = 3000;
constexpr int32_t kCrowdedCallLimit = 100;
}  // namespace rkf45

// x * 0 is NaN exactly when x is infinite or NaN, so one sum tells about a whole array.
template <typename Real>
bool allEntriesFinite(const Real* v, int32_t n, Real probe = 0) {
    for (int32_t k = 0; k < n; ++k) {
        probe += v[k] * Real(0);
    }
    return probe == probe;
}

// Non-finite input is invalid: a NaN target is never met and a NaN state never passes an error
// test, so either would spend the whole evaluation budget on every call.
template <typename Real>
bool allFinite(Real t, Real tout, Real relerr, Real abserr, const Real* y, int32_t n) {
    return allEntriesFinite(y, n,
                            t * Real(0) + tout * Real(0) + relerr * Real(0) + abserr * Real(0));
}

// One call of the driver for a system of n equations; FixedN > 0 compiles it for exactly that
// n, so every loop over the components unrolls (same operations, same bits).
template <typename Real, typename System, int32_t FixedN>
class Rkf45Call {
  public:
    Rkf45Call(Rkf45SavedState<Real>& saved, const System& system, int32_t n, Real* y, Real* yp,
              Real* t, Real tout, Real* relerr, Real abserr)
        : saved_(saved),
          system_(system),
          n_(FixedN > 0 ? FixedN : n),
          givenN_(n),
          y_(y),
          yp_(yp),
          t_(t),
          tout_(tout),
          relerr_(relerr),
          abserr_(abserr) {}

    // Inlined into the caller, so that the call's fields live in registers rather than behind
    // a pointer: it is most of what a frame costs.
    SKELVANE_ALWAYS_INLINE int32_t run(int32_t flag) {
        if (!entryValid(flag)) {
            return SKELVANE_FLAG_INVALID;
        }
        Resumption resumption{flag, std::abs(flag), false};
        if (!applyResumptionRules(flag, resumption)) {
            return SKELVANE_FLAG_INVALID;
        }
        const Rkf45SavedState<Real> savedOnEntry = saved_;
        setUpCall(resumption);

        const Real relerrFloor = stored<Real>(2.0 * eps() + Precision::relerrFloorTerm);
        if (*relerr_ < relerrFloor) {
            *relerr_ = relerrFloor;
            saved_.lastOutcome = SKELVANE_FLAG_RELERR_RAISED;
            return SKELVANE_FLAG_RELERR_RAISED;
        }

        const Real dt = stored<Real>(double(tout_) - *t_);
        const Rkf45WorkArrays<Real, FixedN> work(n_);
        if (!work.obtained()) {
            saved_ = savedOnEntry;  // no code is reserved for this: report it as invalid input
            return SKELVANE_FLAG_INVALID;
        }

        if (resumption.mode == 1) {
            start();
            if (*t_ == tout_) {
                return SKELVANE_FLAG_REACHED;  // the initial step size is chosen by the next call
            }
        }
        if (saved_.startStage == 0) {
            chooseInitialStep(dt, resumption.effectiveFlag);
        }
        // Direction: the carried step takes the direction of the new interval.
        h() = stored<Real>(double(scalarSign(dt)) * scalarAbs(h()));

        if (crowded(dt)) {
            return SKELVANE_FLAG_CROWDED;
        }
        if (tinyInterval(dt)) {
            return eulerStep(dt, work);
        }
        return stepLoop(resumption.effectiveFlag, work);
    }

  private:
    using Precision = Rkf45Precision<Real>;

    struct Resumption {
        int32_t effectiveFlag;
        int32_t mode;  // 1 marks a start
        bool resetBudget;
    };

    // What one step attempt's error norm came to.
    enum class Estimate { Number, PureRelativeImpossible, NotANumber };

    static double eps() { return Precision::epsilon(); }
    Real& h() { return saved_.stepSize; }
    Real h() const { return saved_.stepSize; }

    // Invalid input changes nothing, the saved state included.
    bool entryValid(int32_t flag) const {
        if (y_ == nullptr || yp_ == nullptr || t_ == nullptr || relerr_ == nullptr) {
            return false;
        }
        // n covers the equations the model writes, or it would write past the caller's arrays.
        const int32_t fewestEquations = scalarMax<int32_t>(system_.equations, 1);
        if (givenN_ < fewestEquations || *relerr_ < 0 || abserr_ < 0 || flag == 0 || flag > 8 ||
            flag < -2) {
            return false;
        }
        return allFinite(*t_, tout_, *relerr_, abserr_, y_, n_);
    }

    // A protocol violation answers 8 and changes nothing: the library never ends the host.
    bool applyResumptionRules(int32_t flag, Resumption& r) {
        if (r.mode == 1) {
            return true;
        }
        if (*t_ == tout_ && saved_.lastOutcome != SKELVANE_FLAG_RELERR_RAISED) {
            return false;
        }
        const bool resumesAfterRaise = saved_.lastOutcome == SKELVANE_FLAG_RELERR_RAISED;
        if (r.mode == 2) {
            if (resumesAfterRaise) {
                r.effectiveFlag = saved_.resumeFlag;
                r.mode = std::abs(r.effectiveFlag);
            } else if (saved_.startStage == 0) {
                r.effectiveFlag = saved_.resumeFlag;
            } else if (saved_.lastOutcome == SKELVANE_FLAG_BUDGET_USED) {
                r.resetBudget = true;
            } else if (saved_.lastOutcome == SKELVANE_FLAG_ACCURACY_UNREACHABLE &&
                       *relerr_ <= saved_.savedRelerr && abserr_ <= saved_.savedAbserr) {
                return false;  // continuing after a 6 needs a raised tolerance
            }
            return true;
        }
        if (flag == 3 || flag == 4 || (flag == 5 && abserr_ > 0)) {
            r.resetBudget = flag == 4;
            r.effectiveFlag = saved_.resumeFlag;
            if (resumesAfterRaise) {
                r.mode = std::abs(r.effectiveFlag);
            }
            return true;
        }
        return false;  // 5 with abserr 0, or 6, 7, 8 passed in
    }

    void setUpCall(const Resumption& r) {
        if (r.resetBudget) {
            saved_.evalCount = 0;
        }
        saved_.resumeFlag = r.effectiveFlag;
        saved_.lastOutcome = 0;
        saved_.savedRelerr = *relerr_;
        saved_.savedAbserr = abserr_;
    }

    void evaluate(Real t, const Real* y, Real* yp) const { evaluateSystem(system_, t, y, yp, n_); }

    void start() {
        saved_.startStage = 0;
        saved_.crowdedCount = 0;
        evaluate(*t_, y_, yp_);
        saved_.evalCount = 1;
    }

    void chooseInitialStep(Real dt, int32_t effectiveFlag) {
        saved_.startStage = 1;
        Real& step = h();
        step = scalarAbs(dt);
        bool positiveTolerance = false;
        for (int32_t k = 0; k < n_; ++k) {
            const Real tol = stored<Real>(double(scalarAbs(y_[k])) * *relerr_ + abserr_);
            if (tol > 0) {
                positiveTolerance = true;
                // The integer fifth power by repeated squaring, each product stored.
                const Real h2 = stored<Real>(double(step) * step);
                const Real h4 = stored<Real>(double(h2) * h2);
                const Real h5 = stored<Real>(double(h4) * step);
                const Real ypk = scalarAbs(yp_[k]);
                if (double(h5) * ypk > tol) {
                    step = stored<Real>(std::pow(double(tol) / ypk, rkf45::kExponent));
                }
            }
        }
        if (!positiveTolerance) {
            step = 0;
        }
        const Real reach = scalarMax(scalarAbs(*t_), scalarAbs(dt));
        step = scalarMax(step, stored<Real>(rkf45::kMinimumStepFactor * eps() * reach));
        saved_.resumeFlag = effectiveFlag < 0 ? -2 : 2;
    }

    // The 100th call (since the start or the last 7) whose step is at least twice its interval.
    bool crowded(Real dt) {
        if (scalarAbs(h()) >= 2.0 * scalarAbs(dt)) {
            saved_.crowdedCount += 1;
        }
        if (saved_.crowdedCount == rkf45::kCrowdedCallLimit) {
            saved_.crowdedCount = 0;
            return true;
        }
        return false;
    }

    // The bound is only compared, never stored, so it stays unrounded.
    bool tinyInterval(Real dt) const {
        return double(scalarAbs(dt)) <= (rkf45::kMinimumStepFactor * eps()) * scalarAbs(*t_);
    }

    // One Euler step to T, made in the work arrays first: a step that would leave a non-finite
    // state or derivative is not taken, since no smaller step exists on this path.
    int32_t eulerStep(Real dt, const Rkf45WorkArrays<Real, FixedN>& work) {
        Real* const y = work.array(0);
        Real* const yp = work.array(1);
        for (int32_t k = 0; k < n_; ++k) {
            y[k] = stored<Real>(y_[k] + double(dt) * yp_[k]);
        }
        evaluate(tout_, y, yp);
        saved_.evalCount += 1;
        if (!allEntriesFinite(y, n_) || !allEntriesFinite(yp, n_)) {
            return accuracyUnreachable();
        }
        *t_ = tout_;
        for (int32_t k = 0; k < n_; ++k) {
            y_[k] = y[k];
            yp_[k] = yp[k];
        }
        return SKELVANE_FLAG_REACHED;
    }

    int32_t accuracyUnreachable() {
        saved_.lastOutcome = SKELVANE_FLAG_ACCURACY_UNREACHABLE;
        return SKELVANE_FLAG_ACCURACY_UNREACHABLE;
    }

    // After an attempt whose estimate was not a number, shrinking only helps while the step
    // starts from a finite derivative and still moves t.
    bool shrinkingCannotHelp() const {
        return !allEntriesFinite(yp_, n_) || stored<Real>(double(*t_) + h()) == *t_;
    }

    // Land on T exactly when it is within a step, or split a remainder below two steps in
    // halves; true when this step is to end the interval.
    bool fitToIntervalEnd(Real dt) {
        if (scalarAbs(dt) < 2.0 * scalarAbs(h())) {
            if (scalarAbs(dt) <= scalarAbs(h())) {
                h() = dt;
                return true;
            }
            h() = stored<Real>(0.5 * dt);
        }
        return false;
    }

    // The step's scaled error q: every component's weighted Fehlberg error estimate against
    // its mixed tolerance, the largest one scaled by the step. Not a number when any ratio is
    // (the maximum would hide one that comes before a finite ratio) or when the candidate has a
    // non-finite entry (its weight would be infinite and its ratio 0).
    Estimate errorNorm(const Real* candidate, const Real* k3, const Real* k4, const Real* k5,
                       const Real* k6, Real scale, Real aw, Real& q) const {
        Real rmax = 0;
        // The sum of every ratio and weight: finite unless some ratio is NaN or some weight is
        // not finite, which a non-finite candidate entry makes it. Only then are the
        // candidate's entries looked at one by one.
        Real probe = 0;
        for (int32_t k = 0; k < n_; ++k) {
            const Real w = stored<Real>((double(scalarAbs(y_[k])) + scalarAbs(candidate[k])) + aw);
            if (w <= 0) {
                return Estimate::PureRelativeImpossible;
            }
            const Real combination =
                stored<Real>((-2090.0 * yp_[k] + (21970.0 * k4[k] - 15048.0 * k5[k])) +
                             (22528.0 * k3[k] - 27360.0 * k6[k]));
            const Real ratio = stored<Real>(double(scalarAbs(combination)) / w);
            probe += ratio + w;
            rmax = scalarMax(rmax, ratio);
        }
        q = stored<Real>(((double(scalarAbs(h())) * rmax) * scale) / rkf45::kErrorDenominator);
        if (!(probe <= std::numeric_limits<Real>::max()) &&
            (probe != probe || !allEntriesFinite(candidate, n_))) {
            return Estimate::NotANumber;
        }
        return q != q ? Estimate::NotANumber : Estimate::Number;
    }

    // 0.9 / q^0.2, with q^0.2 stored in Real before the division.
    static Real safetyFactor(Real q) {
        return stored<Real>(rkf45::kSafety / stored<Real>(std::pow(double(q), rkf45::kExponent)));
    }

    // After a rejection: never below 0.1.
    static Real shrinkFactor(Real q) {
        return q < rkf45::kShrinkLimitQ ? safetyFactor(q) : Precision::smallestShrinkFactor;
    }

    // After an acceptance: never above 5, and never above 1 when the step needed a retry.
    static Real growthFactor(Real q, bool failedStep) {
        Real s = q > rkf45::kGrowthLimitQ ? safetyFactor(q) : Precision::largestGrowthFactor;
        if (failedStep) {
            s = scalarMin(s, Real(1));
        }
        return s;
    }

    int32_t stepLoop(int32_t effectiveFlag, const Rkf45WorkArrays<Real, FixedN>& work) {
        Real* const f1 = work.array(0);
        Real* const f2 = work.array(1);
        Real* const f3 = work.array(2);
        Real* const f4 = work.array(3);
        Real* const f5 = work.array(4);
        const Real scale = stored<Real>(2.0 / *relerr_);
        const Real aw = stored<Real>(double(scale) * abserr_);

        // Each pass takes one accepted step.
        for (;;) {
            bool failedStep = false;
            const Real hmin = stored<Real>((rkf45::kMinimumStepFactor * eps()) * scalarAbs(*t_));
            bool lastStep = fitToIntervalEnd(stored<Real>(double(tout_) - *t_));

            Real q = 0;
            for (;;) {
                if (saved_.evalCount > rkf45::kEvaluationBudget) {
                    saved_.lastOutcome = SKELVANE_FLAG_BUDGET_USED;
                    return SKELVANE_FLAG_BUDGET_USED;
                }
                fehlbergStep<FixedN>(system_, n_, y_, *t_, h(), yp_, f1, f2, f3, f4, f5, f1);
                saved_.evalCount += 5;

                const Estimate estimate = errorNorm(f1, f2, f3, f4, f5, scale, aw, q);
                if (estimate == Estimate::PureRelativeImpossible) {
                    return SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE;
                }
                const bool notANumber = estimate == Estimate::NotANumber;
                if (q <= 1 && !notANumber) {
                    break;
                }
                // Rejected: shrink and retry; the interval end is not looked at again. An
                // estimate that is not a number (a trial step that overflowed) shrinks the most.
                failedStep = true;
                lastStep = false;
                const Real s = notANumber ? Precision::smallestShrinkFactor : shrinkFactor(q);
                h() = stored<Real>(double(s) * h());
                if ((notANumber && shrinkingCannotHelp()) || scalarAbs(h()) < hmin) {
                    return accuracyUnreachable();
                }
            }

            // Accepted.
            *t_ = stored<Real>(double(*t_) + h());
            for (int32_t k = 0; k < n_; ++k) {
                y_[k] = f1[k];
            }
            evaluate(*t_, y_, yp_);
            saved_.evalCount += 1;

            const Real s = growthFactor(q, failedStep);
            h() = stored<Real>(double(scalarSign(h())) *
                               scalarMax(stored<Real>(double(s) * scalarAbs(h())), hmin));

            if (lastStep) {
                *t_ = tout_;  // exactly, replacing t + h
                return SKELVANE_FLAG_REACHED;
            }
            if (effectiveFlag <= 0) {
                return SKELVANE_FLAG_STEP_TAKEN;
            }
        }
    }

    Rkf45SavedState<Real>& saved_;
    const System& system_;
    const int32_t n_;
    const int32_t givenN_;
    Real* const y_;
    Real* const yp_;
    Real* const t_;
    const Real tout_;
    Real* const relerr_;
    const Real abserr_;
};

// Advances y, yp and *t towards tout; returns the flag code. FixedN > 0 is for callers that know
// n: the projectile model's four equations are the usual case.
template <int32_t FixedN = 0, typename Real, typename System>
SKELVANE_ALWAYS_INLINE int32_t rkf45Drive(Rkf45SavedState<Real>& saved, const System& system,
                                          int32_t n, Real* y, Real* yp, Real* t, Real tout,
                                          Real* relerr, Real abserr, int32_t flag) {
    return Rkf45Call<Real, System, FixedN>(saved, system, n, y, yp, t, tout, relerr, abserr)
        .run(flag);
}

}  // namespace skelvane

#endif
