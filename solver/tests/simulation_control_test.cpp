// The simulation exports: state handling, flag codes as the host receives them, and the
// library's answers to calls outside the documented limits.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "skelvane_api.h"

namespace {

// Drives the library's default simulation through the fixture's api_ and checks what a host sees:
// the time and state read back, the flag each advance returns, and the answers to bad equation
// counts, null pointers, foreign flags and vanishing intervals. Most tests call selectRHS, then
// initSimDouble (or the fixture's startShot), then advanceSimDouble, and read back with
// getSimStateDouble or readBack. The order matters because initSimDouble answers the start flag
// and puts time back to zero. Its third argument is a power of ten for the tolerance, so -6 means
// 1e-6. kFrame is one frame at 60 frames per second.
constexpr float kFrame = 1.0f / 60.0f;

// Bit-exact comparison of two readbacks of n entries.
bool sameBits(const float* a, const float* b, int n) {
    // memcmp compares raw bytes, so +0 and -0 differ and a NaN equals its own copy, unlike a float
    // ==. n must not be negative, because it is cast to size_t.
    return std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(n)) == 0;
}

}  // namespace

TEST_F(SkelvaneTest, ReadbackAfterInitialisationIsTimeZeroAndTheInitialValues) {
    api_.selectRHS(1, 4, ShotParams().asArray().data());
    // The flag is stored before initialisation so the test shows that initSimDouble still answers
    // the start flag.
    api_.setSolverFlag(SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE);
    std::vector<float> values(20);
    for (int i = 0; i < 20; ++i) {
        // The values 1.5, 3.0 up to 30.0 are all distinct and nonzero, so a skipped or shifted
        // entry shows up.
        values[i] = 1.5f * static_cast<float>(i + 1);
    }
    EXPECT_EQ(api_.initSimDouble(20, -6, values.data()), SKELVANE_FLAG_START);
    float t = -1.0f;
    // The -1 fill reveals any entry the readback did not write.
    std::vector<float> state(20, -1.0f);
    api_.getSimStateDouble(&t, state.data());
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(state, values);  // all 20 entries were stored
}

TEST_F(SkelvaneTest, SelectRhsZeroesTheVectorsButKeepsTimeAndFlag) {
    startShot(ShotParams(), initialState(1, 10, 2, 10), -6);
    for (int frame = 0; frame < 30; ++frame) {
        ASSERT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    }
    const Readback flown = readBack();
    // 30 frames of 1/60 s make 0.5 s; the 0.49 bound allows for rounding in the summed frames.
    ASSERT_GT(flown.t, 0.49f);

    api_.selectRHS(1, 4, ShotParams().asArray().data());
    const Readback after = readBack();
    // Reselecting the model leaves time where the flight had taken it.
    EXPECT_EQ(after.t, flown.t);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after.y[i], 0.0f) << i;
    }
    // The flag is still 2: the next advance continues (a stored 8 or a start would differ) and
    // reaches its own t + dt.
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    // The time is the old one plus one frame, so the solver did not restart from zero.
    EXPECT_FLOAT_EQ(readBack().t, flown.t + kFrame);
}

TEST_F(SkelvaneTest, AnotherModelCodeKeepsTheEarlierSelection) {
    api_.selectRHS(1, 4, ShotParams().asArray().data());
    // Model code 0 comes after code 1 here, and model 1 stays in force.
    api_.selectRHS(0, 4, ShotParams().asArray().data());
    api_.initSimDouble(4, -6, initialState(0, 10, 0, 10).data());
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    // y[0] is the horizontal position, which grows only if a model integrates the initial
    // horizontal speed of 10.
    EXPECT_GT(readBack().y[0], 0.0f);
}

