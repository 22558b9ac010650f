#include "flight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frame_protocol.h"

namespace demo {
namespace {

Frame launchFrame(const hostsupport::Shot& shot) {
    const std::array<float, 4> s = hostsupport::launchState(shot);
    return Frame{0.0f, s[0], s[1], s[2], s[3]};
}

// Landing: the frame where the height comes back below the launch height after rising (or at
// once, for a shot aimed downwards), interpolated linearly within that frame.
bool finishIfLanded(FlightSummary& flight) {
    const std::vector<Frame>& f = flight.frames;
    if (f.size() < 2) {
        return false;
    }
    const Frame& a = f[f.size() - 2];
    const Frame& b = f.back();
    if (!(b.y < 0.0f && b.vy < 0.0f)) {
        return false;
    }
    const double share = a.y == b.y ? 1.0 : a.y / (double(a.y) - b.y);
    auto at = [share](double from, double to) { return from + share * (to - from); };
    flight.landed = true;
    flight.timeOfFlight = at(a.t, b.t);
    flight.range = at(a.x, b.x);
    flight.impactSpeed = std::hypot(at(a.vx, b.vx), at(a.vy, b.vy));
    return true;
}

// Notes what a frame's flags were; true when the flight must stop there.
bool noteFrame(FlightSummary& flight, const hostsupport::FrameOutcome& out) {
    for (int i = 0; i < out.advances; ++i) {
        if (out.answers[i] != SKELVANE_FLAG_REACHED) {
            ++flight.unusualFlags[out.answers[i]];
        }
    }
    if (out.gaveUp()) {
        ++flight.framesCutShort;
    }
    if (out.needsHost()) {
        flight.stoppingFlag = out.flag;
        flight.stoppedBecause = "the solver stopped it with " + hostsupport::flagInWords(out.flag);
        return true;
    }
    return false;
}

// Appends the frame just reached; true when the flight is over.
bool addFrame(FlightSummary& flight, const Frame& frame) {
    flight.frames.push_back(frame);
    flight.apex = std::max(flight.apex, double(frame.y));
    return finishIfLanded(flight);
}

void noteTimeLimit(FlightSummary& flight, const ShotSettings& settings) {
    char text[96];
    std::snprintf(text, sizeof text, "still in the air at the time limit of %g s",
                  settings.maxFlightSeconds);
    flight.stoppedBecause = text;
}

int maxFrames(const ShotSettings& settings) {
    return static_cast<int>(settings.maxFlightSeconds * settings.framesPerSecond);
}

}  // namespace

FlightSummary flyDouble(const hostsupport::SkelvaneExports& api, const ShotSettings& settings,
                        const std::string& name) {
    FlightSummary flight;
    flight.name = name;
    api.selectRHS(1, 4, hostsupport::doubleModelParameters(settings.shot).data());
    api.initSimDouble(4, settings.toleranceExponent,
                      hostsupport::initialValues(settings.shot).data());
    flight.frames.push_back(launchFrame(settings.shot));

    const float dt = static_cast<float>(1.0 / settings.framesPerSecond);
    for (int frame = 1; frame <= maxFrames(settings); ++frame) {
        const hostsupport::FrameOutcome out =
            hostsupport::advanceSimulationFrame(api, flight.frames.back().t, dt);
        if (noteFrame(flight, out)) {
            return flight;
        }
        Frame f{};
        float state[4];
        api.getSimStateDouble(&f.t, state);
        f.x = state[0];
        f.vx = state[1];
        f.y = state[2];
        f.vy = state[3];
        if (addFrame(flight, f)) {
            return flight;
        }
    }
    noteTimeLimit(flight, settings);
    return flight;
}

FlightSummary flySingle(const hostsupport::SkelvaneExports& api, const ShotSettings& settings,
                        const std::string& name) {
    FlightSummary flight;
    flight.name = name;
    // selectRHS already chose the model; only the drag parameter differs.
    api.updateParams(hostsupport::singleModelParameters(settings.shot).data());
    flight.frames.push_back(launchFrame(settings.shot));

    hostsupport::SingleFlight arrays;
    const std::array<float, 4> launch = hostsupport::launchState(settings.shot);
    std::copy(launch.begin(), launch.end(), arrays.y);
    arrays.relerr = static_cast<float>(std::pow(10.0, settings.toleranceExponent));
    arrays.abserr = arrays.relerr;
    for (int frame = 1; frame <= maxFrames(settings); ++frame) {
        const float target = static_cast<float>(frame / settings.framesPerSecond);
        if (noteFrame(flight, hostsupport::advanceSingleFrame(api, arrays, target))) {
            return flight;
        }
        if (addFrame(flight, Frame{arrays.t, arrays.y[0], arrays.y[1], arrays.y[2], arrays.y[3]})) {
            return flight;
        }
    }
    noteTimeLimit(flight, settings);
    return flight;
}

}  // namespace demo
