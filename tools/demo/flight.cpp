#include "flight.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace demo {
namespace {

Frame launchFrame(const hostsupport::Shot& shot) {
    const std::array<float, 4> s = hostsupport::launchState(shot);
    return Frame{0.0f, s[0], s[1], s[2], s[3]};
}

// Landing: the first frame that ends back down at launch height (or below it), and within it
// the last downward crossing of launch height by the cubic through the frame's two ends.
bool finishIfLanded(FlightSummary& flight) {
    const std::vector<Frame>& f = flight.frames;
    if (f.size() < 2) {
        return false;
    }
    const double launchHeight = f.front().y;
    if (!hostsupport::isDown(f.back(), launchHeight)) {
        return false;
    }
    const std::optional<hostsupport::Landing> landing =
        hostsupport::landingWithin(f[f.size() - 2], f.back(), launchHeight);
    if (!landing) {
        // Down without coming down through launch height: it never rose above it.
        flight.stoppedBecause = "it never rose above launch height";
        return true;
    }
    flight.landed = true;
    flight.timeOfFlight = landing->time;
    flight.range = landing->x;
    flight.impactSpeed = landing->impactSpeed();
    return true;
}

// Notes what a frame's flags were; true when the flight must stop there.
bool noteFrame(FlightSummary& flight, const hostsupport::FlownFrame& frame) {
    const hostsupport::FrameOutcome& out = frame.outcome;
    for (int i = 0; i < out.advances; ++i) {
        if (out.answers[i] != SKELVANE_FLAG_REACHED) {
            ++flight.unusualFlags[out.answers[i]];
        }
    }
    if (frame.lastAnswerOnly) {
        if (frame.goesOn() && out.flag != SKELVANE_FLAG_REACHED) {
            ++flight.framesGoneOnWithoutReached;
        }
    } else if (out.gaveUp()) {
        ++flight.framesCutShort;
    }
    if (!frame.goesOn()) {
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

}  // namespace

int frameLimit(const ShotSettings& settings) {
    return static_cast<int>(settings.maxFlightSeconds * settings.framesPerSecond);
}

Flight::Flight(const hostsupport::SkelvaneExports& api, const ShotSettings& settings,
               const std::string& name, hostsupport::Driver driver)
    : settings_(settings),
      sim_(api),
      flight_(sim_, hostsupport::FlightSetup{driver, settings.shot, settings.toleranceExponent}) {
    summary_.name = name;
    if (!sim_.made()) {
        over_ = true;
        summary_.stoppedBecause = "the library had no simulation to give";
        return;
    }
    summary_.frames.push_back(launchFrame(settings.shot));
    flight_.start();
    if (frameLimit(settings) < 1) {
        over_ = true;
        noteTimeLimit(summary_, settings);
    }
}

void Flight::flyFrame() {
    if (over_) {
        return;
    }
    ++framesFlown_;
    // The double-precision drivers advance by the frame's length; r4_rkf45 integrates towards
    // the frame's end on the flight's clock.
    const float dt = static_cast<float>(1.0 / settings_.framesPerSecond);
    const float end = static_cast<float>(framesFlown_ / settings_.framesPerSecond);
    const hostsupport::FlownFrame frame = flight_.flyFrame(dt, end);
    const Frame reached{frame.time, frame.state[0], frame.state[1], frame.state[2], frame.state[3]};
    if (noteFrame(summary_, frame) || addFrame(summary_, reached)) {
        over_ = true;
    } else if (framesFlown_ >= frameLimit(settings_)) {
        over_ = true;
        noteTimeLimit(summary_, settings_);
    }
}

void flyTogether(std::vector<Flight>& flights) {
    // Every flight is over after at most its frame limit, so this ends.
    for (;;) {
        bool anyFlying = false;
        for (Flight& f : flights) {
            f.flyFrame();
            anyFlying = anyFlying || !f.over();
        }
        if (!anyFlying) {
            return;
        }
    }
}

}  // namespace demo