TEST_F(SkelvaneTest, WithoutAModelAnAdvanceAnswersEightAndIntegratesNothing) {
    api_.selectRHS(0, 4, ShotParams().asArray().data());  // no model selected after load
    EXPECT_EQ(api_.initSimDouble(4, -6, initialState(0, 10, 0, 10).data()), SKELVANE_FLAG_START);
    // The file is removed so that trace() holds only what the next dump writes.
    std::filesystem::remove("op1.txt");
    api_.dump_u_dudt();  // the derivative evaluation was skipped: yp is still zero
    EXPECT_EQ(trace().find("dudt[1] = " + testsupport::printedNumber("0.000000e+00", 10)) !=
                  std::string::npos,
              true)
        << trace();
    // Each round restores the start flag, so the repeated 8 comes from the missing model and not
    // from a stored 8.
    for (int call = 0; call < 3; ++call) {
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID);
        api_.setSolverFlag(SKELVANE_FLAG_START);
    }
    const Readback r = readBack();
    EXPECT_EQ(r.t, 0.0f);
    // y[1] keeps its initial 10, so no step changed the state.
    EXPECT_EQ(r.y[1], 10.0f);
}

TEST_F(SkelvaneTest, FewerEquationsThanTheModelWritesAreRefused) {
    // Counts 1 to 3 are smaller than the four entries the model writes.
    for (int32_t count : {1, 2, 3}) {
        api_.selectRHS(1, count, ShotParams().asArray().data());
        api_.initSimDouble(count, -6, initialState(0, 10, 0, 10).data());
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID) << count;
    }
    // The non-positive counts, down to INT_MIN, are refused as well.
    for (int32_t count : {0, -5, INT_MIN}) {
        api_.selectRHS(1, count, ShotParams().asArray().data());
        api_.initSimDouble(count, -6, initialState(0, 10, 0, 10).data());
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID) << count;
        float t = -1.0f;
        float untouched = 42.0f;
        // With no entries to return, a single float is enough as the state buffer; only the time
        // is written.
        api_.getSimStateDouble(&t, &untouched);
        EXPECT_EQ(t, 0.0f);
        EXPECT_EQ(untouched, 42.0f) << "no entry is read back for count " << count;
    }
}

TEST_F(SkelvaneTest, EntriesPastTheFourthStayConstant) {
    api_.selectRHS(1, 6, ShotParams().asArray().data());
    std::vector<float> values = initialState(0, 20, 0, 20);
    values[4] = 3.25f;
    values[5] = -7.5f;
    api_.initSimDouble(6, -6, values.data());
    for (int frame = 0; frame < 120; ++frame) {
        const int32_t r = api_.advanceSimDouble(kFrame);
        // Over 120 frames either reached (2) or crowded (7) is acceptable; any other answer fails.
        ASSERT_TRUE(r == 2 || r == 7) << r;
    }
    float t = 0.0f;
    float state[6];
    api_.getSimStateDouble(&t, state);
    // 120 frames make 2 s at a starting horizontal speed of 20, so x passes 10 even with drag.
    EXPECT_GT(state[0], 10.0f);
    // Entries 4 and 5 are carried along but never changed by the model.
    EXPECT_EQ(state[4], 3.25f);
    EXPECT_EQ(state[5], -7.5f);
}

TEST_F(SkelvaneTest, EquationCountsAboveTheCapacityAreClamped) {
    std::vector<float> many(1000, 1.0f);
    // 1000 exceeds the 100 entries a simulation holds, so the count is clamped.
    api_.selectRHS(1, 1000, ShotParams().asArray().data());
    api_.initSimDouble(1000, -6, initialState(0, 10, 0, 10).data());
    api_.setRKF_ICs(1000, many.data());  // only the first 100 entries exist
    // A restart makes the state set by setRKF_ICs the starting state of the next advance.
    api_.setSolverFlag(SKELVANE_FLAG_START);
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    std::vector<float> state(1000, -1.0f);
    float t = 0.0f;
    api_.getSimStateDouble(&t, state.data());
    // Entry 99 keeps the 1.0 from setRKF_ICs because entries past the fourth stay constant.
    EXPECT_EQ(state[99], 1.0f);
    EXPECT_EQ(state[100], -1.0f) << "wrote past the 100 entries the simulation holds";
    api_.dump_u_dudt();  // 25 whole groups of four, nothing past entry 99
    EXPECT_NE(trace().find("dudt[99] = "), std::string::npos) << trace();
    EXPECT_EQ(trace().find("u[100]"), std::string::npos);
}

