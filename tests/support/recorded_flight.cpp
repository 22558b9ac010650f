/*
 * Records a flight as one text line per frame: the flag, then the time and state as integer float
 * bits, so two flights compare exactly.
 */
#include "recorded_flight.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "float_bits.h"

namespace testsupport {
namespace {

// The bits of a float, as text.
std::string bitsText(float v) {
    return std::to_string(hostsupport::bitsOf(v));
}

hostsupport::FlightSetup withMarkedEntries(hostsupport::FlightSetup setup) {
    for (std::size_t i = 0; i < setup.furtherEntries.size(); ++i) {
        // Entry i becomes 0.25*(i+4), giving 1.0, 1.25, 1.5 and so on.
        setup.furtherEntries[i] = 0.25f * float(i + 4);
    }
    return setup;
}

}  // namespace

RecordedFlight::RecordedFlight(hostsupport::Simulation sim, const FlightPlan& plan)
    : plan_(plan), flight_(sim, withMarkedEntries(plan)) {}

void RecordedFlight::start() {
    EXPECT_TRUE(flight_.start());
    if (plan_.driver != hostsupport::Driver::single) {
        flight_.simulation().dump_u_dudt();  // shows the derivative of initialisation's evaluation
    }
}

void RecordedFlight::flyFrame() {
    // The target comes from the frame count rather than a running sum, so frame 3 at dt 1/60 aims
    // for 3*(1/60) with a single rounding.
    const float target = float(record_.size() + 1) * plan_.dt;
    const hostsupport::FlownFrame frame = flight_.flyFrame(plan_.dt, target);
    std::string line = std::to_string(frame.outcome.flag) + " t " + bitsText(frame.time);
    const int32_t entries = std::min<int32_t>(plan_.equations, SKELVANE_STATE_CAPACITY);
    for (int32_t i = 0; i < entries; ++i) {
        line += " " + bitsText(frame.state[i]);
    }
    record_.push_back(line);
}

}  // namespace testsupport
