// Flying one shot through the loaded Skelvane library, frame by frame, as the game does.
#ifndef DEMO_FLIGHT_H
#define DEMO_FLIGHT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shot.h"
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

struct Frame {
    float t;
    float x, vx, y, vy;
};

struct FlightSummary {
    std::string name;
    std::vector<Frame> frames;
    std::map<int32_t, int> unusualFlags;  // every flag other than 2, with its count
    int framesCutShort = 0;               // frames the frame routine's bound left early
    bool landed = false;
    std::string stoppedBecause;  // empty when the flight came back to launch height
    int32_t stoppingFlag = 0;    // the flag that stopped it, if a flag did
    double timeOfFlight = 0, range = 0, apex = 0, impactSpeed = 0;
};

// The double-precision simulation: selectRHS, initSimDouble, then advance + read back per frame.
FlightSummary flyDouble(const hostsupport::SkelvaneExports& api, const ShotSettings& shot,
                        const std::string& name);

// r4_rkf45 on the demo's own arrays, with the drag lumped into c = rho Cd pi r^2 / 2.
FlightSummary flySingle(const hostsupport::SkelvaneExports& api, const ShotSettings& shot,
                        const std::string& name);

}  // namespace demo

#endif
