// Simulations by handle through the loaded library: handles are safe to hold, and a flight in
// any simulation gives exactly the bits it gives alone in the default simulation, whatever the
// other simulations do between its frames.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "frame_protocol.h"
#include "recorded_flight.h"
#include "shot.h"
#include "simulation.h"
#include "skelvane_api.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using hostsupport::Simulation;
using testsupport::FlightPlan;
using Flight = testsupport::RecordedFlight;

// Flies flights through handles made with createSimulation and checks that each one's recorded
// frames and trace file match, bit for bit, the same flight flown alone in the default simulation.
// This must hold however the flights interleave, whatever a neighbour is fed, and while other
// simulations are made and destroyed. A RecordedFlight pairs a Simulation (defaultOne or byHandle)
// with a FlightPlan; start comes first, flyFrame runs until done, and record gives the frames
// compared. Further tests cover refusal of unknown handles, the capacity limit and reuse of freed
// room, the default handle, per-handle trace files, and a call made after the library's teardown
// at process exit. kNan is the NaN used as bad input.
const float kNan = std::numeric_limits<float>::quiet_NaN();

// Adds to SkelvaneTest a reference run of a plan in the default simulation and a checked way of
// making handles.
class SimulationHandlesTest : public SkelvaneTest {
  protected:
    // Each flight alone in the default simulation: its frames and its trace file.
    struct Reference {
        // The frames as RecordedFlight::record gives them.
        std::vector<std::string> record;
        // The contents of the default simulation's trace after the flight.
        std::string trace;
    };
    // Flies every frame of the plan in the default simulation, then reads the trace as the flight
    // left it.
    Reference flyAlone(const FlightPlan& plan) {
        Flight flight(Simulation::defaultOne(api_), plan);
        flight.start();
        while (!flight.done()) {
            flight.flyFrame();
        }
        return {flight.record(), trace()};
    }

    int32_t create() {
        const int32_t h = api_.createSimulation();
        // createSimulation answers 0 when no room is left. The failure is reported, but the 0 is
        // still returned.
        EXPECT_GT(h, 0) << "no simulation could be made";
        return h;
    }
};

// A neighbour that does everything a careless script could between other flights' frames:
// invalid input, forbidden flags, a zero mass, restarts, other models and equation counts.
void disturb(const SkelvaneApi& api, int32_t h, std::mt19937& random) {
    // Built once on the first call and shared by every later disturbance.
    static const hostsupport::Shot other = hostsupport::dragDominatedShot();
    hostsupport::ModelParameters params = hostsupport::doubleModelParameters(other);
    float y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    float initial[SKELVANE_INITIAL_VALUE_COUNT] = {1, 2, 3, 4, 5, 6, 7, 8};  // all 20 are read
    float yp[8] = {};
    float t = 0.0f;
    float relerr = 1e-3f;
    float state[100];
    float now = 0.0f;
    // One of nine disturbances, picked by the shared generator, so the same seed repeats the same
    // sequence.
    switch (random() % 9) {
        case 0:
            EXPECT_EQ(api.simAdvanceSimDouble(h, kNan), SKELVANE_FLAG_INVALID);
            break;
        case 1:
            // The crowded flag is a return code, not an input, so the advance that follows is
            // refused.
            api.simSetSolverFlag(h, SKELVANE_FLAG_CROWDED);
            EXPECT_EQ(api.simAdvanceSimDouble(h, 0.1f), SKELVANE_FLAG_INVALID);
            break;
        case 2:
            // Per the comment above disturb, the first parameter is the mass; it is set to zero
            // before a restart.
            params[0] = 0.0f;
            api.simUpdateParams(h, params.data());
            api.simSetSolverFlag(h, SKELVANE_FLAG_START);
            api.simAdvanceSimDouble(h, 0.1f);
            break;
        case 3:
            api.simSetSolverFlag(h, SKELVANE_FLAG_START_STEPWISE);
            api.simAdvanceSimDouble(h, 0.5f);
            break;
        case 4:
            // The model count and the initialisation count are drawn separately, each from 4 to 7,
            // so they may differ.
            api.simSelectRHS(h, 1, int32_t(4 + random() % 4), params.data());
            api.simInitSimDouble(h, int32_t(4 + random() % 4), -3, initial);
            break;
        case 5:
            // The solver is called directly on the neighbour's handle, with arrays local to this
            // function.
            api.simR4_rkf45(h, 4, y, yp, &t, 1.0f, &relerr, 1e-3f, SKELVANE_FLAG_START);
            break;
        case 6:
            y[1] = kNan;
            // A NaN in the state with flag 2 is refused with 8.
            EXPECT_EQ(api.simR4_rkf45(h, 4, y, yp, &t, 1.0f, &relerr, 1e-3f, 2),
                      SKELVANE_FLAG_INVALID);
            break;
        case 7:
            // Eight entries go in, then the state and derivative are dumped for that handle.
            api.simSetRKF_ICs(h, 8, y);
            api.simDump_u_dudt(h);
            break;
        default:
            api.simAdvanceSimDouble(h, 0.25f);
            api.simGetSimStateDouble(h, &now, state);
            break;
    }
}

