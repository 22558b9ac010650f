#include "flight.h"

#include <algorithm>
#include <cmath>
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

Flight::Flight(const hostsupport::SkelvaneExports& api, const ShotSettings& settings,
               const std::string& name, Driver driver)
    : settings_(settings), driver_(driver), sim_(api) {
    summary_.name = name;
    if (!sim_.made()) {
        over_ = true;
        summary_.stoppedBecause = "the library had no simulation to give";
        return;
    }
    const hostsupport::Shot& shot = settings.shot;
    summary_.frames.push_back(launchFrame(shot));
    if (driver == Driver::single) {
        sim_.selectRHS(1, 4, hostsupport::singleModelParameters(shot).data());
        const std::array<float, 4> launch = hostsupport::launchState(shot);
        std::copy(launch.begin(), launch.end(), arrays_.y);
        arrays_.relerr = static_cast<float>(std::pow(10.0, settings.toleranceExponent));
        arrays_.abserr = arrays_.relerr;
    } else {
        sim_.selectRHS(1, 4, hostsupport::doubleModelParameters(shot).data());
        sim_.initSimDouble(4, settings.toleranceExponent, hostsupport::initialValues(shot).data());
    }
    if (maxFrames(settings) < 1) {
        over_ = true;
        noteTimeLimit(summary_, settings);
    }
}

hostsupport::FrameOutcome Flight::nextFrame(Frame& reached) {
    const float dt = static_cast<float>(1.0 / settings_.framesPerSecond);
    float state[4] = {};
    switch (driver_) {
        case Driver::single: {
            const float target = static_cast<float>(framesFlown_ / settings_.framesPerSecond);
            const hostsupport::FrameOutcome out = sim_.advanceSingleFrame(arrays_, target);
            reached = Frame{arrays_.t, arrays_.y[0], arrays_.y[1], arrays_.y[2], arrays_.y[3]};
            return out;
        }
        case Driver::libraryFrames: {
            // The library's one answer for the frame, as a game script has it.
            hostsupport::FrameOutcome out;
            out.note(sim_.flyFrame(dt, &reached.t, state));
            out.complete = out.flag == SKELVANE_FLAG_REACHED;
            reached = Frame{reached.t, state[0], state[1], state[2], state[3]};
            return out;
        }
        case Driver::hostFrames:
        default: {
            const hostsupport::FrameOutcome out = sim_.advanceFrame(summary_.frames.back().t, dt);
            sim_.getSimStateDouble(&reached.t, state);
            reached = Frame{reached.t, state[0], state[1], state[2], state[3]};
            return out;
        }
    }
}

void Flight::flyFrame() {
    if (over_) {
        return;
    }
    ++framesFlown_;
    Frame reached{};
    const hostsupport::FrameOutcome out = nextFrame(reached);
    if (noteFrame(summary_, out) || addFrame(summary_, reached)) {
        over_ = true;
    } else if (framesFlown_ >= maxFrames(settings_)) {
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
