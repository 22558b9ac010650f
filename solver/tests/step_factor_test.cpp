// Single steps of both drivers whose next step size comes from the factor 0.9 / q^0.2, checked
// to the bit against steps computed here, independently of the library, from the method's
// formulas. In single precision q^0.2 is rounded to float before 0.9 is divided by it; the
// table is chosen so that this rounding decides the bits of several steps.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "skelvane_api.h"

namespace {

// Every value stored in Real is rounded once, from the double expression that formed it.
template <typename Real>
Real keep(double x) {
    return static_cast<Real>(x);
}

template <typename Real>
Real magnitude(Real x) {
    return x < 0 ? -x : x;
}

template <typename Real>
Real larger(Real a, Real b) {
    return a > b ? a : b;
}

template <typename Real>
Real smaller(Real a, Real b) {
    return a > b ? b : a;
}

template <typename Real>
Real signOf(Real x) {
    return x < 0 ? Real(-1) : Real(1);
}

// Where 0.9 / q^0.2 reaches the growth limit 5 (0.18^5) and the shrink limit 0.1 (9^5).
constexpr double kGrowthLimitQ = 0.0001889568;
constexpr double kShrinkLimitQ = 59049.0;

// Drag c s^2 against the velocity; every named intermediate is rounded to float.
void evaluate(const ShotParams& p, const float* y, float* yp) {
    const float vx = y[1];
    const float vy = y[3];
    const float vx2 = keep<float>(double(vx) * vx);
    const float vy2 = keep<float>(double(vy) * vy);
    const float s2 = keep<float>(double(vx2) + vy2);
    const float s = keep<float>(std::sqrt(double(s2)));
    const float fx = keep<float>(-double(p.dragCoefficient) * vx * s);
    const float fy = keep<float>(double(p.mass) * p.gravity - double(p.dragCoefficient) * vy * s);
    yp[0] = vx;
    yp[1] = keep<float>(double(fx) / p.mass);
    yp[2] = vy;
    yp[3] = keep<float>(double(fy) / p.mass);
}

// Drag (1/2) rho Cd pi r^2 s^2 against the velocity, in double throughout.
void evaluate(const ShotParams& p, const double* y, double* yp) {
    const double pi = std::atan(1.0) * 4.0;
    const double m = p.mass;
    const double r = p.radius;
    const double vx = y[1];
    const double vy = y[3];
    const double s = std::sqrt(vx * vx + vy * vy);
    const double kx = (-0.5 * double(p.density)) * pi;
    const double ky = (0.5 * double(p.density)) * pi;
    const double fx = kx * r * r * double(p.dragCoefficient) * vx * s;
    const double fy = m * double(p.gravity) - ky * r * r * double(p.dragCoefficient) * vy * s;
    yp[0] = vx;
    yp[1] = fx / m;
    yp[2] = vy;
    yp[3] = fy / m;
}

// One use of the factor 0.9 / q^0.2.
struct FactorUse {
    double q;
    bool accepted;  // sizes the next step after an accepted one; else shrinks a rejected one
};

// The projectile integration as a driver runs it in single-step mode: each call takes one
// accepted step, retrying with a smaller step while the error estimate fails. Real is the
// precision of every stored value; h carries over from call to call.
template <typename Real>
struct ReferenceRun {
    ShotParams shot;
    Real t = 0;
    Real y[4] = {0, 0, 0, 0};
    Real yp[4] = {0, 0, 0, 0};
    Real h = 0;
    bool roundPower = true;  // false: q^0.2 enters the factor unrounded, to show it matters
    std::vector<FactorUse> uses;

    static double eps() { return std::ldexp(1.0, 1 - std::numeric_limits<Real>::digits); }

    Real factor(Real q, bool accepted) {
        uses.push_back({double(q), accepted});
        const double power = std::pow(double(q), 0.2);
        return keep<Real>(0.9 / (roundPower ? double(keep<Real>(power)) : power));
    }

