// One flight of the projectile model through a hostsupport::Simulation, frame by frame, for tests
// that compare flights to the bit: each frame leaves a line of its last answer and the bits of
// the time and state read back.
#ifndef TEST_SUPPORT_RECORDED_FLIGHT_H
#define TEST_SUPPORT_RECORDED_FLIGHT_H

#include <cstdint>
#include <string>
#include <vector>

#include "shot.h"
#include "simulation.h"

namespace testsupport {

// What a flight is: a shot, its tolerance, its equation count (the model writes four; further
// entries stay constant), its driver, its mode and its frames.
struct FlightPlan {
    hostsupport::Shot shot;
    int32_t power = -6;
    int32_t equations = 4;
    bool single = false;         // r4_rkf45 on host arrays, else the double-precision simulation
    bool stepwise = false;       // started with -1, and kept stepwise by the frame routine
    bool libraryFrames = false;  // one simFlyFrame per frame, else the host's own loop
    float dt = 1.0f / 60.0f;
    int frames = 60;
};

class RecordedFlight {
  public:
    RecordedFlight(hostsupport::Simulation sim, FlightPlan plan);

    // selectRHS, then initSimDouble and a dump of its one evaluation (double precision) or the
    // host's arrays (single precision); a stepwise flight starts with -1.
    void start();
    void flyFrame();

    bool done() const { return static_cast<int>(record_.size()) == plan_.frames; }
    const std::vector<std::string>& record() const { return record_; }
    const hostsupport::Simulation& simulation() const { return sim_; }

  private:
    hostsupport::Simulation sim_;
    FlightPlan plan_;
    std::vector<float> y_, yp_;  // single precision: the host's arrays
    float t_ = 0.0f, relerr_ = 0.0f, abserr_ = 0.0f;
    int32_t request_ = 0;
    std::vector<std::string> record_;
};

}  // namespace testsupport

#endif