// Builds a plan from the given numbers: single picks Driver::single (otherwise hostFrames), and
// stepwise picks StepMode::stepwise (otherwise interval).
FlightPlan planned(double mass, double speed, double angle, int32_t power, int32_t equations,
                   bool single, bool stepwise, float dt) {
    FlightPlan s;
    s.shot.mass = mass;
    s.shot.speed = speed;
    s.shot.angleDegrees = angle;
    s.toleranceExponent = power;
    s.equations = equations;
    s.driver = single ? hostsupport::Driver::single : hostsupport::Driver::hostFrames;
    s.mode = stepwise ? hostsupport::StepMode::stepwise : hostsupport::StepMode::interval;
    s.dt = dt;
    return s;
}

// Takes the plan by value and returns the copy driven by library frames.
FlightPlan inLibraryFrames(FlightPlan s) {
    s.driver = hostsupport::Driver::libraryFrames;
    return s;
}

// 64 different flights: both drivers, tolerances 1e-3 to 1e-9, 4 to 6 equations, frames of
// 1/30 to 1/120 s, some stepwise.
std::vector<FlightPlan> manyFlights() {
    std::vector<FlightPlan> plans;
    for (int i = 0; i < 64; ++i) {
        // For example, i = 10 gives mass 0.35, speed 40, angle 65, exponent -6, 5 equations, host
        // frames (i is even), stepwise (i % 5 == 0) and dt 1/90.
        plans.push_back(planned(0.05 + 0.1 * (i % 7), 10.0 + 3.0 * (i % 11), 15.0 + 5.0 * (i % 13),
                                -3 - i % 7, 4 + i % 3, i % 2 == 1, i % 5 == 0,
                                1.0f / float(30 + 30 * (i % 4))));
        plans.back().frames = 30;
        // Every i divisible by 4 is even, so its flight starts as hostFrames and always switches
        // to library frames.
        if (plans.back().driver == hostsupport::Driver::hostFrames && i % 4 == 0) {
            plans.back().driver = hostsupport::Driver::libraryFrames;
        }
    }
    return plans;
}

}  // namespace