    // A start: derivatives at (t, y), the initial step size from the tolerances, one step.
    int32_t start(Real target, Real relerr, Real abserr) {
        evaluate(shot, y, yp);
        const Real dt = keep<Real>(double(target) - t);
        h = magnitude(dt);
        bool anyTolerance = false;
        for (int k = 0; k < 4; ++k) {
            const Real tol = keep<Real>(double(magnitude(y[k])) * relerr + abserr);
            if (tol > 0) {
                anyTolerance = true;
                const Real h2 = keep<Real>(double(h) * h);  // h^5 by squaring
                const Real h4 = keep<Real>(double(h2) * h2);
                const Real h5 = keep<Real>(double(h4) * h);
                if (double(h5) * magnitude(yp[k]) > tol) {
                    h = keep<Real>(std::pow(double(tol) / magnitude(yp[k]), 0.2));
                }
            }
        }
        if (!anyTolerance) {
            h = 0;
        }
        h = larger(h, keep<Real>(26.0 * eps() * larger(magnitude(t), magnitude(dt))));
        return step(target, relerr, abserr);
    }

    // Call number `index` of a run in single-step mode: a start, then continuations.
    int32_t call(int index, Real target, Real relerr, Real abserr) {
        return index == 0 ? start(target, relerr, abserr) : step(target, relerr, abserr);
    }

    // A call that continues in single-step mode.
    int32_t step(Real target, Real relerr, Real abserr) {
        const Real scale = keep<Real>(2.0 / relerr);
        const Real aw = keep<Real>(double(scale) * abserr);
        const Real hmin = keep<Real>(26.0 * eps() * magnitude(t));
        const Real dt = keep<Real>(double(target) - t);
        EXPECT_GT(double(magnitude(dt)), 26.0 * eps() * magnitude(t)) << "a tiny interval";
        h = keep<Real>(double(signOf(dt)) * magnitude(h));
        bool lastStep = false;
        if (magnitude(dt) < 2.0 * magnitude(h)) {
            lastStep = magnitude(dt) <= magnitude(h);
            h = lastStep ? dt : keep<Real>(0.5 * dt);
        }

        bool failed = false;
        Real next[4];
        Real q;
        for (;;) {
            Real k3[4], k4[4], k5[4], k6[4];
            fehlbergStep(next, k3, k4, k5, k6);
            Real rmax = 0;
            for (int k = 0; k < 4; ++k) {
                const Real w = keep<Real>((double(magnitude(y[k])) + magnitude(next[k])) + aw);
                EXPECT_GT(w, 0) << "a pure relative test";
                const Real err =
                    magnitude(keep<Real>((-2090.0 * yp[k] + (21970.0 * k4[k] - 15048.0 * k5[k])) +
                                         (22528.0 * k3[k] - 27360.0 * k6[k])));
                rmax = larger(rmax, keep<Real>(double(err) / w));
            }
            q = keep<Real>(((double(magnitude(h)) * rmax) * scale) / 752400.0);
            if (q <= 1) {
                break;
            }
            failed = true;
            lastStep = false;
            const Real s = q < kShrinkLimitQ ? factor(q, false) : keep<Real>(0.1);
            h = keep<Real>(double(s) * h);
            EXPECT_GE(magnitude(h), hmin) << "step too small";
        }

        t = keep<Real>(double(t) + h);
        for (int k = 0; k < 4; ++k) {
            y[k] = next[k];
        }
        evaluate(shot, y, yp);
        Real s = q > kGrowthLimitQ ? factor(q, true) : Real(5);
        if (failed) {
            s = smaller(s, Real(1));
        }
        h = keep<Real>(double(signOf(h)) * larger(keep<Real>(double(s) * magnitude(h)), hmin));
        if (lastStep) {
            t = target;
            return 2;
        }
        return -2;
    }

