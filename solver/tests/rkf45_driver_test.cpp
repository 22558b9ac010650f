// The RKF45 driver in double precision through its internal entry point: each test hands it a
// saved state of its own and a controlled model, and looks at the saved state directly.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "model_evaluation.h"
#include "projectile_models.h"
#include "rkf45_driver.h"
#include "rkf45_saved_state.h"

using namespace skelvane;

namespace {

// A test model: time, state, derivative; no parameters.
using PlainModel = void (*)(double t, const double* y, double* yp);

const double kEps = std::ldexp(1.0, -52);
const double kRelerrFloor = 2 * kEps + 1e-12;

// ---- Controlled models -------------------------------------------------------------------------
// The driver evaluates recordingModel, which notes the time of every call and hands it to the
// model the test installed. The models write entries 0 to 3 only: the driver zeroes the rest.

using Model = std::function<void(double t, const double* y, double* yp)>;
Model installedModel;
std::vector<double> callTimes;

void recordingModel(double t, const double* y, double* yp) {
    callTimes.push_back(t);
    installedModel(t, y, yp);
}

// y' = d: every stage derivative equal, so the error combination (its weights sum to zero) is
// exactly 0 and every step is accepted with the largest growth.
Model constant(double d0, double d1, double d2, double d3) {
    return [=](double, const double*, double* yp) {
        yp[0] = d0;
        yp[1] = d1;
        yp[2] = d2;
        yp[3] = d3;
    };
}

// y0' = -y0 (decay), (y1, y2)' = (y2, -y1) (rotation), y3' = 0.
void decayAndRotation(double, const double* y, double* yp) {
    yp[0] = -y[0];
    yp[1] = y[2];
    yp[2] = -y[1];
    yp[3] = 0.0;
}

// y0' = b t^4. The fifth-order weights integrate it exactly; the fourth-order ones miss by
// b h^5 / 2080 (the error weights applied to the nodes' fourth powers give exactly 1/2080).
// From t = 0 with y = (1, 1, 1, 1), abserr 0 and step h, the scaled error is therefore
//   q = 2 b h^5 / 2080 / (relerr (2 + b h^5 / 5)),
// which lets a test choose q.
Model quartic(double b) {
    return [=](double t, const double*, double* yp) {
        yp[0] = b * t * t * t * t;
        yp[1] = 0.0;
        yp[2] = 0.0;
        yp[3] = 0.0;
    };
}
// The b that gives q for a step of 1 at this relerr.
double quarticCoefficientFor(long double q, long double relerr) {
    return double(2 * q * relerr / (2.0L / 2080 - q * relerr / 5));
}

// Derivatives of alternating sign and huge size: no step size makes the error small. With
// relerr 1e-10 the scaled error stays near 1e8 whatever the step (the candidate's own size
// grows with h like the error does), so every attempt is rejected with the smallest shrink.
Model noise() {
    return [](double, const double*, double* yp) {
        yp[0] = (callTimes.size() % 2 == 0) ? 1e30 : -1e30;
        yp[1] = 0.0;
        yp[2] = 0.0;
        yp[3] = 0.0;
    };
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

::testing::AssertionResult sameSavedState(const Rkf45SavedStateDouble& a,
                                          const Rkf45SavedStateDouble& b) {
    if (a.resumeFlag == b.resumeFlag && a.lastOutcome == b.lastOutcome &&
        a.startStage == b.startStage && a.crowdedCount == b.crowdedCount &&
        a.evalCount == b.evalCount && sameBits(a.stepSize, b.stepSize) &&
        sameBits(a.savedRelerr, b.savedRelerr) && sameBits(a.savedAbserr, b.savedAbserr)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "saved state differs: resumeFlag " << a.resumeFlag << "/" << b.resumeFlag
           << ", lastOutcome " << a.lastOutcome << "/" << b.lastOutcome << ", startStage "
           << a.startStage << "/" << b.startStage << ", crowdedCount " << a.crowdedCount << "/"
           << b.crowdedCount << ", evalCount " << a.evalCount << "/" << b.evalCount << ", stepSize "
           << a.stepSize << "/" << b.stepSize << ", savedRelerr " << a.savedRelerr << "/"
           << b.savedRelerr << ", savedAbserr " << a.savedAbserr << "/" << b.savedAbserr;
}

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        n_ = 4;
        setState(1, 1, 1, 1);
        for (int k = 4; k < 8; ++k) {
            y_[k] = 0.0;
        }
        for (double& v : yp_) {
            v = 0.0;
        }
        t_ = 0.0;
        relerr_ = 1e-6;
        abserr_ = 1e-6;
        saved_ = Rkf45SavedStateDouble{};
        callTimes.clear();
        installedModel = constant(1, 1, 1, 1);
    }
    void TearDown() override { installedModel = nullptr; }

    int32_t call(int32_t flag, double target) {
        return rkf45Drive(saved_, system_, n_, y_, yp_, &t_, target, &relerr_, abserr_, flag);
    }

    // The driver as a running interval-mode (or single-step) integration leaves it.
    void primeRunning(double h, int32_t resumeFlag = 2, int32_t evalCount = 0) {
        saved_.resumeFlag = resumeFlag;
        saved_.lastOutcome = 0;
        saved_.startStage = 1;
        saved_.crowdedCount = 0;
        saved_.evalCount = evalCount;
        saved_.stepSize = h;
        saved_.savedRelerr = relerr_;
        saved_.savedAbserr = abserr_;
        installedModel(t_, y_, yp_);
    }

    void setState(double y0, double y1, double y2, double y3) {
        y_[0] = y0;
        y_[1] = y1;
        y_[2] = y2;
        y_[3] = y3;
    }

    // Times at which attempt i (counted from the first model call of interest) evaluated its
    // fourth stage, t + h: from t = 0 that is h itself.
    static double fourthStageTime(std::size_t firstCall, std::size_t attempt) {
        return callTimes.at(firstCall + 5 * attempt + 3);
    }

    struct Snapshot {
        Rkf45SavedStateDouble saved;
        std::vector<double> y, yp;
        double t, relerr;
        std::size_t calls;
    };
    Snapshot snapshot() const {
        return {saved_,
                std::vector<double>(y_, y_ + 8),
                std::vector<double>(yp_, yp_ + 8),
                t_,
                relerr_,
                callTimes.size()};
    }
    void expectUnchangedSince(const Snapshot& s, const char* what) const {
        EXPECT_TRUE(sameSavedState(saved_, s.saved)) << what;
        // Bit for bit: a NaN left in place is unchanged too.
        EXPECT_EQ(std::memcmp(y_, s.y.data(), sizeof y_), 0) << what << ": y changed";
        EXPECT_EQ(std::memcmp(yp_, s.yp.data(), sizeof yp_), 0) << what << ": yp changed";
        EXPECT_TRUE(sameBits(t_, s.t)) << what;
        EXPECT_TRUE(sameBits(relerr_, s.relerr)) << what;
        EXPECT_EQ(callTimes.size(), s.calls) << what << ": the model was evaluated";
    }

    Rkf45SavedStateDouble saved_;
    const Rkf45System<PlainModel> system_{recordingModel, 4};
    int32_t n_ = 4;
    double y_[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    double yp_[8] = {};
    double t_ = 0.0;
    double relerr_ = 1e-6;
    double abserr_ = 1e-6;
};

}  // namespace

// ---- Load values, invalid input, protocol violations -------------------------------------------

TEST_F(DriverTest, ANeverStartedDriverContinuesFromTheCallersDerivativeWithAUnitStep) {
    // The load values say: no start made (startStage -1000), step size -1, resume flag -1000.
    // A continuation therefore chooses no initial step, takes |h| = 1 in the direction of the
    // interval and uses the derivative the caller hands in; resuming with 3, 4 or 5 takes the
    // resume flag -1000, which is single-step mode. y' = (1, 1, 1, 1) integrates exactly, so
    // every attempt is accepted and the step grows by 5.
    const struct {
        const char* what;
        int32_t flag;
        double target;
        int32_t expected;
        double reached;
    } cases[] = {
        {"2: interval mode, steps 1 then the remaining 4", 2, 5.0, 2, 5.0},
        {"3: resumes with -1000, one step of 1", 3, 5.0, -2, 1.0},
        {"4: resets the budget, resumes the same way", 4, 5.0, -2, 1.0},
        {"5 with abserr > 0: the same", 5, 5.0, -2, 1.0},
        {"-2: single-step mode", -2, 5.0, -2, 1.0},
        {"2 on its own target: refused, no 3 came before", 2, 0.0, 8, 0.0},
    };
    for (const auto& c : cases) {
        SetUp();
        yp_[0] = yp_[1] = yp_[2] = yp_[3] = 1.0;  // the caller's derivative, used as it is
        EXPECT_EQ(call(c.flag, c.target), c.expected) << c.what;
        EXPECT_EQ(t_, c.reached) << c.what;
        if (c.expected != 8) {
            EXPECT_EQ(callTimes.front(), 0.25)
                << c.what << ": the first evaluation is a stage of h = 1";
            EXPECT_EQ(y_[0], 1.0 + c.reached) << c.what;
        }
    }
}

TEST_F(DriverTest, InvalidInputAnswersEightAndChangesNothing) {
    const struct {
        const char* what;
        int32_t n;
        double relerr, abserr;
        int32_t flag;
    } cases[] = {
        {"n 0", 0, 1e-6, 1e-6, 1},
        {"n -1", -1, 1e-6, 1e-6, 1},
        {"n 3, fewer than the model writes", 3, 1e-6, 1e-6, 1},
        {"n 1", 1, 1e-6, 1e-6, 2},
        {"negative relerr", 4, -1e-9, 1e-6, 1},
        {"negative abserr", 4, 1e-6, -1e-9, 1},
        {"flag 0", 4, 1e-6, 1e-6, 0},
        {"flag 9", 4, 1e-6, 1e-6, 9},
        {"flag -3", 4, 1e-6, 1e-6, -3},
        {"flag INT_MIN", 4, 1e-6, 1e-6, INT_MIN},
        {"flag INT_MAX", 4, 1e-6, 1e-6, INT_MAX},
    };
    for (bool running : {false, true}) {
        for (const auto& c : cases) {
            SetUp();
            if (running) {
                ASSERT_EQ(call(SKELVANE_FLAG_START, 1.0), SKELVANE_FLAG_REACHED);
            }
            n_ = c.n;
            relerr_ = c.relerr;
            abserr_ = c.abserr;
            const Snapshot before = snapshot();
            EXPECT_EQ(call(c.flag, t_ + 1.0), SKELVANE_FLAG_INVALID)
                << c.what << (running ? ", running" : "");
            expectUnchangedSince(before, c.what);
        }
    }
}

TEST_F(DriverTest, NonFiniteInputAnswersEightAndChangesNothing) {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    struct Case {
        const char* what;
        std::function<void(double& target)> spoil;  // changes the fixture or the target
    };
    const Case cases[] = {
        {"t NaN", [&](double&) { t_ = nan; }},
        {"t +inf", [&](double&) { t_ = inf; }},
        {"t -inf", [&](double&) { t_ = -inf; }},
        {"target NaN", [&](double& target) { target = nan; }},
        {"target +inf", [&](double& target) { target = inf; }},
        {"target -inf", [&](double& target) { target = -inf; }},
        {"relerr NaN", [&](double&) { relerr_ = nan; }},
        {"relerr +inf", [&](double&) { relerr_ = inf; }},
        {"abserr NaN", [&](double&) { abserr_ = nan; }},
        {"abserr +inf", [&](double&) { abserr_ = inf; }},
        {"y[0] NaN", [&](double&) { y_[0] = nan; }},
        {"y[1] +inf", [&](double&) { y_[1] = inf; }},
        {"y[2] -inf", [&](double&) { y_[2] = -inf; }},
        {"y[3] NaN", [&](double&) { y_[3] = nan; }},
        {"y[5] NaN with n = 6",
         [&](double&) {
             n_ = 6;
             y_[5] = nan;
         }},
    };
    for (bool running : {false, true}) {
        for (int32_t flag : {1, 2, 4}) {
            if (!running && flag != 1) {
                continue;
            }
            for (const Case& c : cases) {
                SetUp();
                if (running) {
                    ASSERT_EQ(call(SKELVANE_FLAG_START, 1.0), SKELVANE_FLAG_REACHED);
                }
                double target = t_ + 1.0;
                c.spoil(target);
                const Snapshot before = snapshot();
                EXPECT_EQ(call(flag, target), SKELVANE_FLAG_INVALID) << c.what << ", flag " << flag;
                expectUnchangedSince(before, c.what);
            }
        }
    }
    // Entries past n are not the caller's: they may hold anything.
    SetUp();
    y_[4] = nan;
    EXPECT_EQ(call(SKELVANE_FLAG_START, 1.0), SKELVANE_FLAG_REACHED);
}

TEST_F(DriverTest, ProtocolViolationsAnswerEightAndChangeNothing) {
    const struct {
        const char* what;
        int32_t flag;
        double abserr;
        double interval;
    } cases[] = {
        {"flag 6", 6, 1e-6, 1.0},
        {"flag 7", 7, 1e-6, 1.0},
        {"flag 8", 8, 1e-6, 1.0},
        {"flag -6 is out of range too", -6, 1e-6, 1.0},
        {"flag 5 while abserr is 0", 5, 0.0, 1.0},
        {"flag 2 on its own target", 2, 1e-6, 0.0},
        {"flag -2 on its own target", -2, 1e-6, 0.0},
        {"flag 3 on its own target", 3, 1e-6, 0.0},
        {"flag 4 on its own target", 4, 1e-6, 0.0},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(call(SKELVANE_FLAG_START, 1.0), SKELVANE_FLAG_REACHED);
        abserr_ = c.abserr;
        const Snapshot before = snapshot();
        EXPECT_EQ(call(c.flag, t_ + c.interval), SKELVANE_FLAG_INVALID) << c.what;
        expectUnchangedSince(before, c.what);
        abserr_ = 1e-6;
        EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, t_ + 1.0), SKELVANE_FLAG_REACHED)
            << "a valid flag continues after " << c.what;
    }
}

