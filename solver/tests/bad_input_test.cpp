// What the drivers answer to input they cannot work with, through the loaded library: non-finite
// values are refused with 8 and change nothing, a trial step that overflows is shrunk and the
// flight goes on, derivatives that cannot be evaluated where a step starts answer 6, and the
// project's frame routine leaves every frame within its bound, whatever the input.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frame_protocol.h"
#include "limited_child.h"
#include "shot.h"
#include "simulation.h"
#include "skelvane_api.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using hostsupport::FrameOutcome;
using hostsupport::SingleFlight;

bool sameBits(const SingleFlight& a, const SingleFlight& b) {
    return std::memcmp(a.y, b.y, sizeof a.y) == 0 && std::memcmp(a.yp, b.yp, sizeof a.yp) == 0 &&
           std::memcmp(&a.t, &b.t, sizeof a.t) == 0 &&
           std::memcmp(&a.relerr, &b.relerr, sizeof a.relerr) == 0;
}

class BadInputTest : public SkelvaneTest {
  protected:
    hostsupport::Shot shot_;  // the default shot
    // The default simulation, whose frames go through the project's frame routine.
    const hostsupport::Simulation simulation_ = hostsupport::Simulation::defaultOne(api_);

    void startSimulation() {
        api_.selectRHS(1, 4, hostsupport::doubleModelParameters(shot_).data());
        ASSERT_EQ(api_.initSimDouble(4, -6, hostsupport::initialValues(shot_).data()),
                  SKELVANE_FLAG_START);
    }

    SingleFlight startSingle() {
        api_.selectRHS(1, 4, hostsupport::singleModelParameters(shot_).data());
        SingleFlight f;
        const std::array<float, 4> launch = hostsupport::launchState(shot_);
        std::copy(launch.begin(), launch.end(), f.y);
        f.relerr = 1e-6f;
        f.abserr = 1e-6f;
        return f;
    }

    FrameOutcome simulationFrame() { return simulation_.advanceFrame(readBack().t, kFrame); }

    FrameOutcome singleFrame(SingleFlight& f, int frame) {
        return simulation_.advanceSingleFrame(f, static_cast<float>(frame) * kFrame);
    }

    // Flies the simulation `frames` frames, every one of which must end at its end.
    void flySimulation(int frames) {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(simulationFrame().complete) << "frame " << i;
        }
    }

    bool sameReadback(const Readback& a, const Readback& b) const {
        return std::memcmp(&a.t, &b.t, sizeof a.t) == 0 &&
               std::memcmp(a.y, b.y, sizeof(float) * 4) == 0;
    }
};

}  // namespace

TEST_F(BadInputTest, NonFiniteSinglePrecisionInputIsRefusedAndTheFlightGoesOnAsIfItNeverCame) {
    // A spoiled value on the host's side for one call: the fixture's own field, or the target
    // or abserr, which go by value.
    struct Case {
        const char* what;
        std::function<void(SingleFlight&, float& target, float& abserr)> spoil;
    };
    std::vector<Case> cases;
    for (float bad : {kNan, kInf, -kInf}) {
        cases.push_back({"t", [bad](SingleFlight& f, float&, float&) { f.t = bad; }});
        cases.push_back({"target", [bad](SingleFlight&, float& target, float&) { target = bad; }});
        cases.push_back({"relerr", [bad](SingleFlight& f, float&, float&) { f.relerr = bad; }});
        cases.push_back({"abserr", [bad](SingleFlight&, float&, float& abserr) { abserr = bad; }});
        for (int k = 0; k < 4; ++k) {
            cases.push_back(
                {"a state entry", [bad, k](SingleFlight& f, float&, float&) { f.y[k] = bad; }});
        }
    }
    SingleFlight reference = startSingle();
    for (int frame = 1; frame <= 40; ++frame) {
        ASSERT_TRUE(singleFrame(reference, frame).complete);
    }

    SingleFlight flight = startSingle();
    for (int frame = 1; frame <= 40; ++frame) {
        if (frame == 20) {
            for (const Case& c : cases) {
                SingleFlight spoiled = flight;
                float target = static_cast<float>(frame) * kFrame;
                float abserr = flight.abserr;
                c.spoil(spoiled, target, abserr);
                const SingleFlight before = spoiled;
                EXPECT_EQ(api_.r4_rkf45(4, spoiled.y, spoiled.yp, &spoiled.t, target,
                                        &spoiled.relerr, abserr, SKELVANE_FLAG_CONTINUE),
                          SKELVANE_FLAG_INVALID)
                    << c.what;
                EXPECT_TRUE(sameBits(spoiled, before)) << c.what << ": the host's values changed";
            }
        }
        ASSERT_TRUE(singleFrame(flight, frame).complete);
    }
    EXPECT_TRUE(sameBits(flight, reference)) << "a refused call left a trace in the saved state";
}