    // Fehlberg's 4(5) pair from (t, y) over h: the fifth-order solution and the stage
    // derivatives k3..k6 (k1 is yp; k2 only feeds the later stages). The model is autonomous,
    // so the stage times do not enter.
    void fehlbergStep(Real* next, Real* k3, Real* k4, Real* k5, Real* k6) const {
        Real k2[4];
        Real stage[4];
        const double hd = h;

        double c = keep<Real>(hd / 4.0);
        for (int k = 0; k < 4; ++k) {
            stage[k] = keep<Real>(y[k] + c * yp[k]);
        }
        evaluate(shot, stage, k2);

        c = keep<Real>((3.0 * hd) / 32.0);
        for (int k = 0; k < 4; ++k) {
            stage[k] = keep<Real>(y[k] + c * (yp[k] + 3.0 * k2[k]));
        }
        evaluate(shot, stage, k3);

        c = keep<Real>(hd / 2197.0);
        for (int k = 0; k < 4; ++k) {
            stage[k] = keep<Real>(y[k] + c * (1932.0 * yp[k] + (7296.0 * k3[k] - 7200.0 * k2[k])));
        }
        evaluate(shot, stage, k4);

        c = keep<Real>(hd / 4104.0);
        for (int k = 0; k < 4; ++k) {
            stage[k] = keep<Real>(y[k] + c * ((8341.0 * yp[k] - 845.0 * k4[k]) +
                                              (29440.0 * k3[k] - 32832.0 * k2[k])));
        }
        evaluate(shot, stage, k5);

        c = keep<Real>(hd / 20520.0);
        for (int k = 0; k < 4; ++k) {
            stage[k] =
                keep<Real>(y[k] + c * ((-6080.0 * yp[k] + (9295.0 * k4[k] - 5643.0 * k5[k])) +
                                       (41040.0 * k2[k] - 28352.0 * k3[k])));
        }
        evaluate(shot, stage, k6);

        c = keep<Real>(hd / 7618050.0);
        for (int k = 0; k < 4; ++k) {
            next[k] = keep<Real>(y[k] +
                                 c * ((902880.0 * yp[k] + (3855735.0 * k4[k] - 1371249.0 * k5[k])) +
                                      (3953664.0 * k3[k] + 277020.0 * k6[k])));
        }
    }
};

template <typename Real>
bool sameBits(Real a, Real b) {
    return std::memcmp(&a, &b, sizeof(Real)) == 0;
}

struct FloatCase {
    const char* what;
    ShotParams shot;  // the lumped c in dragCoefficient
    float t;
    float y[4];  // x, vx, y, vy
    float target;
    float relerr;
    float abserr;
    int rejectingCall;  // 1-based: the call whose first attempt fails the error test; 0: none
};

// The single-precision model reads mass, gravity and the lumped drag coefficient c.
ShotParams lumped(float c, float mass = 2.0f, float gravity = -9.81f) {
    ShotParams p;
    p.mass = mass;
    p.gravity = gravity;
    p.dragCoefficient = c;
    return p;
}

// The double-precision model's sphere (2 kg, radius 0.1 m) with another Cd or density.
ShotParams sphere(float dragCoefficient, float density = 1.225f) {
    ShotParams p;
    p.dragCoefficient = dragCoefficient;
    p.density = density;
    return p;
}

// Host arrays after one r4_rkf45 call, or the reference's values for it.
struct FloatOutcome {
    int32_t result;
    float t;
    float y[4];
    float yp[4];
};

struct DoubleCase {
    const char* what;
    ShotParams shot;
    float y[4];
    int32_t power;      // both tolerances 10^power
    float interval;     // each advance's
    int rejectingCall;  // as for FloatCase
};

constexpr int kCalls = 3;  // a start and two more steps; each call's factor shows in the next

class StepFactorTest : public SkelvaneTest {
  protected:
    FloatOutcome callSingle(const FloatCase& c, float y[4], float yp[4], float* t, int32_t flag) {
        float relerr = c.relerr;
        FloatOutcome out{};
        out.result = api_.r4_rkf45(4, y, yp, t, c.target, &relerr, c.abserr, flag);
        out.t = *t;
        std::memcpy(out.y, y, sizeof(out.y));
        std::memcpy(out.yp, yp, sizeof(out.yp));
        return out;
    }
};

FloatOutcome snapshot(int32_t result, const ReferenceRun<float>& run) {
    FloatOutcome out{};
    out.result = result;
    out.t = run.t;
    std::memcpy(out.y, run.y, sizeof(out.y));
    std::memcpy(out.yp, run.yp, sizeof(out.yp));
    return out;
}

bool sameOutcome(const FloatOutcome& a, const FloatOutcome& b) {
    bool same = a.result == b.result && sameBits(a.t, b.t);
    for (int k = 0; k < 4; ++k) {
        same = same && sameBits(a.y[k], b.y[k]) && sameBits(a.yp[k], b.yp[k]);
    }
    return same;
}

void expectSameOutcome(const FloatOutcome& library, const FloatOutcome& reference,
                       const std::string& what) {
    EXPECT_EQ(library.result, reference.result) << what;
    EXPECT_TRUE(sameBits(library.t, reference.t))
        << what << ": t " << library.t << " against " << reference.t;
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(sameBits(library.y[k], reference.y[k]))
            << what << ": y[" << k << "] " << library.y[k] << " against " << reference.y[k];
        EXPECT_TRUE(sameBits(library.yp[k], reference.yp[k]))
            << what << ": yp[" << k << "] " << library.yp[k] << " against " << reference.yp[k];
    }
}