TEST_F(SkelvaneTest, NullPointersAreNeitherReadNorWritten) {
    api_.selectRHS(1, 4, ShotParams().asArray().data());
    api_.initSimDouble(4, -6, initialState(0, 10, 0, 10).data());
    api_.selectRHS(1, 4, nullptr);       // keeps the parameters
    api_.updateParams(nullptr);          // keeps them too
    // The selectRHS call just before zeroed the state, so the body starts at rest.
    api_.initSimDouble(4, -6, nullptr);  // keeps the (zeroed) state
    api_.setRKF_ICs(4, nullptr);
    api_.getSimStateDouble(nullptr, nullptr);
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    // Parameters survived: a body at rest falls with g = -9.81.
    EXPECT_LT(readBack().y[3], -0.15f);
    float t = -1.0f;
    // The time can be read alone, with a null state pointer.
    api_.getSimStateDouble(&t, nullptr);
    EXPECT_FLOAT_EQ(t, kFrame);
}

TEST_F(SkelvaneTest, SetRkfIcsOverwritesOnlyTheGivenEntries) {
    startShot(ShotParams(), initialState(1, 2, 3, 4), -6);
    const float replacement[2] = {10.0f, 20.0f};
    // Counts 0 and -3 write nothing.
    api_.setRKF_ICs(0, replacement);
    api_.setRKF_ICs(-3, replacement);
    Readback r = readBack();
    EXPECT_EQ(r.y[0], 1.0f);
    EXPECT_EQ(r.y[1], 2.0f);
    // Count 2 overwrites y[0] and y[1] only.
    api_.setRKF_ICs(2, replacement);
    r = readBack();
    EXPECT_EQ(r.y[0], 10.0f);
    EXPECT_EQ(r.y[1], 20.0f);
    EXPECT_EQ(r.y[2], 3.0f);
    EXPECT_EQ(r.y[3], 4.0f);
    // Loading initial conditions does not move time.
    EXPECT_EQ(r.t, 0.0f);
}

TEST_F(SkelvaneTest, StateLoadedBeforeTheFirstAdvanceIsTheStartingState) {
    // Drag-free (density 0): one frame of a parabola from the state set after initSimDouble.
    ShotParams params;
    params.density = 0.0f;
    startShot(params, initialState(0, 1, 0, 1), -6);
    // This state replaces the one passed to startShot before any step is taken.
    api_.setRKF_ICs(4, initialState(0, 6, 0, 8).data());
    ASSERT_EQ(api_.advanceSimDouble(0.5f), SKELVANE_FLAG_REACHED);
    const Readback r = readBack();
    // g is the float -9.81 widened to double, which matches the single-precision parameter the
    // model receives.
    const double g = double(-9.81f);
    // x = 6 * 0.5 = 3.
    EXPECT_NEAR(r.y[0], 3.0, 1e-6);
    // y = 8 * 0.5 - 0.5 * 9.81 * 0.25 = 4 - 1.22625 = 2.77375.
    EXPECT_NEAR(r.y[2], 8.0 * 0.5 + 0.5 * g * 0.25, 1e-6);
    // vy = 8 - 9.81 * 0.5 = 3.095.
    EXPECT_NEAR(r.y[3], 8.0 + g * 0.5, 1e-6);
}