TEST_F(SimulationHandlesTest, EveryFlightGivesItsBitsAloneWhateverItsNeighboursDo) {
    struct Case {
        const char* what;
        std::vector<FlightPlan> flights;
        // Set only in the case named for NaN input, 8s and restarts.
        bool disturbingNeighbour;  // a simulation that gets bad input and restarts between frames
        bool churn;                // simulations made, flown and destroyed between frames
        bool traced;               // each flight's trace, compared with the flight alone's
    };
    const Case cases[] = {
        {"two flights, both drivers",
         {planned(2.0, 30, 45, -6, 4, false, false, 1.0f / 60),
          planned(0.05, 100, 60, -5, 4, true, false, 1.0f / 30)},
         false,
         false,
         true},
        {"simFlyFrame against the host's own loop",
         {inLibraryFrames(planned(2.0, 30, 45, -6, 4, false, false, 1.0f / 60)),
          inLibraryFrames(planned(0.05, 100, 60, -9, 4, false, false, 0.5f)),
          inLibraryFrames(planned(1.0, 20, 70, -10, 5, false, true, 1.0f)),
          inLibraryFrames(planned(2.0, 30, 45, -6, 6, false, false, 1.0f / 60))},
         false,
         false,
         true},
        {"three flights of 4, 5 and 6 equations",
         {planned(2.0, 30, 45, -6, 5, false, false, 1.0f / 60),
          planned(0.5, 40, 30, -4, 6, true, false, 1.0f / 60),
          planned(1.0, 20, 70, -8, 6, false, true, 1.0f / 20)},
         false,
         false,
         true},
        {"64 flights", manyFlights(), false, false, false},
        {"a flight beside a neighbour that gets NaN input, 8s and restarts",
         {inLibraryFrames(planned(2.0, 30, 45, -6, 4, false, false, 1.0f / 60)),
          planned(2.0, 30, 45, -6, 4, true, false, 1.0f / 60)},
         true,
         false,
         true},
        {"simulations made and destroyed between frames",
         {planned(2.0, 30, 45, -9, 4, false, false, 1.0f / 60),
          planned(0.3, 50, 10, -6, 5, true, true, 1.0f / 60)},
         false,
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // References are flown first, before any handle exists, so each is a flight truly alone.
        std::vector<Reference> references;
        for (const FlightPlan& s : c.flights) {
            references.push_back(flyAlone(s));
        }

        std::vector<Flight> flights;
        for (const FlightPlan& s : c.flights) {
            flights.emplace_back(Simulation::byHandle(api_, create()), s);
            if (c.traced) {
                // simSetTrace answers 1 for a live handle.
                ASSERT_EQ(api_.simSetTrace(flights.back().simulation().handle(), 1), 1);
            }
        }
        // Every flight starts before any frame is flown, so interleaving begins from the initial
        // states.
        for (Flight& f : flights) {
            f.start();
        }
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < flights.size(); ++i) {
            // Each index appears once per frame of its flight, so the shuffle interleaves the
            // frames while keeping every flight's own frame order.
            order.insert(order.end(), static_cast<std::size_t>(c.flights[i].frames), i);
        }
        // A fixed seed makes the order and the disturbances the same on every run.
        std::mt19937 random(20261213);
        std::shuffle(order.begin(), order.end(), random);
        // 0 here means no neighbour; handle 0 is refused as unknown in the next test.
        const int32_t neighbour = c.disturbingNeighbour ? create() : 0;
        for (std::size_t i : order) {
            flights[i].flyFrame();
            if (neighbour != 0) {
                disturb(api_, neighbour, random);
            }
            if (c.churn) {
                const int32_t passer = create();
                // The temporary flight is started and then destroyed at the end of the statement;
                // only its handle is used afterwards.
                Flight(Simulation::byHandle(api_, passer),
                       planned(1.0, 25, 35, -5, 4, random() % 2 == 0, false, 0.1f))
                    .start();
                api_.simAdvanceSimDouble(passer, 0.1f);
                EXPECT_EQ(api_.destroySimulation(passer), 1);
            }
        }
        for (std::size_t i = 0; i < flights.size(); ++i) {
            EXPECT_EQ(flights[i].record(), references[i].record) << "flight " << i;
            if (c.traced) {
                const std::string traceFile =
                    "op1-" + std::to_string(flights[i].simulation().handle()) + ".txt";
                EXPECT_EQ(testsupport::readTextFile(traceFile), references[i].trace)
                    << "flight " << i;
            }
        }
        // Passers are already gone, and the default simulation is not counted, so only the flights
        // and the neighbour remain to be destroyed.
        EXPECT_EQ(api_.destroyAllSimulations(), int32_t(flights.size()) + (neighbour != 0));
    }
}