// The factor uses of one call: its accepted step sized the next one with 0.9 / q^0.2, and a
// rejected attempt, when the case has one here, was shrunk the same way.
void expectFactorFromPower(const std::vector<FactorUse>& uses, bool wantRejection,
                           const std::string& what) {
    ASSERT_FALSE(uses.empty()) << what << ": no factor from q^0.2";
    const FactorUse& last = uses.back();
    EXPECT_TRUE(last.accepted) << what << ": the accepted step's q is not between the limits";
    EXPECT_GT(last.q, kGrowthLimitQ) << what;
    EXPECT_LT(last.q, 1.0) << what;
    bool rejected = false;
    for (const FactorUse& use : uses) {
        if (!use.accepted) {
            rejected = true;
            EXPECT_GT(use.q, 1.0) << what;
            EXPECT_LT(use.q, kShrinkLimitQ) << what;
        }
    }
    EXPECT_EQ(rejected, wantRejection) << what << ": a rejected attempt shrunk by 0.9 / q^0.2";
}

}  // namespace

TEST_F(StepFactorTest, SinglePrecisionStepsMatchAnIndependentStep) {
    // A start in single-step mode, then two more steps; each call's step size was chosen by the
    // factor of the call before it. Targets lie far beyond the steps. Every call is valid and
    // finite.
    const FloatCase cases[] = {
        {"slow, strong drag", lumped(0.2f), 0, {0, 8, 0, 6}, 100, 1e-3f, 1e-3f, 0},
        {"slow, strong drag, tight", lumped(0.2f), 0, {0, 8, 0, 6}, 100, 1e-6f, 1e-6f, 0},
        {"30 m/s", lumped(0.05f), 0, {0, 24, 0, 18}, 100, 1e-4f, 1e-4f, 0},
        {"30 m/s, strong drag", lumped(0.2f), 0, {0, 24, 0, 18}, 100, 1e-6f, 1e-6f, 0},
        {"60 m/s", lumped(0.2f), 0, {0, 48, 0, 36}, 100, 1e-3f, 1e-3f, 1},
        {"60 m/s, tight", lumped(0.2f), 0, {0, 48, 0, 36}, 100, 1e-6f, 1e-6f, 1},
        {"100 m/s", lumped(0.05f), 0, {0, 80, 0, 60}, 100, 1e-5f, 1e-5f, 0},
        {"100 m/s, tight", lumped(0.05f), 0, {0, 80, 0, 60}, 100, 1e-6f, 1e-6f, 0},
        {"100 m/s, strong drag", lumped(0.2f), 0, {0, 80, 0, 60}, 100, 1e-4f, 1e-4f, 1},
        {"200 m/s, light drag", lumped(0.01f), 0, {0, 160, 0, 120}, 100, 1e-6f, 1e-6f, 0},
        {"200 m/s, loose", lumped(0.05f), 0, {0, 160, 0, 120}, 100, 1e-3f, 1e-3f, 0},
        {"200 m/s", lumped(0.05f), 0, {0, 160, 0, 120}, 100, 1e-5f, 1e-5f, 1},
        {"400 m/s, light drag", lumped(0.01f), 0, {0, 320, 0, 240}, 100, 1e-3f, 1e-3f, 0},
        {"400 m/s", lumped(0.05f), 0, {0, 320, 0, 240}, 100, 1e-6f, 1e-6f, 1},
        {"400 m/s, strong drag", lumped(0.2f), 0, {0, 320, 0, 240}, 100, 1e-3f, 1e-3f, 1},
        {"under way", lumped(0.05f), 12.5f, {150, 70, 40, -30}, 100, 1e-5f, 1e-5f, 0},
        {"relerr below abserr", lumped(0.2f), 0, {0, 30, 0, 20}, 100, 1e-6f, 1e-3f, 0},
        {"light body", lumped(0.01f, 0.5f, -1.62f), 0, {0, 50, 0, 50}, 100, 1e-5f, 1e-5f, 0},
        {"backwards in time", lumped(0.05f), 3, {10, 80, 20, 60}, -100, 1e-5f, 1e-5f, 2},
        {"straight down", lumped(0.2f), 0, {0, 0, 500, -90}, 100, 1e-5f, 1e-5f, 1},
    };
    int sharpCases = 0;
    for (const FloatCase& c : cases) {
        api_.selectRHS(1, 4, c.shot.asArray().data());
        float y[4];
        float yp[4] = {0, 0, 0, 0};
        float t = c.t;
        std::memcpy(y, c.y, sizeof(y));

        ReferenceRun<float> run;
        run.shot = c.shot;
        run.t = c.t;
        std::memcpy(run.y, c.y, sizeof(run.y));
        ReferenceRun<float> unrounded = run;
        unrounded.roundPower = false;

        bool sharp = false;
        for (int call = 0; call < kCalls; ++call) {
            const std::string what = std::string(c.what) + ", call " + std::to_string(call + 1);
            run.uses.clear();
            const FloatOutcome expected =
                snapshot(run.call(call, c.target, c.relerr, c.abserr), run);
            if (call + 1 < kCalls) {
                // Its factor shows in the next call.
                expectFactorFromPower(run.uses, c.rejectingCall == call + 1, what);
            }
            const FloatOutcome alternative =
                snapshot(unrounded.call(call, c.target, c.relerr, c.abserr), unrounded);
            sharp = sharp || !sameOutcome(expected, alternative);

            expectSameOutcome(callSingle(c, y, yp, &t, call == 0 ? -1 : -2), expected, what);
        }
        sharpCases += sharp ? 1 : 0;
    }
    // The table stays sharp: with q^0.2 unrounded, several cases would end on other bits.
    EXPECT_GE(sharpCases, 5);
}