// ---- Relative-tolerance floor and flag 3 -------------------------------------------------------

TEST_F(DriverTest, RelerrBelowTheFloorIsRaisedWithoutIntegrating) {
    EXPECT_NEAR(kRelerrFloor, 1.00044408920985e-12, 1e-26);
    const struct {
        double relerr;
        bool raised;
    } cases[] = {
        {0.0, true},
        {1e-13, true},
        {std::nextafter(kRelerrFloor, 0.0), true},
        {kRelerrFloor, false},  // equal to the floor passes
        {std::nextafter(kRelerrFloor, 1.0), false},
    };
    for (const auto& c : cases) {
        SetUp();
        relerr_ = c.relerr;
        abserr_ = 1e-9;
        const Snapshot before = snapshot();
        const int32_t r = call(SKELVANE_FLAG_START, 1.0);
        if (!c.raised) {
            EXPECT_EQ(r, 2) << c.relerr;
            EXPECT_EQ(relerr_, c.relerr);
            continue;
        }
        EXPECT_EQ(r, 3) << c.relerr;
        EXPECT_EQ(relerr_, kRelerrFloor);
        EXPECT_TRUE(sameBits(t_, before.t));
        EXPECT_EQ(std::vector<double>(y_, y_ + 8), before.y);
        EXPECT_EQ(callTimes.size(), 0u) << "nothing evaluated";
        EXPECT_EQ(saved_.lastOutcome, 3);
        EXPECT_EQ(saved_.resumeFlag, 1);
        EXPECT_TRUE(sameBits(saved_.savedRelerr, c.relerr)) << "taken before the raise";
        EXPECT_EQ(saved_.savedAbserr, 1e-9);
        EXPECT_EQ(saved_.startStage, -1000) << "the start itself was not made";
    }
}

