// A flight started in single-step mode stays in it through the project's frame routines: frame
// for frame it gets the answers and the bits of a host that hands the integrator -2 before every
// call after the start, the protocol's way of staying in single-step mode.
#include <cstring>
#include <vector>

#include "frame_protocol.h"
#include "simulation.h"
#include "skelvane_api.h"

namespace {

using hostsupport::FrameOutcome;

// One frame as the test sees it: the answer of each integrator call in the frame, then the time
// and four state values. memcmp compares the floats bit for bit, so a 0 against a -0 differs, and
// two NaNs with the same bits are equal.
struct FrameRecord {
    std::vector<int32_t> answers;
    float tAndState[5];

    bool operator==(const FrameRecord& other) const {
        return answers == other.answers &&
               std::memcmp(tAndState, other.tAndState, sizeof tAndState) == 0;
    }
};

FrameRecord recordOf(const FrameOutcome& out, float t, const float* state) {
    // Takes the first out.advances answers, one per call in the frame. The brace list sets slot 0
    // to t and zeroes slots 1 to 4 before the state is copied in.
    FrameRecord record{{out.answers, out.answers + out.advances}, {t}};
    // state must point at four floats at least.
    std::memcpy(record.tAndState + 1, state, 4 * sizeof(float));
    return record;
}

int callsIn(const std::vector<FrameRecord>& flight) {
    // The total number of calls in the flight; more calls than frames means some frame went on
    // past its first step.
    int calls = 0;
    for (const FrameRecord& frame : flight) {
        calls += static_cast<int>(frame.answers.size());
    }
    return calls;
}

TEST_F(SkelvaneTest, AStepwiseSimulationStaysStepwiseFrameAfterFrame) {
    // At tolerance 1e-9 the default shot's steps are shorter than a 0.25 s frame.
    constexpr float kFrame = 0.25f;
    constexpr int kFrames = 30;
    const std::vector<float> launch = initialState(0, 21.2f, 0, 21.2f);
    auto fly = [&](bool minusTwoBeforeEveryAdvance) {
        // Both runs start the same shot with the same request, so they differ only in who drives
        // each frame.
        startShot(ShotParams(), launch, -9);
        api_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
        // Captured by reference and shared by every frame, so only the flight's very first call
        // goes without the continue flag.
        bool started = false;
        std::vector<FrameRecord> flight;
        for (int frame = 1; frame <= kFrames; ++frame) {
            // The frame starts at the solver's own time, not at frame times kFrame, so each frame
            // begins where the last one ended.
            const float frameStart = readBack().t;
            const FrameOutcome out =
                minusTwoBeforeEveryAdvance
                    ? hostsupport::advanceFrameWith(
                          frameStart, kFrame,
                          [&](float interval) {
                              if (started) {
                                  api_.setSolverFlag(SKELVANE_FLAG_CONTINUE_STEPWISE);
                              }
                              started = true;
                              return api_.advanceSimDouble(interval);
                          },
                          [&] { return readBack().t; })
                    : hostsupport::Simulation::defaultOne(api_).advanceFrame(
                          frameStart, kFrame, hostsupport::StepMode::stepwise);
            const Readback r = readBack();
            flight.push_back(recordOf(out, r.t, r.y));
        }
        return flight;
    };
    // The hand-driven flight is the reference; the library's stepwise mode must reproduce every
    // frame's answers and bits.
    const std::vector<FrameRecord> reference = fly(true);
    EXPECT_GT(callsIn(reference), kFrames) << "no frame took more than one step";
    EXPECT_TRUE(fly(false) == reference);
}

TEST_F(SkelvaneTest, AStepwiseSinglePrecisionFlightStaysStepwiseFrameAfterFrame) {
    // At tolerance 2.4e-7 the default shot's float steps are shorter than a 1 s frame for most
    // of its first 20 s.
    constexpr float kFrame = 1.0f;
    constexpr int kFrames = 20;
    std::vector<float> lumped = ShotParams().asArray();
    // The default shot's block, except that entry 2 holds the lumped drag coefficient worked out
    // from a default Shot.
    lumped[2] = float(hostsupport::lumpedDragCoefficient(hostsupport::Shot{}));
    api_.selectRHS(1, 4, lumped.data());
    auto fly = [&](bool minusTwoAfterTheStart) {
        hostsupport::SingleFlight flight;
        // Entries 1 and 3 carry the same launch as the first test's initialState(0, 21.2, 0,
        // 21.2).
        flight.y[1] = 21.2f;
        flight.y[3] = 21.2f;
        flight.relerr = 2.4e-7f;
        flight.abserr = 2.4e-7f;
        flight.request = SKELVANE_FLAG_START_STEPWISE;
        std::vector<FrameRecord> frames;
        for (int frame = 1; frame <= kFrames; ++frame) {
            // An absolute target, not an interval: frame 3 aims at 3.0 s.
            const float target = kFrame * float(frame);
            const FrameOutcome out =
                minusTwoAfterTheStart
                    ? hostsupport::advanceSingleFrameWith(
                          target, flight.request,
                          [&](float to, int32_t request) {
                              // Only the start request passes through unchanged; any later request
                              // is replaced by the continue flag.
                              const int32_t flag = request == SKELVANE_FLAG_START_STEPWISE
                                                       ? request
                                                       : SKELVANE_FLAG_CONTINUE_STEPWISE;
                              // relerr goes in by address, so a value the integrator writes back
                              // carries into every later call of this flight.
                              return api_.r4_rkf45(4, flight.y, flight.yp, &flight.t, to,
                                                   &flight.relerr, flight.abserr, flag);
                          })
                    : hostsupport::Simulation::defaultOne(api_).advanceSingleFrame(flight, target);
            // The single-precision state lives in the host's struct, so the record reads it
            // straight from there and not through readBack.
            frames.push_back(recordOf(out, flight.t, flight.y));
        }
        return frames;
    };
    const std::vector<FrameRecord> reference = fly(true);
    EXPECT_GT(callsIn(reference), kFrames) << "no frame took more than one step";
    EXPECT_TRUE(fly(false) == reference);
}

}  // namespace
