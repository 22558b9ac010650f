// A simulation as a host program reaches it: the default one through the exports without a
// handle, or one made by handle through their sim* twins, with its frames flown through the
// frame routine. SimulationHandle owns one made by handle: created with its owner, destroyed
// with it. ShotFlight starts a shot in a simulation and flies it a frame at a time by any of the
// three drivers.
#ifndef HOST_SIMULATION_H
#define HOST_SIMULATION_H

#include <array>
#include <cstdint>

#include "frame_protocol.h"
#include "shot.h"
#include "skelvane.h"
#include "skelvane_exports.h"

namespace hostsupport {

// Which simulation a call acts on, and through which exports; it owns nothing, so it is copied
// freely. A view of a simulation that was destroyed names a dead handle, which the library
// refuses (the twins answer 8 or 0 and change nothing): it never reaches another simulation.
// The export table must outlive every view of it.
class Simulation {
  public:
    // The default simulation through the exports without a handle.
    static Simulation defaultOne(const SkelvaneExports& api) {
        return Simulation(api, SKELVANE_DEFAULT_SIMULATION, false);
    }
    // The simulation of that handle through the twins (handle 1 is the default one, reached
    // through the twins).
    static Simulation byHandle(const SkelvaneExports& api, int32_t handle) {
        return Simulation(api, handle, true);
    }

    // The handle the library knows it by: SKELVANE_DEFAULT_SIMULATION for the default one.
    int32_t handle() const { return handle_; }
    const SkelvaneExports& api() const { return *api_; }

    // The simulation exports, each on this simulation.
    void selectRHS(int32_t modelCode, int32_t equationCount, const float* parameters) const;
    int32_t initSimDouble(int32_t equationCount, int32_t power, const float* initialValues) const;
    void setRKF_ICs(int32_t count, const float* values) const;
    int32_t advanceSimDouble(float dt) const;
    void getSimStateDouble(float* time, float* state) const;
    void setSolverFlag(int32_t flag) const;
    void updateParams(const float* parameters) const;
    void dump_u_dudt() const;
    int32_t r4_rkf45(int32_t n, float* y, float* yp, float* t, float tout, float* relerr,
                     float abserr, int32_t flag) const;

    // The time reached, as getSimStateDouble reads it.
    float time() const;

    // One frame by the host's own loop of advances and read-backs (frameStart: the time read
    // back at the end of the previous frame). Every answer of the frame is in the outcome.
    FrameOutcome advanceFrame(float frameStart, float dt, StepMode mode = StepMode::interval) const;
    // One frame in one call, the frame routine run inside the library (simFlyFrame, on the
    // default simulation too): time and state read back (either may be NULL); its answer is the
    // frame's last flag.
    int32_t flyFrame(float dt, float* time, float* state) const;
    // r4_rkf45 on the flight's arrays towards target, with this simulation's own saved state.
    // A flight of more equations than its arrays hold is refused with 8 before any call.
    FrameOutcome advanceSingleFrame(SingleFlight& flight, float target) const;

  protected:
    Simulation(const SkelvaneExports& api, int32_t handle, bool throughTwins)
        : api_(&api), handle_(handle), throughTwins_(throughTwins) {}

    const SkelvaneExports* api_;
    int32_t handle_;
    bool throughTwins_;  // false: the exports without a handle, on the default simulation
};

// A simulation made by handle for its owner: createSimulation when constructed,
// destroySimulation when destroyed. Move-only, so that exactly one owner destroys it. When
// the library has none to give (createSimulation answers 0), made() is false and every call is
// refused by the library, as for any unknown handle.
class SimulationHandle : public Simulation {
  public:
    explicit SimulationHandle(const SkelvaneExports& api);
    ~SimulationHandle();
    SimulationHandle(SimulationHandle&& other) noexcept;
    SimulationHandle& operator=(SimulationHandle&& other) noexcept;
    SimulationHandle(const SimulationHandle&) = delete;
    SimulationHandle& operator=(const SimulationHandle&) = delete;

    bool made() const { return handle_ != 0; }
    // simSetTrace: its trace file "op1-<handle>.txt" on or off; false when refused.
    bool setTrace(bool traced) const;

  private:
    void destroy();
};

// How a flight's frames reach the library.
enum class Driver {
    // The double-precision simulation by the host's own loop of advances and read-backs: every
    // answer of a frame is seen.
    hostFrames,
    // The double-precision simulation in one simFlyFrame call per frame, as a game script flies
    // it: only each frame's last answer is seen.
    libraryFrames,
    // r4_rkf45 on arrays of the flight's own with the simulation's own saved state, the drag
    // lumped into c = rho Cd pi r^2 / 2.
    single,
};

// How a flight starts.
struct FlightSetup {
    Driver driver = Driver::hostFrames;
    Shot shot;
    int32_t toleranceExponent = -6;  // both tolerances are 10^exponent
    // Equations integrated, at most SKELVANE_STATE_CAPACITY: the model writes the first four,
    // the others keep their launch values.
    int32_t equations = 4;
    // Launch values of entries 4 to 19; the first four are the shot's launch state.
    std::array<float, SKELVANE_INITIAL_VALUE_COUNT - 4> furtherEntries{};
    // Stepwise: started with -1 and kept in single-step mode from frame to frame.
    StepMode mode = StepMode::interval;
};

// A frame's end as a flight reads it back.
struct FlownFrame {
    // Every answer of the frame. Flown by simFlyFrame (lastAnswerOnly) it holds the one answer
    // the library gives, and complete is true for a 2 alone: a -2 or 4 may also come from a
    // frame whose end the float time reached, so gaveUp() cannot tell such a frame from one the
    // bound left early.
    FrameOutcome outcome;
    bool lastAnswerOnly = false;
    float time = 0.0f;
    float state[SKELVANE_STATE_CAPACITY] = {};  // the flight's equations first

    // The next frame advances from the time reached: after every answer but 5, 6 and 8 (and
    // codes outside the protocol), whether or not this frame reached its end.
    bool goesOn() const { return FrameOutcome::continuable(outcome.flag); }
};

// One shot in a simulation, started and flown a frame at a time by one driver. It holds a view
// of the simulation (its owner keeps the simulation alive) and the single-precision arrays.
class ShotFlight {
  public:
    ShotFlight(Simulation sim, const FlightSetup& setup) : sim_(sim), setup_(setup) {}

    // Selects the projectile model with the driver's parameters and loads the launch: by
    // initSimDouble for the double-precision drivers, into the flight's own arrays for
    // r4_rkf45. A stepwise flight starts with -1. False when initSimDouble does not answer 1
    // (the library refused the simulation).
    bool start();
    // The next frame. dt is its length, which the double-precision drivers advance from the
    // time reached; target is its end on the flight's clock, which r4_rkf45 integrates towards.
    FlownFrame flyFrame(float dt, float target);

    const Simulation& simulation() const { return sim_; }
    const FlightSetup& setup() const { return setup_; }

  private:
    Simulation sim_;
    FlightSetup setup_;
    SingleFlight arrays_;
};

}  // namespace hostsupport

#endif