TEST_F(DriverTest, AfterThreeTheInterruptedStartIsRedone) {
    const struct {
        int32_t start, resumeWith, expected;
    } cases[] = {
        {1, 3, 2}, {1, 2, 2}, {1, -2, 2}, {1, 4, 2}, {1, 5, 2}, {-1, 3, -2}, {-1, 2, -2},
    };
    for (const auto& c : cases) {
        SetUp();
        relerr_ = 0.0;
        ASSERT_EQ(call(c.start, 10.0), SKELVANE_FLAG_RELERR_RAISED);
        yp_[0] = 99.0;  // stale: a redone start evaluates it afresh
        EXPECT_EQ(call(c.resumeWith, 10.0), c.expected)
            << "start " << c.start << ", resumed with " << c.resumeWith;
        ASSERT_FALSE(callTimes.empty());
        EXPECT_EQ(callTimes[0], 0.0) << "the start evaluates the model at t";
        EXPECT_EQ(saved_.startStage, 1);
        EXPECT_EQ(saved_.resumeFlag, c.start < 0 ? -2 : 2);
        EXPECT_EQ(saved_.lastOutcome, 0);
        EXPECT_EQ(yp_[0], 1.0);
    }
}

TEST_F(DriverTest, AfterThreeOnAContinuationTheIntegrationSimplyGoesOn) {
    ASSERT_EQ(call(SKELVANE_FLAG_START, 1.0), SKELVANE_FLAG_REACHED);
    const int32_t evaluationsSoFar = saved_.evalCount;
    const double stepSoFar = saved_.stepSize;
    relerr_ = 0.0;
    ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.0), SKELVANE_FLAG_RELERR_RAISED);
    EXPECT_EQ(saved_.evalCount, evaluationsSoFar);
    EXPECT_EQ(saved_.stepSize, stepSoFar);
    const std::size_t firstCall = callTimes.size();
    EXPECT_EQ(call(SKELVANE_FLAG_RELERR_RAISED, 2.0), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(t_, 2.0);
    EXPECT_GT(callTimes.at(firstCall), 1.0) << "no start: the first evaluation is a stage";
    EXPECT_EQ(saved_.resumeFlag, 2);
    EXPECT_EQ(saved_.evalCount,
              evaluationsSoFar + static_cast<int32_t>(callTimes.size() - firstCall));
}

TEST_F(DriverTest, OnItsOwnTargetAContinuationIsAcceptedOnlyAfterThree) {
    relerr_ = 0.0;
    ASSERT_EQ(call(SKELVANE_FLAG_START, 0.0), SKELVANE_FLAG_RELERR_RAISED);
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 0.0), SKELVANE_FLAG_REACHED)
        << "after a 3, t = T passes and the start is redone";
    EXPECT_EQ(callTimes.size(), 1u);
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 0.0), SKELVANE_FLAG_INVALID)
        << "otherwise t = T is invalid";
}

// ---- Starts ------------------------------------------------------------------------------------

TEST_F(DriverTest, AStartOnItsOwnTargetOnlyEvaluatesAndTheNextCallChoosesTheStep) {
    for (int32_t start : {1, -1}) {
        SetUp();
        setState(1, 2, 3, 4);
        EXPECT_EQ(call(start, 0.0), SKELVANE_FLAG_REACHED);
        EXPECT_EQ(callTimes.size(), 1u);
        EXPECT_EQ(t_, 0.0);
        EXPECT_EQ(yp_[2], 1.0);
        EXPECT_EQ(saved_.startStage, 0);
        EXPECT_EQ(saved_.crowdedCount, 0);
        EXPECT_EQ(saved_.evalCount, 1);
        EXPECT_EQ(saved_.resumeFlag, start);

        // The continuation resumes with the start's mode and chooses the initial step; it
        // does not start again.
        const int32_t r = call(SKELVANE_FLAG_CONTINUE, 10.0);
        EXPECT_EQ(r, start < 0 ? -2 : 2) << "start " << start;
        EXPECT_GT(callTimes.at(1), 0.0) << "no second start evaluation";
        EXPECT_EQ(saved_.startStage, 1);
        EXPECT_EQ(saved_.resumeFlag, start < 0 ? -2 : 2);
    }
}