TEST_F(SimulationHandlesTest, UnknownHandlesAreRefusedAndChangeNothing) {
    // A live simulation and the default one, both mid-flight, must be untouched by every twin
    // called with a handle that names no live simulation.
    const hostsupport::Shot shot;
    FlightPlan liveSpec;
    Flight live(Simulation::byHandle(api_, create()), liveSpec);
    live.start();
    live.flyFrame();
    Flight byDefault(Simulation::defaultOne(api_), liveSpec);
    byDefault.start();
    byDefault.flyFrame();

    const int32_t destroyed = create();
    ASSERT_EQ(api_.destroySimulation(destroyed), 1);
    // The room is reused but the handle is new, so the old handle must stay dead.
    const int32_t reusesTheSlot = create();  // the destroyed one's slot, under a new handle
    ASSERT_NE(reusesTheSlot, destroyed);
    ASSERT_EQ(api_.destroySimulation(reusesTheSlot), 1);

    const int32_t unknown[] = {0,
                               -1,
                               -2,
                               INT_MIN,
                               INT_MAX,
                               destroyed,
                               reusesTheSlot,
                               live.simulation().handle() + 1,
                               1 + 2048,
                               1 - 2048};
    const hostsupport::ModelParameters params = hostsupport::doubleModelParameters(shot);
    for (int32_t h : unknown) {
        SCOPED_TRACE("handle " + std::to_string(h));
        // The 123 fill reveals any write made through an unknown handle.
        float values[100];
        for (float& v : values) {
            v = 123.0f;
        }
        float time = 123.0f;
        float y[4] = {1, 2, 3, 4};
        float yp[4] = {};
        float t = 0.0f;
        float relerr = 1e-6f;
        api_.simSelectRHS(h, 1, 4, params.data());
        // An unknown handle answers 0, where a live one answers the start flag.
        EXPECT_EQ(api_.simInitSimDouble(h, 4, -6, values), 0);
        api_.simSetRKF_ICs(h, 4, values);
        EXPECT_EQ(api_.simAdvanceSimDouble(h, 0.1f), SKELVANE_FLAG_INVALID);
        api_.simGetSimStateDouble(h, &time, values);
        EXPECT_EQ(time, 123.0f);
        EXPECT_EQ(values[0], 123.0f);
        api_.simSetSolverFlag(h, SKELVANE_FLAG_CROWDED);
        api_.simUpdateParams(h, values);
        api_.simDump_u_dudt(h);
        EXPECT_EQ(api_.simR4_rkf45(h, 4, y, yp, &t, 1.0f, &relerr, 1e-6f, 1),
                  SKELVANE_FLAG_INVALID);
        EXPECT_EQ(y[0], 1.0f);
        EXPECT_EQ(t, 0.0f);
        EXPECT_EQ(api_.simFlyFrame(h, 0.1f, &time, values), SKELVANE_FLAG_INVALID);
        EXPECT_EQ(time, 123.0f);
        EXPECT_EQ(values[0], 123.0f);
        EXPECT_EQ(api_.simSetTrace(h, 1), 0);
        EXPECT_EQ(api_.destroySimulation(h), 0);
    }
    // Both flights go on as if nothing had been called: the same frames as alone.
    for (int frame = 1; frame < liveSpec.frames; ++frame) {
        live.flyFrame();
        byDefault.flyFrame();
    }
    EXPECT_EQ(live.record(), flyAlone(liveSpec).record);
    // The default simulation and the handle flew the same plan, so their frames agree.
    EXPECT_EQ(byDefault.record(), live.record());
    // No trace file appears under the destroyed handle.
    EXPECT_FALSE(testsupport::readFile("op1-" + std::to_string(destroyed) + ".txt").size() > 0);
}

TEST_F(SimulationHandlesTest, CapacityIsReachedRefusedAndRecovered) {
    std::set<int32_t> handles;
    for (int i = 0; i < SKELVANE_MAX_SIMULATIONS; ++i) {
        const int32_t h = api_.createSimulation();
        ASSERT_GT(h, 0) << "simulation " << i;
        // The default handle is never issued by createSimulation.
        ASSERT_NE(h, SKELVANE_DEFAULT_SIMULATION);
        ASSERT_TRUE(handles.insert(h).second) << "handle " << h << " issued twice";
    }
    EXPECT_EQ(api_.createSimulation(), 0) << "beyond capacity";
    // Every one of them is live and its own.
    for (int32_t h : handles) {
        // Each simulation's initial values carry its own handle, so a shared state would show in
        // the check below.
        std::vector<float> initial(SKELVANE_INITIAL_VALUE_COUNT, float(h));
        EXPECT_EQ(api_.simInitSimDouble(h, 4, -6, initial.data()), SKELVANE_FLAG_START);
    }
    for (int32_t h : handles) {
        float x = 0.0f;
        float state[100];
        api_.simGetSimStateDouble(h, &x, state);
        ASSERT_EQ(state[0], float(h));
    }
    // The smallest handle is freed to make room for one more.
    const int32_t freed = *handles.begin();
    ASSERT_EQ(api_.destroySimulation(freed), 1);
    const int32_t again = api_.createSimulation();
    EXPECT_GT(again, 0) << "a destroyed simulation's room is had again";
    EXPECT_EQ(handles.count(again), 0u) << "under a handle never issued before";
    EXPECT_EQ(api_.createSimulation(), 0);
    // The count includes the replacement but not the default simulation.
    EXPECT_EQ(api_.destroyAllSimulations(), SKELVANE_MAX_SIMULATIONS);
    // Nothing is left, so a second call destroys none.
    EXPECT_EQ(api_.destroyAllSimulations(), 0);
    EXPECT_GT(api_.createSimulation(), 0);
}

