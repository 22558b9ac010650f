// Flying shots through the loaded Skelvane library, frame by frame, as the game does: each shot
// in a simulation of its own, all of them at once.
#ifndef DEMO_FLIGHT_H
#define DEMO_FLIGHT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frame_protocol.h"
#include "landing.h"
#include "shot.h"
#include "simulation.h"
#include "skelvane_exports.h"

namespace demo {

// A shot that has not come back down to launch height after this much flight time stops here.
constexpr double kFlightTimeLimitSeconds = 120.0;

struct ShotSettings {
    hostsupport::Shot shot;
    int32_t toleranceExponent = -6;
    double framesPerSecond = 60.0;
    double maxFlightSeconds = kFlightTimeLimitSeconds;
};

// A frame's end as read back: t, x, vx, y, vy.
using Frame = hostsupport::FlightFrame;

struct FlightSummary {
    std::string name;
    std::vector<Frame> frames;
    std::map<int32_t, int> unusualFlags;  // every flag other than 2, with its count
    // Seen by the host's loop and by r4_rkf45: frames the frame routine's bound left early.
    int framesCutShort = 0;
    // Flown by simFlyFrame, whose one answer does not say whether the frame reached its end:
    // frames that answered other than 2 and went on (3 or 7 left early by the bound, -2 or 4
    // left early or ended where the float time reached the frame's end).
    int framesGoneOnWithoutReached = 0;
    bool landed = false;         // time of flight, range and impact speed are its landing's
    std::string stoppedBecause;  // empty when the flight came back to launch height
    int32_t stoppingFlag = 0;    // the flag that stopped it, if a flag did
    double timeOfFlight = 0, range = 0, apex = 0, impactSpeed = 0;
};

// The most frames a flight flies (the launch frame aside): its time limit at its frame rate.
int frameLimit(const ShotSettings& settings);

// One shot in a simulation of its own, made when the flight is and destroyed with it.
class Flight {
  public:
    Flight(const hostsupport::SkelvaneExports& api, const ShotSettings& settings,
           const std::string& name, hostsupport::Driver driver);

    // False when the library had no simulation to give; such a flight flies no frame.
    bool made() const { return sim_.made(); }
    bool over() const { return over_; }
    const FlightSummary& summary() const { return summary_; }

    // Flies the next frame unless the flight is over: it has landed, the solver stopped it, or
    // it reached the time limit.
    void flyFrame();

  private:
    ShotSettings settings_;
    hostsupport::SimulationHandle sim_;
    hostsupport::ShotFlight flight_;  // in sim_
    FlightSummary summary_;
    int framesFlown_ = 0;
    bool over_ = false;
};

// Flies the flights at the same time, frame by frame (frame k of every flight before frame
// k + 1 of any), until each is over.
void flyTogether(std::vector<Flight>& flights);

}  // namespace demo

#endif