TEST_F(StepFactorTest, DoublePrecisionStepsMatchAnIndependentStep) {
    // The same through the simulation, flown in single-step mode; the host reads the state back
    // rounded to float.
    const DoubleCase cases[] = {
        {"60 m/s, Cd 2", sphere(2), {0, 48, 0, 36}, -4, 100, 0},
        {"100 m/s, Cd 2", sphere(2), {0, 80, 0, 60}, -6, 100, 0},
        {"200 m/s", sphere(0.47f), {0, 160, 0, 120}, -5, 100, 0},
        {"200 m/s, Cd 2", sphere(2), {0, 160, 0, 120}, -3, 100, 0},
        {"200 m/s, Cd 2, tight", sphere(2), {0, 160, 0, 120}, -8, 100, 1},
        {"400 m/s", sphere(0.47f), {0, 320, 0, 240}, -4, 100, 0},
        {"400 m/s, Cd 2", sphere(2), {0, 320, 0, 240}, -5, 100, 1},
        {"dense fluid", sphere(0.47f, 5), {0, 30, 0, 40}, -6, 100, 0},
        {"under way", sphere(2), {150, 70, 40, -30}, -5, 100, 0},
        {"straight down", sphere(2), {0, 0, 500, -90}, -5, 100, 0},
    };
    for (const DoubleCase& c : cases) {
        api_.selectRHS(1, 4, c.shot.asArray().data());
        const std::vector<float> initial = initialState(c.y[0], c.y[1], c.y[2], c.y[3]);
        ASSERT_EQ(api_.initSimDouble(4, c.power, initial.data()), SKELVANE_FLAG_START);
        api_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);

        ReferenceRun<double> run;
        run.shot = c.shot;
        for (int k = 0; k < 4; ++k) {
            run.y[k] = c.y[k];
        }
        const double tolerance = std::pow(10.0, double(c.power));

        for (int call = 0; call < kCalls; ++call) {
            const std::string what = std::string(c.what) + ", call " + std::to_string(call + 1);
            run.uses.clear();
            const int32_t expected =
                run.call(call, run.t + double(c.interval), tolerance, tolerance);
            if (call + 1 < kCalls) {
                expectFactorFromPower(run.uses, c.rejectingCall == call + 1, what);
            }

            EXPECT_EQ(api_.advanceSimDouble(c.interval), expected) << what;
            const Readback r = readBack();
            EXPECT_TRUE(sameBits(r.t, keep<float>(run.t)))
                << what << ": t " << r.t << " against " << run.t;
            for (int k = 0; k < 4; ++k) {
                EXPECT_TRUE(sameBits(r.y[k], keep<float>(run.y[k])))
                    << what << ": y[" << k << "] " << r.y[k] << " against " << run.y[k];
            }
        }
    }
}
