// The host's side of a simulation, on the library loaded by name: a SimulationHandle makes its
// simulation when constructed and destroys it exactly once, with whoever owns it last; a
// Simulation reaches the simulation it names and no other, so flights flown through it give the
// bits they give alone in the default simulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "float_bits.h"
#include "loaded_library.h"
#include "recorded_flight.h"
#include "scratch_directory.h"
#include "shot.h"
#include "simulation.h"
#include "skelvane.h"
#include "skelvane_exports.h"
#include "text_file.h"

namespace {

using hostsupport::Driver;
using hostsupport::Simulation;
using hostsupport::SimulationHandle;
using testsupport::FlightPlan;
using Flight = testsupport::RecordedFlight;

class HostSimulationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string problem = hostsupport::whyUnusable(library_, api_);
        ASSERT_TRUE(problem.empty()) << problem;
    }

    // Whether the library knows that handle as a simulation made by handle. (Turning a trace
    // off changes nothing a flight shows.)
    bool live(int32_t handle) const { return api_.simSetTrace(handle, 0) == 1; }

    testsupport::ScratchDirectory scratch_;
    hostsupport::LoadedLibrary library_{"Skelvane"};
    hostsupport::SkelvaneExports api_;
};

TEST_F(HostSimulationTest, AHandleLivesExactlyAsLongAsItsOwner) {
    int32_t handle = 0;
    {
        const SimulationHandle sim(api_);
        ASSERT_TRUE(sim.made());
        handle = sim.handle();
        EXPECT_NE(handle, SKELVANE_DEFAULT_SIMULATION);
        EXPECT_TRUE(live(handle));
    }
    EXPECT_FALSE(live(handle));
    EXPECT_EQ(api_.destroyAllSimulations(), 0) << "nothing left behind";
}

TEST_F(HostSimulationTest, MovingHandsTheSimulationOnAndItIsDestroyedOnce) {
    SimulationHandle first(api_);
    const int32_t kept = first.handle();
    SimulationHandle second(std::move(first));
    EXPECT_EQ(second.handle(), kept);
    EXPECT_FALSE(first.made());  // NOLINT(bugprone-use-after-move): what a move leaves
    EXPECT_EQ(first.advanceSimDouble(0.1f), SKELVANE_FLAG_INVALID) << "a moved-from handle";

    SimulationHandle third(api_);
    const int32_t replaced = third.handle();
    third = std::move(second);
    EXPECT_EQ(third.handle(), kept);
    EXPECT_FALSE(live(replaced)) << "the simulation an assignment replaces is destroyed";
    EXPECT_TRUE(live(kept));
    { const SimulationHandle last(std::move(third)); }
    EXPECT_FALSE(live(kept));
    EXPECT_EQ(api_.destroyAllSimulations(), 0) << "nothing left behind";
}

TEST_F(HostSimulationTest, BeyondCapacityAHandleIsNotMadeAndTheLibraryRefusesIt) {
    std::vector<SimulationHandle> all;  // growing, the vector moves them: none may die of it
    for (int i = 0; i < SKELVANE_MAX_SIMULATIONS; ++i) {
        all.emplace_back(api_);
        ASSERT_TRUE(all.back().made()) << "simulation " << i;
    }
    for (const SimulationHandle& sim : all) {
        ASSERT_TRUE(live(sim.handle())) << "handle " << sim.handle();
    }
    const SimulationHandle extra(api_);
    EXPECT_FALSE(extra.made());
    const hostsupport::ModelParameters params =
        hostsupport::doubleModelParameters(hostsupport::Shot{});
    extra.selectRHS(1, 4, params.data());
    EXPECT_EQ(extra.initSimDouble(4, -6, nullptr), 0);
    EXPECT_EQ(extra.advanceSimDouble(0.1f), SKELVANE_FLAG_INVALID);
    float time = 5.0f;
    EXPECT_EQ(extra.flyFrame(0.1f, &time, nullptr), SKELVANE_FLAG_INVALID);
    EXPECT_EQ(time, 5.0f);
    EXPECT_FALSE(extra.setTrace(true));
    EXPECT_FALSE(std::filesystem::exists("op1.txt")) << "nothing reached the default simulation";

    all.clear();
    EXPECT_EQ(api_.destroyAllSimulations(), 0) << "every owner destroyed its own";
    EXPECT_TRUE(SimulationHandle(api_).made());
}