TEST_F(DriverTest, InitialStepSizeFollowsTheTolerancesAndTheDerivatives) {
    const double dtMin10 = 26 * kEps * 10;
    struct Case {
        const char* what;
        double y[4], d[4];
        double relerr, abserr, t0, target;
        double expectedH;
    };
    const auto reduced = [](double y, double relerr, double abserr, double d) {
        return std::pow((std::fabs(y) * relerr + abserr) / std::fabs(d), 0.2);
    };
    const Case cases[] = {
        {"no derivative: the whole interval", {1, 1, 1, 1}, {0, 0, 0, 0}, 1e-6, 1e-6, 0, 8, 8},
        {"one component reduces it",
         {1, 1, 1, 1},
         {0, 0, 1e3, 0},
         1e-6,
         1e-6,
         0,
         1,
         reduced(1, 1e-6, 1e-6, 1e3)},
        {"each component reduces the step the previous one left",
         {1, 0, 2, 4},
         {10, 0, -1e3, 1e4},
         1e-6,
         1e-6,
         0,
         1,
         reduced(4, 1e-6, 1e-6, 1e4)},
        {"a later, weaker component keeps it",
         {1, 1, 1, 1},
         {1e4, 0, 10, 0},
         1e-6,
         1e-6,
         0,
         1,
         reduced(1, 1e-6, 1e-6, 1e4)},
        {"no positive tolerance: the smallest step of the interval",
         {0, 0, 0, 0},
         {1, 1, 1, 1},
         1e-6,
         0,
         0,
         10,
         dtMin10},
        {"no positive tolerance, |t| larger than |dt|",
         {0, 0, 0, 0},
         {1, 1, 1, 1},
         1e-6,
         0,
         1024,
         1025,
         26 * kEps * 1024},
        {"no positive tolerance, backwards",
         {0, 0, 0, 0},
         {1, 1, 1, 1},
         1e-6,
         0,
         -2,
         -1026,
         -26 * kEps * 1024},
        {"reduced below the smallest step",
         {1, 1, 1, 1},
         {1e300, 0, 0, 0},
         1e-6,
         1e-6,
         0,
         1,
         26 * kEps * 1},
    };
    for (const Case& c : cases) {
        for (int32_t start : {1, -1}) {
            SetUp();
            setState(c.y[0], c.y[1], c.y[2], c.y[3]);
            installedModel = constant(c.d[0], c.d[1], c.d[2], c.d[3]);
            relerr_ = c.relerr;
            abserr_ = c.abserr;
            t_ = c.t0;
            call(start, c.target);
            // The first attempt's fourth stage is at t + h.
            ASSERT_GE(callTimes.size(), 6u) << c.what;
            EXPECT_DOUBLE_EQ(callTimes[4] - c.t0, c.expectedH) << c.what;
            EXPECT_EQ(callTimes[4], c.t0 + c.expectedH) << c.what;
            EXPECT_EQ(saved_.resumeFlag, start < 0 ? -2 : 2) << c.what;
        }
    }
}

TEST_F(DriverTest, TheCarriedStepTakesTheDirectionOfTheNextInterval) {
    installedModel = constant(1, -2, 0.5, 4);
    ASSERT_EQ(call(SKELVANE_FLAG_START, 4.0), SKELVANE_FLAG_REACHED);
    ASSERT_GT(saved_.stepSize, 0.0);
    const std::size_t firstCall = callTimes.size();
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 1.0), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(t_, 1.0);
    for (std::size_t i = firstCall; i < callTimes.size(); ++i) {
        EXPECT_LT(callTimes[i], 4.0);
        EXPECT_GE(callTimes[i], 1.0);
    }
    EXPECT_LT(saved_.stepSize, 0.0);
    // y' is constant: y(1) = y(0) + d, whatever path the steps took.
    EXPECT_DOUBLE_EQ(y_[1], 1.0 - 2.0);
    EXPECT_DOUBLE_EQ(y_[3], 1.0 + 4.0);
}

// ---- The step loop -----------------------------------------------------------------------------

TEST_F(DriverTest, TheIntervalEndIsReachedByLandingOrBySplittingTheRemainder) {
    // Carried step 1, constant derivative (every step accepted, the next one 5 times larger).
    const struct {
        double target;
        std::vector<double> stepEnds;
    } cases[] = {
        {0.8, {0.8}},        // |dt| <= |h|: the step is dt
        {1.0, {1.0}},        // equal: still dt
        {1.5, {0.75, 1.5}},  // |h| < |dt| < 2|h|: half of dt first
        {1.9375, {0.96875, 1.9375}},
        {2.0, {1.0, 2.0}},  // |dt| = 2|h|: h unchanged
        {3.0, {1.0, 3.0}},
        {-1.5, {-0.75, -1.5}},
    };
    for (const auto& c : cases) {
        SetUp();
        primeRunning(1.0);
        EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, c.target), SKELVANE_FLAG_REACHED) << c.target;
        EXPECT_EQ(t_, c.target);
        // After each accepted step the model is evaluated at the new t: every sixth call.
        std::vector<double> ends;
        for (std::size_t i = 6; i <= callTimes.size(); i += 6) {
            ends.push_back(callTimes[i - 1]);
        }
        EXPECT_EQ(ends, c.stepEnds) << "target " << c.target;
        EXPECT_EQ(callTimes.size() % 6, 0u) << "whole steps, none rejected";
    }
}

TEST_F(DriverTest, ARejectedLastStepOfAnIntervalDoesNotLandOnTheTarget) {
    // The carried step 1 covers the interval to 0.9, so the attempt is meant to end it, but
    // the quartic's error at 0.9 is about 5.9 tolerances: it is rejected and retried shorter.
    // The shorter step must not land on the target. The fifth-order solution integrates
    // t^4 exactly, so at the target y0 is the closed form 1 + b T^5 / 5 to rounding.
    const double relerr = 1e-10;
    const double b = quarticCoefficientFor(10.0L, relerr);
    const double target = 0.9;
    relerr_ = relerr;
    abserr_ = 0.0;
    installedModel = quartic(b);
    primeRunning(1.0);
    callTimes.clear();
    int32_t answer = call(SKELVANE_FLAG_CONTINUE, target);
    for (int calls = 1; calls < 50 && answer == SKELVANE_FLAG_BUDGET_USED; ++calls) {
        answer = call(SKELVANE_FLAG_CONTINUE, target);
    }
    ASSERT_EQ(answer, SKELVANE_FLAG_REACHED);
    ASSERT_GE(callTimes.size(), 11u);
    EXPECT_EQ(fourthStageTime(0, 0), target) << "the first attempt was meant to end the interval";
    EXPECT_LT(fourthStageTime(0, 1), target) << "and was retried shorter";
    EXPECT_EQ(t_, target);
    const double exact = 1.0 + b * std::pow(target, 5) / 5.0;
    EXPECT_NEAR(y_[0], exact, 1e-14 * exact) << "y belongs to the target, not to a shorter step";
}