TEST_F(SkelvaneTest, UpdateParamsTakesEffectAtTheNextEvaluation) {
    ShotParams still;
    still.gravity = 0.0f;
    still.density = 0.0f;
    startShot(still, initialState(0, 0, 0, 0), -6);
    ASSERT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    // With no gravity and no drag, vy stays exactly 0.
    EXPECT_EQ(readBack().y[3], 0.0f);
    ShotParams falling = still;
    falling.gravity = -10.0f;
    api_.updateParams(falling.asArray().data());
    api_.setSolverFlag(SKELVANE_FLAG_START);  // restart, so the derivative is evaluated afresh
    ASSERT_EQ(api_.advanceSimDouble(0.5f), SKELVANE_FLAG_REACHED);
    // vy = -10 * 0.5 = -5 once the new gravity is in force.
    EXPECT_NEAR(readBack().y[3], -5.0, 1e-5);
}

TEST_F(SkelvaneTest, FlagsOutsideTheProtocolAnswerEightAndChangeNothing) {
    // The list includes 7 and 8, which advances return but which are refused as input, and both
    // extremes of int32.
    for (int32_t flag : {0, 9, -3, 6, 7, 8, 100, INT_MIN, INT_MAX}) {
        startShot(ShotParams(), initialState(0, 10, 0, 10), -6);
        ASSERT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
        const Readback before = readBack();
        api_.setSolverFlag(flag);
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID) << "flag " << flag;
        // A refused flag stores 8, so the following advance answers 8 again.
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID)
            << "the stored 8 repeats, flag " << flag;
        const Readback after = readBack();
        EXPECT_EQ(after.t, before.t);
        // The state must be untouched, not merely close, so the bits are compared.
        EXPECT_TRUE(sameBits(after.y, before.y, 4)) << "flag " << flag;
        // Only a restart clears the stored 8.
        api_.setSolverFlag(SKELVANE_FLAG_START);
        EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED)
            << "restart after flag " << flag;
    }
}

TEST_F(SkelvaneTest, AZeroOrVanishingIntervalAnswersEight) {
    startShot(ShotParams(), initialState(0, 10, 0, 10), -6);
    ASSERT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    // A zero interval is refused but leaves the stored flag at 2, so the next frame goes on.
    EXPECT_EQ(api_.advanceSimDouble(0.0f), SKELVANE_FLAG_INVALID);
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED) << "the 8 was not stored";
    EXPECT_EQ(api_.advanceSimDouble(1e-30f), SKELVANE_FLAG_INVALID);  // t + dt == t in double
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
    // Three frames of time have passed: the two refused calls added nothing.
    EXPECT_FLOAT_EQ(readBack().t, 3 * kFrame);
}

TEST_F(SkelvaneTest, AStartOnItsOwnTargetEvaluatesOnlyAndReachesIt) {
    startShot(ShotParams(), initialState(0, 10, 0, 10), -6);
    // With dt 0 the target equals t, so the start only evaluates the derivative and answers
    // reached at t = 0.
    EXPECT_EQ(api_.advanceSimDouble(0.0f), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(readBack().t, 0.0f);
    EXPECT_EQ(api_.advanceSimDouble(kFrame),
              SKELVANE_FLAG_REACHED);  // this call chooses the initial step
    EXPECT_FLOAT_EQ(readBack().t, kFrame);
}

TEST_F(SkelvaneTest, CrowdedOutputReturnsSevenOnceAndTheNextAdvanceContinues) {
    startShot(ShotParams(), initialState(0, 21.2132f, 0, 21.2132f), -6);
    int frames = 0;
    int sevens = 0;
    float expectedT = 0.0f;
    while (frames < 300) {
        const Readback before = readBack();
        const int32_t r = api_.advanceSimDouble(kFrame);
        // Flag 7 means the output is crowded: time stays put and the stored flag stays 2.
        if (r == 7) {
            ++sevens;
            EXPECT_EQ(readBack().t, before.t) << "a 7 integrates nothing";
            EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED)
                << "the stored flag was 2";
        } else {
            ASSERT_EQ(r, 2);
        }
        ++frames;
        // The loop keeps the last time read back, so the check after it sees where 300 frames
        // ended.
        expectedT = readBack().t;
    }
    // The step grows past twice the frame at once, so almost every frame is crowded; at most
    // one 7 per 100 crowded calls.
    EXPECT_GE(sevens, 1);
    EXPECT_LE(sevens, 3);
    // 300 frames of 1/60 s make 5 s. The extra advance after each 7 covers that frame, so no time
    // is lost.
    EXPECT_NEAR(expectedT, 300 * kFrame, 1e-3);
}