TEST_F(SimulationHandlesTest, TheDefaultSimulationIsHandleOneAndCannotBeDestroyed) {
    // The twins on handle 1 act on what the exports without a handle act on.
    startShot(ShotParams{}, initialState(0, 20, 0, 30), -6);
    ASSERT_EQ(api_.simAdvanceSimDouble(SKELVANE_DEFAULT_SIMULATION, 0.5f), SKELVANE_FLAG_REACHED);
    // 0.5 s is representable exactly, so an exact comparison works.
    EXPECT_EQ(readBack().t, 0.5f);
    EXPECT_EQ(api_.destroySimulation(SKELVANE_DEFAULT_SIMULATION), 0);
    const int32_t other = api_.createSimulation();
    // Only other is counted; the default simulation survives.
    EXPECT_EQ(api_.destroyAllSimulations(), 1);
    EXPECT_EQ(api_.destroySimulation(other), 0);
    // The default flight goes on from 0.5 to 1.0 s.
    EXPECT_EQ(api_.advanceSimDouble(0.5f), SKELVANE_FLAG_REACHED);
    EXPECT_EQ(readBack().t, 1.0f);
    EXPECT_EQ(api_.simSetTrace(SKELVANE_DEFAULT_SIMULATION, 0), 0) << "its trace is op1.txt";
    // The handle-free calls made by startShot were traced to op1.txt.
    EXPECT_NE(trace().find("initSimDouble()"), std::string::npos);
}

TEST_F(SimulationHandlesTest, ASimulationMadeByHandleWritesNoTraceUntilTurnedOn) {
    const int32_t h = create();
    api_.simSelectRHS(h, 1, 4, ShotParams{}.asArray().data());
    api_.simInitSimDouble(h, 4, -6, initialState(0, 20, 0, 30).data());
    api_.simDump_u_dudt(h);
    const std::string name = "op1-" + std::to_string(h) + ".txt";
    // Tracing is off for a new handle, so neither file exists yet.
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_FALSE(std::filesystem::exists("op1.txt"));
    ASSERT_EQ(api_.simSetTrace(h, 1), 1);
    api_.simSelectRHS(h, 1, 4, ShotParams{}.asArray().data());
    // With tracing on, the next call writes the handle's own file.
    EXPECT_TRUE(std::filesystem::exists(name));
    // Turning tracing off also answers 1.
    ASSERT_EQ(api_.simSetTrace(h, 0), 1);
    std::filesystem::remove(name);
    api_.simDump_u_dudt(h);
    // With tracing off, the dump writes nothing.
    EXPECT_FALSE(std::filesystem::exists(name));
}

#if !defined(_WIN32)
namespace {

// What the exit handler below works with: set in the child before it exits.
decltype(&simFlyFrame) flyFrameAfterUnload = nullptr;
int32_t handleAfterUnload = 0;

// Calls through the saved export; exit status 0 only if the call answered 8 and left the time at
// -1. _Exit skips any further exit processing.
void flyAfterTheLibrarysStaticsAreGone() {
    float time = -1.0f;
    const int32_t answer = flyFrameAfterUnload(handleAfterUnload, 0.1f, &time, nullptr);
    std::_Exit(answer == SKELVANE_FLAG_INVALID && time == -1.0f ? 0 : 1);
}

}  // namespace

// A host may still call in while the process ends, after the library's own teardown (a global
// object of the host's destroyed late, an exit handler): the simulations made by handle are
// gone by then, so the call must find none, not freed memory.
TEST(SimulationTeardownTest, ACallAfterTheLibrarysTeardownFindsNoSimulation) {
    // The test forks so that process exit and the library's teardown happen in a child, leaving
    // the test process's library in place.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Registered before the library loads, so it runs after the library's teardown.
        std::atexit(flyAfterTheLibrarysStaticsAreGone);
        auto* library = new hostsupport::LoadedLibrary("Skelvane");  // never unloaded
        hostsupport::SkelvaneExports api;
        // A nonempty answer from lookUp counts as failure, and the child exits with 2.
        if (!library->loaded() || !api.lookUp(*library).empty()) {
            std::_Exit(2);
        }
        // A live handle with a loaded state, so the late call would find a simulation if teardown
        // left it behind.
        handleAfterUnload = api.createSimulation();
        api.simSelectRHS(handleAfterUnload, 1, 4, ShotParams{}.asArray().data());
        api.simInitSimDouble(handleAfterUnload, 4, -6, initialState(0, 20, 0, 30).data());
        flyFrameAfterUnload = api.simFlyFrame;
        // std::exit runs static destructors and atexit handlers in reverse order of registration,
        // so the handler runs after the library's statics are destroyed.
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails here instead of being read as an exit status.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the late call found a simulation; 2: no library";
}
#endif