TEST_F(DriverTest, ReachingTheTargetSetsTheTimeToItExactly) {
    t_ = 0.7;
    primeRunning(4.0);
    ASSERT_NE(0.7 + (2.9 - 0.7), 2.9) << "t + dt must miss T for this case";
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.9), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(callTimes.size(), 6u) << "one step of dt";
    EXPECT_TRUE(sameBits(t_, 2.9));
}

TEST_F(DriverTest, ARejectedStepShrinksByTheSafetyFactorOrByAtMostTen) {
    const double relerr = 1e-10;
    const long double qs[] = {1e6L, 7e4L, 5e4L, 10.0L, 1.5L};
    for (long double q : qs) {
        SetUp();
        relerr_ = relerr;
        abserr_ = 0.0;
        installedModel = quartic(quarticCoefficientFor(q, relerr));
        primeRunning(1.0, -2);
        ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE_STEPWISE, 100.0), SKELVANE_FLAG_STEP_TAKEN)
            << double(q);
        ASSERT_GE(callTimes.size(), 10u);
        EXPECT_EQ(fourthStageTime(0, 0), 1.0);
        const double h2 = fourthStageTime(0, 1);
        if (q >= 59049) {
            EXPECT_EQ(h2, 0.1) << "q " << double(q) << ": exactly one tenth";
        } else {
            const double s = double(0.9L / std::pow(q, 0.2L));
            EXPECT_NEAR(h2, s, 1e-12) << "q " << double(q);
        }
    }
}

TEST_F(DriverTest, AnAcceptedStepGrowsByTheSafetyFactorOrByAtMostFive) {
    const double relerr = 1e-10;
    const long double qs[] = {1e-5L, 1.8e-4L, 2e-4L, 1e-2L, 0.5L, 0.99L};
    for (long double q : qs) {
        SetUp();
        relerr_ = relerr;
        abserr_ = 0.0;
        installedModel = quartic(quarticCoefficientFor(q, relerr));
        primeRunning(1.0, -2);
        ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE_STEPWISE, 100.0), SKELVANE_FLAG_STEP_TAKEN)
            << double(q);
        EXPECT_EQ(callTimes.size(), 6u) << "one attempt, accepted";
        EXPECT_EQ(t_, 1.0);
        if (q <= 0.0001889568L) {
            EXPECT_EQ(saved_.stepSize, 5.0) << "q " << double(q);
        } else {
            EXPECT_NEAR(saved_.stepSize, double(0.9L / std::pow(q, 0.2L)), 1e-12)
                << "q " << double(q);
        }
    }
}

TEST_F(DriverTest, AStepThatNeededARetryIsNeverFollowedByALargerOne) {
    // The first attempt sees noise and is rejected (h 1 -> 0.1); the retry sees a constant
    // derivative, so its error is 0 and would allow five times the step.
    relerr_ = 1e-10;
    installedModel = [](double t, const double* y, double* yp) {
        if (callTimes.size() <= 5) {
            noise()(t, y, yp);
        } else {
            constant(0, 0, 0, 0)(t, y, yp);
        }
    };
    primeRunning(1.0, -2);
    yp_[0] = 0.0;
    ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE_STEPWISE, 100.0), SKELVANE_FLAG_STEP_TAKEN);
    EXPECT_EQ(callTimes.size(), 11u) << "one rejected and one accepted attempt";
    EXPECT_EQ(t_, 0.1);
    EXPECT_EQ(saved_.stepSize, 0.1) << "growth is capped at 1 after a rejection";
}

TEST_F(DriverTest, TooSmallAStepGivesSixAndLeavesTheLastAcceptedStep) {
    t_ = 1.0;
    relerr_ = 1e-10;
    installedModel = noise();
    primeRunning(1e-3);
    callTimes.clear();
    const Snapshot before = snapshot();
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.0), SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    const double hmin = 26 * kEps * 1.0;
    int attempts = 0;
    for (double h = 1e-3; !(h < hmin); h = 0.1 * h) {
        ++attempts;
    }
    EXPECT_EQ(callTimes.size(), std::size_t(5 * attempts)) << "every attempt rejected";
    EXPECT_EQ(saved_.lastOutcome, 6);
    EXPECT_LT(saved_.stepSize, hmin);
    EXPECT_GE(saved_.stepSize * 10.5, hmin);
    EXPECT_EQ(saved_.evalCount, 5 * attempts);
    EXPECT_TRUE(sameBits(t_, before.t));
    EXPECT_EQ(std::vector<double>(y_, y_ + 8), before.y);
    EXPECT_EQ(std::vector<double>(yp_, yp_ + 8), before.yp);
}

TEST_F(DriverTest, AnAttemptWhoseEstimateIsNotANumberIsRejectedWithTheSmallestShrink) {
    // From t = 0 the first attempt's step h0 meets the trouble; the retry's step must be
    // exactly a tenth of it, which stays clear of the trouble and is accepted.
    const double nan = std::nan("");
    struct Case {
        const char* what;
        double h0;
        double y0;
        Model model;
    };
    const Case cases[] = {
        {"NaN derivative in the last component", 1.0, 1.0,
         [nan](double t, const double*, double* yp) {
             constant(1, 1, 1, 1)(t, nullptr, yp);
             if (t > 0.3) {
                 yp[3] = nan;
             }
         }},
        // The largest ratio so far is kept unless a later one is larger: a NaN first ratio
        // followed by finite ones would vanish from the maximum.
        {"NaN in the first component, the rest finite", 1.0, 1.0,
         [nan](double t, const double*, double* yp) {
             constant(1, 1, 1, 1)(t, nullptr, yp);
             if (t > 0.3) {
                 yp[0] = nan;
             }
         }},
        // Every stage derivative is the same, so the error combination is exactly 0: only the
        // candidate itself shows that 1.5e308 + 1e7 * 1e301 overflows (1e6 * 1e301 does not).
        {"an infinite candidate entry with a zero error estimate", 1e7, 1.5e308,
         constant(1e301, 1, 1, 1)},
    };
    for (const Case& c : cases) {
        SetUp();
        y_[0] = c.y0;
        installedModel = c.model;
        primeRunning(c.h0, -2);
        callTimes.clear();
        ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE_STEPWISE, 1e9), SKELVANE_FLAG_STEP_TAKEN) << c.what;
        ASSERT_EQ(callTimes.size(), 11u) << c.what << ": one rejected and one accepted attempt";
        EXPECT_EQ(fourthStageTime(0, 0), c.h0) << c.what;
        EXPECT_EQ(fourthStageTime(0, 1), 0.1 * c.h0) << c.what << ": exactly one tenth";
        EXPECT_EQ(t_, 0.1 * c.h0) << c.what;
        for (int k = 0; k < 4; ++k) {
            EXPECT_TRUE(std::isfinite(y_[k]) && std::isfinite(yp_[k])) << c.what << " " << k;
        }
    }
}

