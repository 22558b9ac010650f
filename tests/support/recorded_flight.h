// One flight of the projectile model through a hostsupport::Simulation, frame by frame, for tests
// that compare flights to the bit: each frame leaves a line of its last answer and the bits of
// the time and state read back.
#ifndef TEST_SUPPORT_RECORDED_FLIGHT_H
#define TEST_SUPPORT_RECORDED_FLIGHT_H

#include <string>
#include <vector>

#include "simulation.h"

namespace testsupport {

// What a flight is: how it starts (its shot, tolerance, equation count, driver and mode) and its
// frames.
struct FlightPlan : hostsupport::FlightSetup {
    float dt = 1.0f / 60.0f;
    int frames = 60;
};

class RecordedFlight {
  public:
    RecordedFlight(hostsupport::Simulation sim, const FlightPlan& plan);

    // The flight's start, then for the double-precision drivers a dump of initSimDouble's one
    // evaluation. The entries past the model's four start at 0.25 times their index, so that a
    // driver that moved them shows.
    void start();
    void flyFrame();

    bool done() const { return static_cast<int>(record_.size()) == plan_.frames; }
    const std::vector<std::string>& record() const { return record_; }
    const hostsupport::Simulation& simulation() const { return flight_.simulation(); }

  private:
    FlightPlan plan_;
    hostsupport::ShotFlight flight_;
    std::vector<std::string> record_;
};

}  // namespace testsupport

#endif
