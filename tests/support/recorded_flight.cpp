#include "recorded_flight.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "float_bits.h"
#include "frame_protocol.h"

namespace testsupport {
namespace {

// The bits of a float, as text.
std::string bitsText(float v) {
    return std::to_string(hostsupport::bitsOf(v));
}

}  // namespace

RecordedFlight::RecordedFlight(hostsupport::Simulation sim, FlightPlan plan)
    : sim_(sim), plan_(plan) {}

void RecordedFlight::start() {
    const int32_t n = plan_.equations;
    std::vector<float> initial(SKELVANE_INITIAL_VALUE_COUNT, 0.0f);
    const std::array<float, 4> launch = hostsupport::launchState(plan_.shot);
    for (std::size_t i = 0; i < initial.size(); ++i) {
        initial[i] = i < 4 ? launch[i] : 0.25f * float(i);  // extras must stay as they are
    }
    const hostsupport::ModelParameters params =
        plan_.single ? hostsupport::singleModelParameters(plan_.shot)
                     : hostsupport::doubleModelParameters(plan_.shot);
    sim_.selectRHS(1, n, params.data());
    if (plan_.single) {
        y_.assign(initial.begin(), initial.begin() + n);
        yp_.assign(static_cast<std::size_t>(n), 0.0f);
        relerr_ = abserr_ = std::pow(10.0f, float(plan_.power));
        request_ = plan_.stepwise ? SKELVANE_FLAG_START_STEPWISE : SKELVANE_FLAG_START;
        return;
    }
    EXPECT_EQ(sim_.initSimDouble(n, plan_.power, initial.data()), SKELVANE_FLAG_START);
    sim_.dump_u_dudt();  // shows the derivative of initialisation's one evaluation
    if (plan_.stepwise) {
        sim_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
    }
}

void RecordedFlight::flyFrame() {
    float t = 0.0f;
    std::vector<float> state(static_cast<std::size_t>(plan_.equations));
    int32_t flag = 0;
    if (plan_.single) {
        const float target = float(record_.size() + 1) * plan_.dt;
        flag = hostsupport::advanceSingleFrameWith(target, request_, [this](float to, int32_t r) {
                   return sim_.r4_rkf45(plan_.equations, y_.data(), yp_.data(), &t_, to, &relerr_,
                                        abserr_, r);
               }).flag;
        t = t_;
        state = y_;
    } else if (plan_.libraryFrames) {
        flag = sim_.flyFrame(plan_.dt, &t, state.data());
    } else {
        const hostsupport::StepMode mode =
            plan_.stepwise ? hostsupport::StepMode::stepwise : hostsupport::StepMode::interval;
        flag = sim_.advanceFrame(sim_.time(), plan_.dt, mode).flag;
        sim_.getSimStateDouble(&t, state.data());
    }
    std::string line = std::to_string(flag) + " t " + bitsText(t);
    for (float v : state) {
        line += " " + bitsText(v);
    }
    record_.push_back(line);
}

}  // namespace testsupport