TEST_F(DriverTest, WhereNoStepSizeCanHelpTheCallEndsWithSixAtTheLastAcceptedStep) {
    const double nan = std::nan("");
    const double t0 = 1048576.0;  // 2^20: an interval of 2^-30 takes the Euler path
    struct Case {
        const char* what;
        double startTime;
        double y0;
        double y0Derivative;           // of the model the flight was running with
        std::function<void()> before;  // what comes between the start and the failing call
        int32_t flag;
        double target;
        double stepAfter;  // the saved step size where the case fixes it, else 0
    };
    const Case cases[] = {
        // At once: one attempt, one tenth of the step, and no more shrinking.
        {"the derivative where the step starts is not finite", 0.0, 1.0, 1.0, [&] { yp_[1] = nan; },
         SKELVANE_FLAG_CONTINUE, 1.0, 0.1 * 1e-3},
        // A start on its own target leaves a finite derivative behind; the model then turns
        // NaN. At t = 0 the smallest step is 0, so only t + h == t ends the shrinking (else
        // the budget would run out and answer 4).
        {"a stale finite derivative at t = 0", 0.0, 1.0, 1.0,
         [&] {
             ASSERT_EQ(call(SKELVANE_FLAG_START, t_), SKELVANE_FLAG_REACHED);
             installedModel = constant(nan, nan, nan, nan);
         },
         SKELVANE_FLAG_CONTINUE, 1.0, 0.0},
        {"the Euler step's derivative is not finite", t0, 1.0, 1.0,
         [&] { installedModel = constant(nan, nan, nan, nan); }, SKELVANE_FLAG_CONTINUE,
         t0 + std::ldexp(1.0, -30), 0.0},
        {"the Euler step's state overflows", 1e300, 1.7e308, 1e308, [] {}, SKELVANE_FLAG_CONTINUE,
         1e300 * (1 + kEps), 0.0},
    };
    for (const Case& c : cases) {
        SetUp();
        t_ = c.startTime;
        y_[0] = c.y0;
        installedModel = constant(c.y0Derivative, 1, 1, 1);
        primeRunning(1e-3);
        c.before();
        const Snapshot before = snapshot();
        EXPECT_EQ(call(c.flag, c.target), SKELVANE_FLAG_ACCURACY_UNREACHABLE) << c.what;
        EXPECT_EQ(saved_.lastOutcome, SKELVANE_FLAG_ACCURACY_UNREACHABLE) << c.what;
        EXPECT_TRUE(sameBits(t_, before.t)) << c.what;
        EXPECT_EQ(std::memcmp(y_, before.y.data(), sizeof y_), 0) << c.what << ": y changed";
        EXPECT_EQ(std::memcmp(yp_, before.yp.data(), sizeof yp_), 0) << c.what << ": yp changed";
        if (c.stepAfter != 0.0) {
            EXPECT_EQ(saved_.stepSize, c.stepAfter) << c.what;
        }
    }
}

TEST_F(DriverTest, AFlightCreepsUpToWhereItsDerivativeTurnsNaNThenAnswersSix) {
    // Past t = 0.55 the model answers NaN: every attempt that reaches past it is rejected and
    // retried at a tenth of the step, the flight goes on below it until the step is too small
    // for its time, and nothing past it is ever accepted.
    const double boundary = 0.55;
    installedModel = [boundary](double t, const double*, double* yp) {
        constant(1, 1, 1, 1)(t, nullptr, yp);
        if (t > boundary) {
            yp[3] = std::nan("");
        }
    };
    int32_t flag = SKELVANE_FLAG_START;
    int32_t answer = 0;
    for (int call_ = 0; call_ < 20; ++call_) {
        answer = call(flag, 1.0);
        if (answer != SKELVANE_FLAG_BUDGET_USED) {
            break;
        }
        flag = SKELVANE_FLAG_BUDGET_USED;
    }
    EXPECT_EQ(answer, SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_LE(t_, boundary);
    EXPECT_GT(t_, boundary - 1e-9) << "the flight went on up to the boundary";
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(std::isfinite(y_[k]) && std::isfinite(yp_[k])) << k;
    }
    EXPECT_LT(std::fabs(saved_.stepSize), 26 * kEps * t_) << "too small a step for its time";
}

TEST_F(DriverTest, ANanDerivativeHandedToAContinuingCallGivesSixAndKeepsTheState) {
    ASSERT_EQ(call(SKELVANE_FLAG_START, 1.0), SKELVANE_FLAG_REACHED);
    yp_[2] = std::nan("");
    const Snapshot before = snapshot();
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.0), SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_EQ(callTimes.size() - before.calls, 5u) << "one attempt, then nothing";
    EXPECT_TRUE(sameBits(t_, before.t));
    EXPECT_EQ(std::vector<double>(y_, y_ + 8), before.y);
}

TEST_F(DriverTest, AReducedStepEqualToTheSmallestIsRetried) {
    t_ = 1.0;  // the smallest step is 26 eps exactly
    relerr_ = 1e-10;
    const double hmin = 26 * kEps;
    ASSERT_EQ(0.1 * (10 * hmin), hmin) << "one tenth of 10 hmin must round to hmin";
    installedModel = noise();
    primeRunning(10 * hmin);
    callTimes.clear();
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.0), SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    ASSERT_EQ(callTimes.size(), 10u) << "the attempt at exactly hmin was made";
    EXPECT_EQ(fourthStageTime(0, 1), 1.0 + hmin);
    EXPECT_EQ(saved_.stepSize, 0.1 * hmin);
}

TEST_F(DriverTest, ContinuingAfterSixNeedsARaisedToleranceOrAnExplicitResume) {
    const struct {
        int32_t flag;
        double relerrFactor, abserrFactor;
        bool continues;
        int32_t expected;
    } cases[] = {
        {2, 1, 1, false, 8}, {-2, 1, 1, false, 8}, {2, 0.5, 0.5, false, 8},
        {2, 2, 1, true, 2},  {2, 1, 2, true, 2},   {-2, 2, 1, true, -2},
        {3, 1, 1, true, 2},  {4, 1, 1, true, 2},   {5, 1, 1, true, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        t_ = 1.0;
        relerr_ = 1e-10;
        primeRunning(1e-3);  // yp from the constant model, which the continuation uses again
        installedModel = noise();
        ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.0), SKELVANE_FLAG_ACCURACY_UNREACHABLE);
        installedModel = constant(1, 1, 1, 1);
        relerr_ *= c.relerrFactor;
        abserr_ *= c.abserrFactor;
        const Snapshot before = snapshot();
        EXPECT_EQ(call(c.flag, 2.0), c.expected)
            << "flag " << c.flag << ", relerr x" << c.relerrFactor << ", abserr x"
            << c.abserrFactor;
        if (!c.continues) {
            expectUnchangedSince(before, "refused continuation after a 6");
        } else {
            EXPECT_GT(t_, 1.0);
            EXPECT_EQ(saved_.lastOutcome, 0);
        }
    }
}

