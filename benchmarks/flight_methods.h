// Every method the suite compares, behind one small interface: start a flight at a tolerance
// exponent, advance one 1/60 s frame, read the state back.
#ifndef BENCH_FLIGHT_METHODS_H
#define BENCH_FLIGHT_METHODS_H

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "shots.h"
#include "skelvane.h"
#include "skelvane_exports.h"

namespace bench {

// Every Skelvane export, looked up by name in the loaded library.
using SkelvaneExports = hostsupport::SkelvaneExports;

class FlightMethod {
  public:
    virtual ~FlightMethod() = default;
    virtual std::string name() const = 0;
    // Starts the shot afresh with both tolerances 10^toleranceExponent. Not timed.
    virtual void start(const Shot& shot, int toleranceExponent) = 0;
    // Starts the shot again between timed runs. The loaded library's start writes the trace
    // file, and the system calls of that leave the next few hundred frames slower (measured:
    // about a third), which a timing must not charge to the library: it restarts without them.
    virtual void restart(const Shot& shot, int toleranceExponent) {
        start(shot, toleranceExponent);
    }
    // Advances one frame. Throws std::runtime_error on a flag a host would have to restart on.
    virtual void frame() = 0;
    // Time and state reached, as precisely as the method holds them.
    virtual double time() const = 0;
    virtual State4 state() const = 0;
    // The derivative at (time, state), where the method shows it; NaNs elsewhere.
    virtual State4 derivative() const {
        const double nan = std::nan("");
        return {nan, nan, nan, nan};
    }
    // Model evaluations since start; -1 where they cannot be seen from outside.
    virtual long long evaluations() const = 0;
    // False for single-precision methods: the work-precision picture floors their tolerance.
    virtual bool doublePrecision() const { return true; }
    // Simulations flown by one frame(): per-frame figures are divided by it, so that they are
    // per simulation-frame.
    virtual int simulations() const { return 1; }
};

// The host's path: the loaded library, advanceSimDouble + getSimStateDouble per frame (state read
// back as floats, as the host reads it).
std::unique_ptr<FlightMethod> makeLibraryDouble(const SkelvaneExports& api);
// r4_rkf45 per frame on the host's own float arrays, through the loaded library.
std::unique_ptr<FlightMethod> makeLibraryFloat(const SkelvaneExports& api);
// The library's own driver linked into this executable (the instantiation the exports run for
// the projectile model), with a counting wrapper around the model: it sees what the loaded
// library hides (evaluations, the double state). The suite checks that it gives the loaded
// library's bits frame for frame.
std::unique_ptr<FlightMethod> makeLinkedDouble();
std::unique_ptr<FlightMethod> makeLinkedFloat();
// Simulations made by handle (createSimulation) for the fleets below, made once and shared: each
// fleet flies the first N of them and starts them afresh at its every start, so that fleets of
// every size fit the library's capacity at once. Destroys them when it goes.
class SimulationPool {
  public:
    // Throws std::runtime_error when the library cannot make that many.
    SimulationPool(const SkelvaneExports& api, int size);
    ~SimulationPool();
    SimulationPool(const SimulationPool&) = delete;
    SimulationPool& operator=(const SimulationPool&) = delete;
    const std::vector<int32_t>& handles() const { return handles_; }

  private:
    const SkelvaneExports& api_;
    std::vector<int32_t> handles_;
};

// A game's N projectiles: N simulations of the pool, each started on the shot and flown one
// frame per game frame, in handle order. time() and state() are the last simulation's, read back
// as floats. With simFlyFrame: one call per simulation-frame. With the twins: the frame routine
// on simAdvanceSimDouble and simGetSimStateDouble, as a host without simFlyFrame flies them.
std::unique_ptr<FlightMethod> makeFleetFlyFrame(const SkelvaneExports& api,
                                                std::shared_ptr<const SimulationPool> pool,
                                                int simulations);
std::unique_ptr<FlightMethod> makeFleetTwins(const SkelvaneExports& api,
                                             std::shared_ptr<const SimulationPool> pool,
                                             int simulations);
// GSL odeiv2: driver with the rkf45 stepper and the y_new control (|err| <= abs + rel |y|).
std::unique_ptr<FlightMethod> makeGslRkf45();
// Boost.Odeint integrate_adaptive with a controlled Cash-Karp 5(4) / Dormand-Prince 5(4) stepper
// whose error checker ignores the derivative (a_dxdt = 0).
std::unique_ptr<FlightMethod> makeBoostCashKarp();
std::unique_ptr<FlightMethod> makeBoostDormandPrince();
// The bound: the same linked-in driver without the counter, in double (the advanceSimDouble
// protocol) and in float (the r4_rkf45 protocol). Before timing, the suite checks it gives the
// loaded library's bits.
std::unique_ptr<FlightMethod> makeBoundDouble();
std::unique_ptr<FlightMethod> makeBoundFloat();

}  // namespace bench

#endif