TEST_F(HostSimulationTest, FlightsSideBySideGiveTheirBitsAloneInTheDefaultSimulation) {
    FlightPlan drag;
    FlightPlan steep;
    steep.shot.angleDegrees = 80.0;
    steep.toleranceExponent = -9;
    steep.driver = Driver::libraryFrames;
    FlightPlan stepwise;
    stepwise.shot = hostsupport::dragDominatedShot();
    stepwise.mode = hostsupport::StepMode::stepwise;
    stepwise.driver = Driver::libraryFrames;
    stepwise.dt = 0.25f;
    stepwise.frames = 12;
    FlightPlan light;
    light.shot = hostsupport::dragDominatedShot();
    light.driver = Driver::single;
    light.toleranceExponent = -5;
    const std::vector<FlightPlan> plans = {drag, steep, stepwise, light};

    // Alone, one after the other in the default simulation, through the exports without a
    // handle and the host's own loop: the frames and the trace of each.
    std::vector<std::vector<std::string>> alone;
    std::vector<std::string> traces;
    for (FlightPlan plan : plans) {
        if (plan.driver == Driver::libraryFrames) {
            plan.driver = Driver::hostFrames;
        }
        Flight flight(Simulation::defaultOne(api_), plan);
        flight.start();
        while (!flight.done()) {
            flight.flyFrame();
        }
        alone.push_back(flight.record());
        traces.push_back(testsupport::readTextFile("op1.txt"));
    }

    // Side by side: the first in the default simulation again, each other one in a simulation
    // of its own with its trace on; frames in a fixed random order.
    std::vector<SimulationHandle> handles;
    std::vector<Flight> flights = {Flight(Simulation::defaultOne(api_), plans[0])};
    for (std::size_t i = 1; i < plans.size(); ++i) {
        handles.emplace_back(api_);
        ASSERT_TRUE(handles.back().setTrace(true));
        flights.emplace_back(handles.back(), plans[i]);
    }
    for (Flight& f : flights) {
        f.start();
    }
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < plans.size(); ++i) {
        order.insert(order.end(), static_cast<std::size_t>(plans[i].frames), i);
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(27));
    for (std::size_t i : order) {
        flights[i].flyFrame();
    }
    for (std::size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(flights[i].record(), alone[i]) << "flight " << i;
    }
    EXPECT_EQ(testsupport::readTextFile("op1.txt"), traces[0]);
    for (std::size_t i = 1; i < plans.size(); ++i) {
        const std::string file = "op1-" + std::to_string(handles[i - 1].handle()) + ".txt";
        EXPECT_EQ(testsupport::readTextFile(file), traces[i]) << file;
    }
}

TEST_F(HostSimulationTest, AFrameWhoseEndTheFloatTimeReachedGoesOnInBothDoubleDrivers) {
    // A stepwise flight launched late on its clock, near t = 1e6 s, where a float time is a
    // multiple of 1/16 s: a step that ends within 1/32 s of a frame's end reads back as that end.
    // The host's loop then counts the frame as reached after a -2, and simFlyFrame answers the
    // -2. Flown by either, the flight goes on after such a frame, with the same bits.
    constexpr float kFrame = 0.125f;
    constexpr int kFrames = 200;
    const Driver drivers[2] = {Driver::hostFrames, Driver::libraryFrames};
    std::vector<std::string> flown[2];
    int reachedOnAnotherAnswer = 0;  // by the host's loop
    for (int d = 0; d < 2; ++d) {
        const SimulationHandle sim(api_);
        hostsupport::FlightSetup setup;
        setup.driver = drivers[d];
        setup.toleranceExponent = -11;
        setup.mode = hostsupport::StepMode::stepwise;
        hostsupport::ShotFlight flight(sim, setup);
        ASSERT_TRUE(flight.start());
        // Interval mode up to 1e6 s, then the launch again from there.
        sim.setSolverFlag(SKELVANE_FLAG_START);
        for (int k = 0; k < 1000; ++k) {
            sim.advanceFrame(sim.time(), 1000.0f);
        }
        ASSERT_GE(sim.time(), 524288.0f) << "a float time of 1/16 s steps";
        const std::array<float, 4> launch = hostsupport::launchState(setup.shot);
        sim.setRKF_ICs(4, launch.data());
        sim.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
        for (int k = 0; k < kFrames; ++k) {
            const hostsupport::FlownFrame frame = flight.flyFrame(kFrame, 0.0f);
            std::string line = std::to_string(frame.outcome.flag);
            for (float v :
                 {frame.time, frame.state[0], frame.state[1], frame.state[2], frame.state[3]}) {
                line += " " + std::to_string(hostsupport::bitsOf(v));
            }
            flown[d].push_back(line);
            if (!frame.lastAnswerOnly && frame.outcome.complete &&
                frame.outcome.flag != SKELVANE_FLAG_REACHED) {
                ++reachedOnAnotherAnswer;
            }
            if (!frame.goesOn()) {
                break;
            }
        }
    }
    EXPECT_GT(reachedOnAnotherAnswer, 0) << "no frame whose end the float time reached";
    EXPECT_EQ(flown[0].size(), std::size_t{kFrames});
    EXPECT_EQ(flown[1], flown[0]) << "simFlyFrame's frames against the host's loop";
}

TEST_F(HostSimulationTest, ASingleFlightOfMoreEquationsThanItsArraysHoldIsRefused) {
    // The library reads and writes as many entries as it is told: the call is never made.
    hostsupport::FlightSetup setup;
    setup.driver = Driver::single;
    setup.equations = SKELVANE_STATE_CAPACITY + 1;
    hostsupport::ShotFlight flight(Simulation::defaultOne(api_), setup);
    ASSERT_TRUE(flight.start());
    const hostsupport::FlownFrame frame = flight.flyFrame(0.1f, 0.1f);
    EXPECT_EQ(frame.outcome.flag, SKELVANE_FLAG_INVALID);
    EXPECT_EQ(frame.outcome.advances, 1);
    EXPECT_FALSE(frame.goesOn());
    EXPECT_EQ(frame.time, 0.0f);
    EXPECT_EQ(frame.state[1], hostsupport::launchState(setup.shot)[1]) << "the launch, untouched";
}

}  // namespace