// ---- Tiny intervals, crowded output ------------------------------------------------------------

TEST_F(DriverTest, AnIntervalBelowTheSmallestStepIsOneEulerStep) {
    const double t0 = 1048576.0;  // 2^20: 26 eps |t| = 26 * 2^-32 exactly
    const double smallest = 26 * kEps * t0;
    const struct {
        int32_t flag;
        double dt;
        bool euler;
    } cases[] = {
        {1, std::ldexp(1.0, -30), true},
        {2, std::ldexp(1.0, -30), true},
        {2, -std::ldexp(1.0, -30), true},
        {-2, std::ldexp(1.0, -30), true},
        {2, smallest, true},
        {2, 2 * smallest, false},
    };
    for (const auto& c : cases) {
        SetUp();
        t_ = t0;
        setState(1, 2, 3, 4);
        installedModel = constant(1, -2, 0.5, 4);
        if (c.flag != 1) {
            primeRunning(1.0, c.flag, 10);
        }
        callTimes.clear();
        const double target = t0 + c.dt;
        ASSERT_EQ(target - t0, c.dt) << "the target must be exact";
        EXPECT_EQ(call(c.flag, target), SKELVANE_FLAG_REACHED) << c.dt;
        EXPECT_TRUE(sameBits(t_, target));
        if (!c.euler) {
            EXPECT_EQ(callTimes.size(), 6u) << "an ordinary step";
            continue;
        }
        const std::size_t expectedCalls = c.flag == 1 ? 2 : 1;
        ASSERT_EQ(callTimes.size(), expectedCalls) << c.dt;
        EXPECT_EQ(callTimes.back(), target) << "the derivative belongs to T";
        EXPECT_EQ(saved_.evalCount, c.flag == 1 ? 2 : 11);
        const double d[4] = {1, -2, 0.5, 4};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(y_[k], double(k + 1) + c.dt * d[k]) << k;  // exact: dyadic values
        }
    }
}

TEST_F(DriverTest, TheHundredthCrowdedCallAnswersSevenWithoutIntegrating) {
    const double dt = 1.0 / 64;
    ASSERT_EQ(call(SKELVANE_FLAG_START, dt),
              SKELVANE_FLAG_REACHED);  // the step is dt, so this call is not crowded
    EXPECT_EQ(saved_.crowdedCount, 0);
    for (int round = 0; round < 2; ++round) {
        for (int crowded = 1; crowded < 100; ++crowded) {
            ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, t_ + dt), SKELVANE_FLAG_REACHED)
                << "crowded call " << crowded;
            EXPECT_EQ(saved_.crowdedCount, crowded);
        }
        const Snapshot before = snapshot();
        EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, t_ + dt), SKELVANE_FLAG_CROWDED)
            << "round " << round;
        EXPECT_EQ(saved_.crowdedCount, 0);
        EXPECT_TRUE(sameBits(t_, before.t));
        EXPECT_EQ(std::vector<double>(y_, y_ + 8), before.y);
        EXPECT_EQ(callTimes.size(), before.calls) << "nothing integrated";
    }
}

TEST_F(DriverTest, CrowdedCallsNeedNotBeConsecutive) {
    const double dt = 1.0 / 64;
    ASSERT_EQ(call(SKELVANE_FLAG_START, dt), SKELVANE_FLAG_REACHED);
    for (int crowded = 1; crowded < 100; ++crowded) {
        ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, t_ + dt), SKELVANE_FLAG_REACHED);
        ASSERT_EQ(saved_.crowdedCount, crowded);
        // A roomy interval in between: not crowded, and it resets nothing.
        ASSERT_LT(std::fabs(saved_.stepSize), 2.0);
        ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, t_ + 1.0), SKELVANE_FLAG_REACHED);
        ASSERT_EQ(saved_.crowdedCount, crowded);
    }
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, t_ + dt), SKELVANE_FLAG_CROWDED);
}

TEST_F(DriverTest, AStepOfExactlyTwiceTheIntervalIsCrowded) {
    // |h| >= 2 |dt| counts, equality included: h 1 against an interval of 0.5 and of 0.5 + 2^-20.
    const struct {
        double target;
        bool crowded;
    } cases[] = {{0.5, true}, {0.5 + std::ldexp(1.0, -20), false}};
    for (const auto& c : cases) {
        SetUp();
        primeRunning(1.0);
        saved_.crowdedCount = 99;
        EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, c.target),
                  c.crowded ? SKELVANE_FLAG_CROWDED : SKELVANE_FLAG_REACHED)
            << c.target;
        EXPECT_EQ(saved_.crowdedCount, c.crowded ? 0 : 99) << c.target;
    }
}

TEST_F(DriverTest, ACrowdedCountThatStandsAtTheLimitAnswersSevenEvenOnARoomyInterval) {
    primeRunning(1.0);
    saved_.crowdedCount = 100;
    callTimes.clear();
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 1000.0), SKELVANE_FLAG_CROWDED);
    EXPECT_EQ(saved_.crowdedCount, 0);
    EXPECT_EQ(callTimes.size(), 0u);
}

// ---- Evaluation budget -------------------------------------------------------------------------

TEST_F(DriverTest, TheBudgetIsTestedOnlyBeforeAnAttempt) {
    const struct {
        int32_t primed, expectedCount, steps;
    } cases[] = {
        {2994, 3006, 2},
        {2995, 3001, 1},
        {3000, 3006, 1},
        {3001, 3001, 0},
    };
    for (const auto& c : cases) {
        SetUp();
        primeRunning(0.125, 2, c.primed);
        callTimes.clear();
        EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 1000.0), SKELVANE_FLAG_BUDGET_USED) << c.primed;
        EXPECT_EQ(saved_.evalCount, c.expectedCount) << c.primed;
        EXPECT_EQ(saved_.lastOutcome, 4);
        EXPECT_EQ(callTimes.size(), std::size_t(6 * c.steps));
        const double reached[] = {0.0, 0.125, 0.125 + 0.625};
        EXPECT_EQ(t_, reached[c.steps]) << "t belongs to the last accepted step";
    }
}

