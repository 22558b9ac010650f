// A simulation as a host program reaches it: the default one through the exports without a
// handle, or one made by handle through their sim* twins, with its frames flown through the
// frame routine. SimulationHandle owns one made by handle: created with its owner, destroyed
// with it.
#ifndef HOST_SIMULATION_H
#define HOST_SIMULATION_H

#include <cstdint>

#include "frame_protocol.h"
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

}  // namespace hostsupport

#endif