TEST_F(BadInputTest, RefusedIntervalsAreNotStoredAndTheSimulationGoesOn) {
    // 150 frames; at t = 2 s (frame 120) a zero-length frame, then NaN and infinite ones.
    startSimulation();
    flySimulation(150);
    const Readback reference = readBack();

    startSimulation();
    flySimulation(120);
    const Readback atTwoSeconds = readBack();
    ASSERT_FLOAT_EQ(atTwoSeconds.t, 2.0f);
    for (float dt : {0.0f, kNan, kInf, -kInf, 1e-30f}) {
        EXPECT_EQ(api_.advanceSimDouble(dt), SKELVANE_FLAG_INVALID) << dt;
        EXPECT_TRUE(sameReadback(readBack(), atTwoSeconds)) << dt << " moved the simulation";
    }
    flySimulation(30);
    EXPECT_TRUE(sameReadback(readBack(), reference)) << "the refused frames changed the flight";
}

TEST_F(BadInputTest, NonFiniteToleranceOrStateIsRefusedUntilTheHostMendsIt) {
    // 10^309 is infinite in double: both tolerances are, and every advance is refused.
    startSimulation();
    api_.initSimDouble(4, 309, hostsupport::initialValues(shot_).data());
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID);
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID);
    EXPECT_EQ(readBack().t, 0.0f);
    api_.initSimDouble(4, -6, hostsupport::initialValues(shot_).data());
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);

    // A NaN state entry set mid-flight.
    flySimulation(10);
    const Readback before = readBack();
    std::vector<float> state(before.y, before.y + 4);
    state[1] = kNan;
    api_.setRKF_ICs(4, state.data());
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID);
    EXPECT_EQ(readBack().t, before.t);
    state[1] = before.y[1];
    api_.setRKF_ICs(4, state.data());
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED) << "the stored flag is still 2";
}

TEST_F(BadInputTest, NonFiniteDerivativesEndTheCallWithSixAtTheLastAcceptedStep) {
    struct Case {
        const char* what;
        int framesBefore;  // frames flown before the parameters go bad
        int parameter;
        float value;
    };
    const Case cases[] = {
        {"zero mass at the start", 0, 0, 0.0f},
        {"zero mass mid-flight", 30, 0, 0.0f},
        {"NaN drag coefficient mid-flight", 30, 2, kNan},
        {"NaN density at the start", 0, 3, kNan},
    };
    for (const Case& c : cases) {
        startSimulation();
        flySimulation(c.framesBefore);
        const Readback before = readBack();
        hostsupport::ModelParameters params = hostsupport::doubleModelParameters(shot_);
        params[static_cast<std::size_t>(c.parameter)] = c.value;
        api_.updateParams(params.data());
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_ACCURACY_UNREACHABLE) << c.what;
        const Readback after = readBack();
        EXPECT_TRUE(sameReadback(after, before))
            << c.what
            << ": the first attempt failed, "
               "so the last accepted step is the frame's start";
        // Restarting from the current state meets the same derivatives: the 6 persists until
        // the parameters are mended.
        api_.setSolverFlag(SKELVANE_FLAG_START);
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_ACCURACY_UNREACHABLE) << c.what;
        api_.updateParams(hostsupport::doubleModelParameters(shot_).data());
        api_.setSolverFlag(SKELVANE_FLAG_START);
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED) << c.what;
    }
}

