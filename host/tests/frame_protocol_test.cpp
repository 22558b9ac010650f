// The frame routines against scripted answers: each fake library answers from a list and records
// what it was asked, so every path of the flag protocol is reached on every build, whatever the
// real library would need to get there.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_protocol.h"

namespace {

using hostsupport::FrameOutcome;

// A double-precision simulation that answers from a script and reports the time it is told;
// an advance past the script answers 8, as the library answers an interval of 0.
struct ScriptedSimulation {
    std::vector<int32_t> answers;
    std::vector<float> timesReached;  // what the host reads back after each answer
    std::vector<float> intervals;     // what the routine asked for

    FrameOutcome fly(float frameStart, float dt) {
        return hostsupport::advanceFrameWith(
            frameStart, dt,
            [this](float interval) {
                intervals.push_back(interval);
                const std::size_t i = intervals.size() - 1;
                return i < answers.size() ? answers[i] : int32_t{SKELVANE_FLAG_INVALID};
            },
            [this] { return timesReached.at(intervals.size() - 1); });
    }
};

TEST(FrameRoutineTest, EachAnswerLeadsToItsNextInterval) {
    const float start = 2.0f;
    const float dt = 0.25f;
    const float end = start + dt;
    struct Case {
        const char* what;
        std::vector<int32_t> answers;
        std::vector<float> timesReached;
        std::vector<float> expectedIntervals;
        bool complete;
    };
    const Case cases[] = {
        {"2: the frame is done", {2}, {end}, {dt}, true},
        {"3 and 7 integrated nothing: the same interval again",
         {3, 7, 2},
         {start, start, end},
         {dt, dt, dt},
         true},
        {"4 and -2 stopped inside: the rest of the frame",
         {4, -2, 2},
         {2.0625f, 2.125f, end},
         {dt, end - 2.0625f, end - 2.125f},
         true},
        // The float time reached rounds to the frame's end: nothing is left to ask for, and an
        // interval of 0 would be answered with 8 as if the host had to act.
        {"-2 at the frame's end", {-2}, {end}, {dt}, true},
        {"4 at the frame's end", {4}, {end}, {dt}, true},
        {"5 ends the frame for the host", {5}, {start}, {dt}, false},
        {"6 ends the frame for the host", {6}, {start}, {dt}, false},
    };
    for (const Case& c : cases) {
        ScriptedSimulation sim{c.answers, c.timesReached, {}};
        const FrameOutcome out = sim.fly(start, dt);
        EXPECT_EQ(sim.intervals, c.expectedIntervals) << c.what;
        EXPECT_EQ(out.complete, c.complete) << c.what;
        EXPECT_EQ(out.needsHost(), !c.complete) << c.what;
        EXPECT_EQ(out.flag, c.answers.back()) << c.what;
    }
}

TEST(FrameRoutineTest, AFrameEndsAfterTheBoundOfAdvances) {
    ScriptedSimulation sim{
        std::vector<int32_t>(20, SKELVANE_FLAG_CROWDED), std::vector<float>(20, 0.0f), {}};
    const FrameOutcome out = sim.fly(0.0f, 1.0f);
    EXPECT_EQ(out.advances, hostsupport::kMaxAdvancesPerFrame);
    EXPECT_TRUE(out.gaveUp());
}

// r4_rkf45 towards an absolute target: the fake answers from a script and records each request.
struct ScriptedSingleDriver {
    std::vector<int32_t> answers;
    std::vector<int32_t> requests;