TEST_F(SkelvaneTest, RelerrBelowTheFloorIsRaisedAndTheStartRedone) {
    // An exponent of -13 asks for a tolerance below the floor.
    startShot(ShotParams(), initialState(0, 10, 0, 10), -13);
    // Answer 3: the relative tolerance was raised, and nothing was integrated.
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_RELERR_RAISED);
    EXPECT_EQ(readBack().t, 0.0f) << "nothing integrated";
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);  // flag 3 resumes the start
    EXPECT_FLOAT_EQ(readBack().t, kFrame);
}

TEST_F(SkelvaneTest, PureRelativeTestImpossibleGivesFiveAndFiveNeedsAnAbsoluteTolerance) {
    // 10^-400 underflows to 0: both tolerances 0. Vertical throw: x and vx stay exactly 0.
    startShot(ShotParams(), initialState(0, 0, 0, 10), -400);
    EXPECT_EQ(api_.advanceSimDouble(kFrame),
              SKELVANE_FLAG_RELERR_RAISED);  // relerr raised to its floor
    // With relerr at its floor and abserr 0, the components that stay exactly 0 make a purely
    // relative test impossible, so the answer is 5.
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE);
    EXPECT_EQ(readBack().t, 0.0f);
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID) << "flag 5 while abserr is 0";
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_INVALID);
    // Reinitialising with a usable tolerance clears the stored state, and the flight reaches its
    // target.
    api_.initSimDouble(4, -6, initialState(0, 0, 0, 10).data());
    EXPECT_EQ(api_.advanceSimDouble(kFrame), SKELVANE_FLAG_REACHED);
}

TEST_F(SkelvaneTest, ExhaustedBudgetReturnsFourAndTheNextAdvanceContinues) {
    // Stiff drag (light body, dense fluid): stability alone keeps steps below 1e-3 s.
    ShotParams stiff;
    stiff.mass = 0.001f;
    stiff.density = 1000.0f;
    stiff.radius = 1.0f;
    stiff.dragCoefficient = 1.0f;
    startShot(stiff, initialState(0, 30, 0, 30), -6);
    // With steps kept below 1e-3 s, a 100 s target exhausts the step budget and the advance
    // answers 4.
    const int32_t first = api_.advanceSimDouble(100.0f);
    ASSERT_EQ(first, 4);
    const float reached = readBack().t;
    EXPECT_GT(reached, 0.0f);
    EXPECT_LT(reached, 100.0f);
    const int32_t second = api_.advanceSimDouble(100.0f);
    EXPECT_EQ(second, 4) << "the budget resets, the target is t + dt again";
    EXPECT_GT(readBack().t, reached);
}

TEST_F(SkelvaneTest, SingleStepModeStepsUntilTheTargetAndEndsWithTwo) {
    startShot(ShotParams(), initialState(0, 20, 0, 20), -8);
    // A stepwise start makes each advance take one step, answering -2 until the target is reached.
    api_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
    int steps = 0;
    float previous = 0.0f;
    int32_t r = -2;
    // The cap of 10000 steps ends the loop if 2 never comes.
    while (r == -2 && steps < 10000) {
        r = api_.advanceSimDouble(1.0f - previous);  // aim at t = 1 each time
        const float t = readBack().t;
        EXPECT_GT(t, previous);
        previous = t;
        ++steps;
    }
    EXPECT_EQ(r, 2);
    EXPECT_NEAR(previous, 1.0f, 1e-6);  // each target is t + (1 - t) rounded to float
    EXPECT_GT(steps, 5) << "tolerance 1e-8 needs several steps for one second";
}