TEST_F(BadInputTest, ShotsWhoseFirstTrialStepOverflowsShrinkItAndLand) {
    // Light or draggy shots: the first trial step is long enough for the stage speeds to
    // overflow (in float, or in double for the lightest masses). Each must fly to the ground.
    struct Case {
        const char* what;
        bool single;  // r4_rkf45 on host arrays, else advanceSimDouble
        double mass, speed, dragCoefficient;
        float framesPerSecond;
    };
    const Case cases[] = {
        {"float, 1e-4 kg, 60 fps", true, 1e-4, 30, 0.47, 60},
        {"float, 1e-3 kg at 100 m/s, 30 fps", true, 1e-3, 100, 0.47, 30},
        {"float, 1e-3 kg at 100 m/s, 20 fps", true, 1e-3, 100, 0.47, 20},
        {"float, Cd 100 and 0.01 kg, 60 fps", true, 0.01, 30, 100, 60},
        {"double, 1e-9 kg, 60 fps", false, 1e-9, 30, 0.47, 60},
        {"double, 1e-10 kg, 60 fps", false, 1e-10, 30, 0.47, 60},
    };
    for (const Case& c : cases) {
        shot_ = hostsupport::Shot{};
        shot_.mass = c.mass;
        shot_.speed = c.speed;
        shot_.dragCoefficient = c.dragCoefficient;
        const float dt = 1.0f / c.framesPerSecond;
        const int maxFrames = static_cast<int>(120 * c.framesPerSecond);
        SingleFlight single;
        if (c.single) {
            single = startSingle();
        } else {
            startSimulation();
        }
        float height = 0.0f;
        int frame = 0;
        std::string stops;
        while (frame < maxFrames && !(height < 0.0f) && stops.empty()) {
            ++frame;
            const FrameOutcome out = c.single
                                         ? simulation_.advanceSingleFrame(single, float(frame) * dt)
                                         : simulation_.advanceFrame(readBack().t, dt);
            if (out.needsHost()) {
                stops = hostsupport::flagInWords(out.flag);
            }
            height = c.single ? single.y[2] : readBack().y[2];
        }
        EXPECT_EQ(stops, "") << c.what << ", frame " << frame;
        EXPECT_LT(height, 0.0f) << c.what << ": back below the launch height";
    }
}