TEST_F(DriverTest, TheBudgetCountsEveryEvaluationAndIsResetToContinue) {
    installedModel = decayAndRotation;
    setState(1, 1, 0, 0);
    relerr_ = 1e-11;
    abserr_ = 1e-11;
    ASSERT_EQ(call(SKELVANE_FLAG_START, 1000.0), SKELVANE_FLAG_BUDGET_USED);
    EXPECT_EQ(saved_.evalCount, int32_t(callTimes.size())) << "a start counts 1";
    EXPECT_GT(saved_.evalCount, 3000);
    EXPECT_LE(saved_.evalCount, 3006);
    ASSERT_GT(t_, 0.0);
    ASSERT_LT(t_, 1000.0);
    // t, y and yp belong to the last accepted step.
    EXPECT_EQ(callTimes.back(), t_);
    EXPECT_EQ(yp_[0], -y_[0]);
    EXPECT_EQ(yp_[1], y_[2]);
    EXPECT_NEAR(y_[1], std::cos(t_), 1e-8);

    const struct {
        int32_t flag;
        int32_t expected;
    } resumes[] = {{4, 4}, {2, 4}, {-2, -2}};
    for (const auto& r : resumes) {
        const std::size_t firstCall = callTimes.size();
        EXPECT_EQ(call(r.flag, 1000.0), r.expected) << "flag " << r.flag;
        EXPECT_EQ(saved_.evalCount, int32_t(callTimes.size() - firstCall))
            << "flag " << r.flag << " reset the budget";
    }
}

// ---- Pure relative test, flag 5 ----------------------------------------------------------------

TEST_F(DriverTest, AZeroComponentWithoutAbsoluteToleranceGivesFive) {
    for (int32_t start : {1, -1}) {
        SetUp();
        setState(0, 0, 0, 0);
        installedModel = constant(0, 0, 0, 0);
        abserr_ = 0.0;
        EXPECT_EQ(call(start, 1.0), SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE);
        EXPECT_EQ(t_, 0.0);
        EXPECT_EQ(callTimes.size(), 6u) << "the start and one abandoned attempt";
        EXPECT_EQ(saved_.lastOutcome, 0) << "5 leaves it 0";
        EXPECT_EQ(saved_.evalCount, 6);

        EXPECT_EQ(call(SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE, 1.0), SKELVANE_FLAG_INVALID)
            << "5 needs abserr > 0";
        abserr_ = 1e-6;
        EXPECT_EQ(call(SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE, 1.0), start < 0 ? -2 : 2)
            << "resumes with the saved mode";
        EXPECT_GT(t_, 0.0);
    }
}

TEST_F(DriverTest, FlagFiveResumesTheSavedMode) {
    installedModel = decayAndRotation;
    setState(1, 1, 0, 0);
    ASSERT_EQ(call(SKELVANE_FLAG_START_STEPWISE, 10.0), SKELVANE_FLAG_STEP_TAKEN);
    EXPECT_EQ(call(SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE, 10.0), SKELVANE_FLAG_STEP_TAKEN)
        << "single-step mode carries on";
    ASSERT_EQ(call(SKELVANE_FLAG_START, 20.0), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(call(SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE, 30.0), SKELVANE_FLAG_REACHED);
}

// ---- Single-step mode --------------------------------------------------------------------------

TEST_F(DriverTest, SingleStepModeTakesOneStepPerCallAndEndsWithTwo) {
    installedModel = decayAndRotation;
    setState(1, 1, 0, 0);
    relerr_ = 1e-9;
    abserr_ = 1e-9;
    int32_t r = call(SKELVANE_FLAG_START_STEPWISE, 1.0);
    int calls = 1;
    double previous = 0.0;
    while (r == -2 && calls < 1000) {
        EXPECT_GT(t_, previous);
        EXPECT_LT(t_, 1.0);
        previous = t_;
        const std::size_t firstCall = callTimes.size();
        r = call(SKELVANE_FLAG_CONTINUE_STEPWISE, 1.0);
        const std::size_t used = callTimes.size() - firstCall;
        EXPECT_EQ(used % 5, 1u) << "whole attempts and one evaluation after the accepted step";
        ++calls;
    }
    EXPECT_EQ(r, 2);
    EXPECT_EQ(t_, 1.0);
    EXPECT_GT(calls, 3);
    EXPECT_EQ(saved_.resumeFlag, -2);

    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE_STEPWISE, 2.0), SKELVANE_FLAG_STEP_TAKEN)
        << "passing -2 again stays in single-step mode";
    EXPECT_EQ(call(SKELVANE_FLAG_CONTINUE, 2.0), SKELVANE_FLAG_REACHED)
        << "passing 2 goes back to interval mode";
    EXPECT_EQ(t_, 2.0);
}

// ---- Entries past the fourth, accuracy ---------------------------------------------------------

TEST_F(DriverTest, EntriesPastTheFourthGetAZeroDerivativeAndStayConstant) {
    installedModel = decayAndRotation;
    n_ = 6;
    setState(1, 1, 0, 0);
    y_[4] = 3.25;
    y_[5] = -7.5;
    yp_[4] = 99.0;
    yp_[5] = 99.0;
    ASSERT_EQ(call(SKELVANE_FLAG_START, 5.0), SKELVANE_FLAG_REACHED);
    ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, 10.0), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(y_[4], 3.25);
    EXPECT_EQ(y_[5], -7.5);
    EXPECT_TRUE(sameBits(yp_[4], 0.0));
    EXPECT_TRUE(sameBits(yp_[5], 0.0));

    // The first four entries come out exactly as without the extra ones.
    const std::vector<double> withExtra(y_, y_ + 4);
    SetUp();
    installedModel = decayAndRotation;
    setState(1, 1, 0, 0);
    ASSERT_EQ(call(SKELVANE_FLAG_START, 5.0), SKELVANE_FLAG_REACHED);
    ASSERT_EQ(call(SKELVANE_FLAG_CONTINUE, 10.0), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(std::vector<double>(y_, y_ + 4), withExtra);
}

TEST_F(DriverTest, DecayAndRotationStayWithinTheSumOfTheLocalTolerances) {
    // Each accepted step keeps its estimated local error within relerr |y| + abserr per
    // component, and the fifth-order solution that is propagated is more accurate than the
    // estimate. Decay damps earlier errors and rotation keeps their size, so after N steps the
    // error is at most N (relerr |y|max + abserr), with |y| <= 1 here. N is counted from the
    // evaluations: each accepted step costs at least six.
    installedModel = decayAndRotation;
    setState(1, 1, 0, 0);
    relerr_ = 1e-10;
    abserr_ = 1e-10;
    const double twoPi = 2 * 3.14159265358979323846;
    int32_t flag = 1;
    for (int i = 1; i <= 10; ++i) {
        const double target = twoPi * i / 10;
        ASSERT_EQ(call(flag, target), SKELVANE_FLAG_REACHED);
        flag = 2;
        const double steps = double(callTimes.size()) / 6;
        const double bound = steps * (relerr_ + abserr_);
        EXPECT_NEAR(y_[0], std::exp(-target), bound) << target;
        EXPECT_NEAR(y_[1], std::cos(target), bound) << target;
        EXPECT_NEAR(y_[2], -std::sin(target), bound) << target;
        EXPECT_EQ(y_[3], 0.0);
    }
}