    FrameOutcome fly(float target, int32_t& request) {
        return hostsupport::advanceSingleFrameWith(target, request, [this](float, int32_t r) {
            requests.push_back(r);
            const std::size_t i = requests.size() - 1;
            return i < answers.size() ? answers[i] : int32_t{SKELVANE_FLAG_INVALID};
        });
    }
};

TEST(FrameRoutineTest, TheSinglePrecisionRoutineAsksForWhatEachAnswerNeeds) {
    struct Case {
        const char* what;
        int32_t firstRequest;
        std::vector<int32_t> answers;
        std::vector<int32_t> expectedRequests;
        int32_t requestAfter;  // what the next frame starts with
    };
    const Case cases[] = {
        {"a start answered 2 continues next frame with 2", 1, {2}, {1}, 2},
        {"a continuation answered 2", 2, {2}, {2}, 2},
        {"after 3, 4 and 7 the same target again with 2", 1, {3, 4, 7, 2}, {1, 2, 2, 2}, 2},
        // A stepwise flight stays stepwise: -2 after every -2, and the next frame starts with -2.
        {"a stepwise start", -1, {-2, -2, 2}, {-1, -2, -2}, -2},
        {"a stepwise flight after 3, 4 and 7", -2, {3, 4, 7, -2, 2}, {-2, -2, -2, -2, -2}, -2},
        {"a stepwise start interrupted by a 3 is redone stepwise", -1, {3, 2}, {-1, -2}, -2},
    };
    for (const Case& c : cases) {
        ScriptedSingleDriver driver{c.answers, {}};
        int32_t request = c.firstRequest;
        const FrameOutcome out = driver.fly(1.0f, request);
        EXPECT_EQ(driver.requests, c.expectedRequests) << c.what;
        EXPECT_TRUE(out.complete) << c.what;
        EXPECT_EQ(request, c.requestAfter) << c.what;
    }
}

// A double-precision simulation that stores each answer as advanceSimDouble does (4 and 7 as 2,
// 8 not at all) and records the flag each advance handed the integrator: frames of a flight in
// the mode it was started in.
struct StoringSimulation {
    std::vector<int32_t> answers;  // in call order, across frames
    int32_t storedFlag;            // the host's start: initSimDouble's 1 or setSolverFlag(-1)
    std::vector<int32_t> passed;

    int32_t advance() {
        const int32_t answer = answers.at(passed.size());
        passed.push_back(storedFlag);
        if (answer != SKELVANE_FLAG_INVALID) {
            storedFlag = answer == SKELVANE_FLAG_BUDGET_USED || answer == SKELVANE_FLAG_CROWDED
                             ? SKELVANE_FLAG_CONTINUE
                             : answer;
        }
        return answer;
    }

    // One frame; the time never moves, so every -2 or 4 leaves the rest of the frame to do.
    FrameOutcome frame(hostsupport::StepMode mode) {
        return hostsupport::advanceFrameWith(
            0.0f, 0.25f, mode, [this](float) { return advance(); }, [] { return 0.0f; },
            [this](int32_t flag) { storedFlag = flag; });
    }
};

// A stepwise flight in frames: steps, the step that lands on the frame's end (2), a budget used
// (4), a crowded call (7), a tolerance raised (3).
const std::vector<int32_t> kStepwiseFrames[] = {
    {-2, -2, 2}, {-2, 4, 2}, {7, -2, 2}, {3, -2, 2}, {2}, {-2, 2},
};

TEST(FrameRoutineTest, AFlightStartedStepwiseHandsMinusTwoToEveryAdvanceAfterItsStart) {
    StoringSimulation sim{{}, SKELVANE_FLAG_START_STEPWISE, {}};
    for (const std::vector<int32_t>& frame : kStepwiseFrames) {
        sim.answers.insert(sim.answers.end(), frame.begin(), frame.end());
    }
    for (std::size_t frame = 0; frame < std::size(kStepwiseFrames); ++frame) {
        EXPECT_TRUE(sim.frame(hostsupport::StepMode::stepwise).complete) << "frame " << frame;
    }
    // After the 3 the stored 3 goes as it is: it resumes as the refused call asked, with -2.
    const std::vector<int32_t> expected = {-1, -2, -2, -2, -2, -2, -2, -2,
                                           -2, -2, 3,  -2, -2, -2, -2};
    EXPECT_EQ(sim.passed, expected);
}

TEST(FrameRoutineTest, AnIntervalFlightIsLeftToTheStoredFlag) {
    StoringSimulation sim{{2, 4, 2, 7, 2, 3, 2, 2}, SKELVANE_FLAG_START, {}};
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_TRUE(sim.frame(hostsupport::StepMode::interval).complete) << "frame " << frame;
    }
    const std::vector<int32_t> expected = {1, 2, 2, 2, 2, 2, 3, 2};
    EXPECT_EQ(sim.passed, expected);
}

TEST(FrameRoutineTest, ARestartTheHostAsksForBetweenStepwiseFramesIsKept) {
    StoringSimulation sim{{-2, 2, 2}, SKELVANE_FLAG_START_STEPWISE, {}};
    sim.frame(hostsupport::StepMode::stepwise);
    sim.storedFlag = SKELVANE_FLAG_START;  // the host's setSolverFlag(1) between frames
    sim.frame(hostsupport::StepMode::stepwise);
    const std::vector<int32_t> expected = {-1, -2, 1};
    EXPECT_EQ(sim.passed, expected);
}

}  // namespace