TEST_F(BadInputTest, DerivativesThatCannotBeEvaluatedWhereTheStepStartsGiveSix) {
    // After a start on its own target (an interval of 0), the derivative at t = 0 is the good
    // one; a zero mass set then makes every trial step NaN, and at t = 0 no smallest step ends
    // the shrinking: the step stops moving t instead.
    startSimulation();
    ASSERT_EQ(api_.advanceSimDouble(0.0f), SKELVANE_FLAG_REACHED);
    hostsupport::ModelParameters params = hostsupport::doubleModelParameters(shot_);
    params[0] = 0.0f;
    api_.updateParams(params.data());
    const Readback atStart = readBack();
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_TRUE(sameReadback(readBack(), atStart));

    // Late in a session the float driver takes one Euler step per frame (|dt| <= 26 eps t);
    // with a zero mass the derivative after it is not finite, so the step is not taken.
    SingleFlight f = startSingle();
    f.t = 6000.0f;
    ASSERT_EQ(api_.r4_rkf45(4, f.y, f.yp, &f.t, 6000.0f + kFrame, &f.relerr, f.abserr,
                            SKELVANE_FLAG_START),
              SKELVANE_FLAG_REACHED);
    params = hostsupport::singleModelParameters(shot_);
    params[0] = 0.0f;
    api_.updateParams(params.data());
    const SingleFlight before = f;
    EXPECT_EQ(api_.r4_rkf45(4, f.y, f.yp, &f.t, f.t + kFrame, &f.relerr, f.abserr,
                            SKELVANE_FLAG_CONTINUE),
              SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_TRUE(sameBits(f, before));

    // An entry that would overflow to infinity in an otherwise error-free step: no step is
    // accepted with it, however the call sequence goes on.
    const float drifting[SKELVANE_PARAMETER_COUNT] = {1.0f, 0.0f, 0.0f};
    api_.selectRHS(1, 4, drifting);
    float y[4] = {3e38f, 1e15f, 0.0f, 0.0f};
    float yp[4] = {};
    float t = 0.0f;
    float relerr = 1e-6f;
    int32_t answer = api_.r4_rkf45(4, y, yp, &t, 1e24f, &relerr, 1e30f, SKELVANE_FLAG_START);
    for (int call = 0; call < 100 && answer == SKELVANE_FLAG_BUDGET_USED; ++call) {
        answer = api_.r4_rkf45(4, y, yp, &t, 1e24f, &relerr, 1e30f, SKELVANE_FLAG_CONTINUE);
    }
    EXPECT_EQ(answer, SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_TRUE(std::isfinite(y[0]));
    EXPECT_LT(t, 1e24f);
}

TEST_F(BadInputTest, SinglePrecisionNonFiniteDerivativesGiveSix) {
    // A zero mass at the start.
    SingleFlight f = startSingle();
    hostsupport::ModelParameters params = hostsupport::singleModelParameters(shot_);
    params[0] = 0.0f;
    api_.updateParams(params.data());
    EXPECT_EQ(api_.r4_rkf45(4, f.y, f.yp, &f.t, kFrame, &f.relerr, f.abserr, SKELVANE_FLAG_START),
              SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_EQ(f.t, 0.0f);

    // A NaN derivative handed to a continuing call: nothing moves.
    f = startSingle();
    for (int frame = 1; frame <= 10; ++frame) {
        ASSERT_TRUE(singleFrame(f, frame).complete);
    }
    f.yp[3] = kNan;
    SingleFlight before = f;
    EXPECT_EQ(
        api_.r4_rkf45(4, f.y, f.yp, &f.t, 11 * kFrame, &f.relerr, f.abserr, SKELVANE_FLAG_CONTINUE),
        SKELVANE_FLAG_ACCURACY_UNREACHABLE);
    EXPECT_TRUE(sameBits(f, before));
}

TEST_F(BadInputTest, TheFrameRoutineEndsEveryFrameWithinItsBound) {
    // Each case sets a simulation up badly; the host flies 20 frames with the frame routine and
    // must get every frame back within the bound, with the flight stopping on 5, 6 or 8.
    struct Case {
        const char* what;
        std::function<void()> setUp;
        float dt;
        bool stops;  // the routine must report a flag the host has to act on
    };
    const Case cases[] = {
        {"NaN interval", [&] { startSimulation(); }, kNan, true},
        {"infinite interval", [&] { startSimulation(); }, kInf, true},
        {"zero mass",
         [&] {
             startSimulation();
             hostsupport::ModelParameters p = hostsupport::doubleModelParameters(shot_);
             p[0] = 0.0f;
             api_.updateParams(p.data());
         },
         kFrame, true},
        {"a flag the protocol forbids",
         [&] {
             startSimulation();
             api_.setSolverFlag(SKELVANE_FLAG_CROWDED);
         },
         kFrame, true},
        {"tolerances of 0",
         [&] {
             api_.selectRHS(1, 4, hostsupport::doubleModelParameters(shot_).data());
             std::array<float, SKELVANE_INITIAL_VALUE_COUNT> upwards{};
             upwards[3] = 30.0f;  // x and vx stay 0: a pure relative test is impossible
             api_.initSimDouble(4, -400, upwards.data());
         },
         kFrame, true},
        {"single-step mode, more steps a frame than the bound",
         [&] {
             startSimulation();
             api_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
         },
         1.0f, false},
    };
    for (const Case& c : cases) {
        c.setUp();
        bool stopped = false;
        for (int frame = 0; frame < 20 && !stopped; ++frame) {
            const FrameOutcome out = simulation_.advanceFrame(readBack().t, c.dt);
            ASSERT_LE(out.advances, hostsupport::kMaxAdvancesPerFrame) << c.what;
            stopped = out.needsHost();
        }
        EXPECT_EQ(stopped, c.stops) << c.what;
    }
}

TEST_F(BadInputTest, AFrameCutShortByTheBoundIsLeftAndTheNextAdvancesFromThere) {
    // Single-step mode at tolerance 1e-10 with 1 s frames needs many steps per frame: the bound
    // leaves each frame early, and each next frame advances from the time reached.
    api_.selectRHS(1, 4, hostsupport::doubleModelParameters(shot_).data());
    api_.initSimDouble(4, -10, hostsupport::initialValues(shot_).data());
    api_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
    float previous = 0.0f;
    for (int frame = 0; frame < 5; ++frame) {
        const FrameOutcome out = simulation_.advanceFrame(previous, 1.0f);
        EXPECT_TRUE(out.gaveUp()) << frame;
        EXPECT_EQ(out.advances, hostsupport::kMaxAdvancesPerFrame);
        const float now = readBack().t;
        EXPECT_GT(now, previous);
        previous = now;
    }
}

TEST_F(BadInputTest, WorkArraysThatCannotBeHadAnswerEightAndLeaveTheSavedStateAsItWas) {
    // r4_rkf45 takes its work arrays from the heap only for more equations than the simulation
    // holds. Host arrays of 4 Mi entries fit in memory, five work arrays of that size (80 MB) do
    // not: the call answers 8, and the four-equation flight goes on as if it had not come. The
    // refused call asks for a budget reset (4): had it kept that, the flight's budget would run
    // out frames later than without it.
    if (const char* why = testsupport::whyNoAddressSpaceLimit()) {
        GTEST_SKIP() << why;
    }
    // Every frame's answers other than a plain 2, and the last frame's bits.
    auto fly = [this](const std::function<void(SingleFlight&, int frame)>& between) {
        SingleFlight flight = startSingle();
        std::string answers;
        for (int frame = 1; frame <= 600; ++frame) {
            between(flight, frame);
            const FrameOutcome out = singleFrame(flight, frame);
            if (out.advances > 1 || !out.complete) {
                answers += std::to_string(frame) + ":" + std::to_string(out.answers[0]) + " ";
            }
        }
        return std::make_pair(answers, flight);
    };
    const auto reference = fly([](SingleFlight&, int) {});
    ASSERT_NE(reference.first.find(":4"), std::string::npos) << "the budget runs out once";

    std::vector<float> bigY(std::size_t{4} << 20, 0.0f), bigYp(bigY.size(), 0.0f);
    const std::string report = testsupport::inLimitedChild([&] {
        int32_t refused = 0;
        const auto flown = fly([&](SingleFlight& flight, int frame) {
            if (frame == 300) {
                float t = flight.t;
                float relerr = flight.relerr;
                refused =
                    api_.r4_rkf45(static_cast<int32_t>(bigY.size()), bigY.data(), bigYp.data(), &t,
                                  t + 1.0f, &relerr, flight.abserr, SKELVANE_FLAG_BUDGET_USED);
            }
        });
        return "big call " + std::to_string(refused) + "; " + flown.first +
               (sameBits(flown.second, reference.second) ? "same bits" : "different bits");
    });
    EXPECT_EQ(report, "big call 8; " + reference.first + "same bits");
}
