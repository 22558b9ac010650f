/*
 * Routes each simulation export either to its handle-less form or to its sim* twin given handle_,
 * and builds the frame drivers on that routing. advanceFrame hands advanceFrameWith callbacks that
 * call back into this simulation, and advanceSingleFrame does the same for r4_rkf45 on a
 * SingleFlight's arrays. ShotFlight::start must run before flyFrame: it selects the model and
 * loads the launch, and for the single driver it fills the arrays that flyFrame then advances.
 * SimulationHandle adds ownership: one handle created on construction and destroyed once, with a
 * move leaving the source at handle 0.
 */
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace hostsupport {

// Each call goes to the export without a handle or to its twin: written once here, so the
// frame routines below serve the default simulation and every simulation made by handle alike.
void Simulation::selectRHS(int32_t modelCode, int32_t equationCount,
                           const float* parameters) const {
    // Both branches are void calls, so the conditional acts as an if.
    throughTwins_ ? api_->simSelectRHS(handle_, modelCode, equationCount, parameters)
                  : api_->selectRHS(modelCode, equationCount, parameters);
}

int32_t Simulation::initSimDouble(int32_t equationCount, int32_t power,
                                  const float* initialValues) const {
    return throughTwins_ ? api_->simInitSimDouble(handle_, equationCount, power, initialValues)
                         : api_->initSimDouble(equationCount, power, initialValues);
}

void Simulation::setRKF_ICs(int32_t count, const float* values) const {
    throughTwins_ ? api_->simSetRKF_ICs(handle_, count, values) : api_->setRKF_ICs(count, values);
}

int32_t Simulation::advanceSimDouble(float dt) const {
    return throughTwins_ ? api_->simAdvanceSimDouble(handle_, dt) : api_->advanceSimDouble(dt);
}

void Simulation::getSimStateDouble(float* time, float* state) const {
    throughTwins_ ? api_->simGetSimStateDouble(handle_, time, state)
                  : api_->getSimStateDouble(time, state);
}

void Simulation::setSolverFlag(int32_t flag) const {
    throughTwins_ ? api_->simSetSolverFlag(handle_, flag) : api_->setSolverFlag(flag);
}

void Simulation::updateParams(const float* parameters) const {
    throughTwins_ ? api_->simUpdateParams(handle_, parameters) : api_->updateParams(parameters);
}

void Simulation::dump_u_dudt() const {
    throughTwins_ ? api_->simDump_u_dudt(handle_) : api_->dump_u_dudt();
}

int32_t Simulation::r4_rkf45(int32_t n, float* y, float* yp, float* t, float tout, float* relerr,
                             float abserr, int32_t flag) const {
    return throughTwins_ ? api_->simR4_rkf45(handle_, n, y, yp, t, tout, relerr, abserr, flag)
                         : api_->r4_rkf45(n, y, yp, t, tout, relerr, abserr, flag);
}

float Simulation::time() const {
    float now = 0.0f;
    // Passes no state array, so only the time is read back.
    getSimStateDouble(&now, nullptr);
    return now;
}

FrameOutcome Simulation::advanceFrame(float frameStart, float dt, StepMode mode) const {
    // Each callback captures this, so every advance, time read and flag change inside the frame
    // goes through the same routing as the direct calls.
    return advanceFrameWith(
        frameStart, dt, mode, [this](float interval) { return advanceSimDouble(interval); },
        [this] { return time(); }, [this](int32_t flag) { setSolverFlag(flag); });
}

int32_t Simulation::flyFrame(float dt, float* time, float* state) const {
    // Always the twin with handle_, whatever throughTwins_ says, so a default view reaches
    // simFlyFrame with SKELVANE_DEFAULT_SIMULATION.
    return api_->simFlyFrame(handle_, dt, time, state);
}

FrameOutcome Simulation::advanceSingleFrame(SingleFlight& flight, float target) const {
    // The library reads and writes as many entries as it is told: more than the arrays hold
    // would reach past them.
    if (flight.equations > SKELVANE_STATE_CAPACITY) {
        FrameOutcome refused;
        // The refusal is noted as 8 before any call reaches the library.
        refused.note(SKELVANE_FLAG_INVALID);
        return refused;
    }
    // request is the flight's own field, so the request the routine leaves for the next frame
    // stays with the flight; r4_rkf45 updates t and relerr in place through their pointers.
    return advanceSingleFrameWith(target, flight.request, [&](float to, int32_t request) {
        return r4_rkf45(flight.equations, flight.y, flight.yp, &flight.t, to, &flight.relerr,
                        flight.abserr, request);
    });
}

bool ShotFlight::start() {
    const int32_t n = setup_.equations;
    std::array<float, SKELVANE_INITIAL_VALUE_COUNT> launch = initialValues(setup_.shot);
    // furtherEntries fills exactly entries 4 to 19, over initialValues' zeros; all 20 are loaded
    // even when fewer equations are integrated.
    std::copy(setup_.furtherEntries.begin(), setup_.furtherEntries.end(), launch.begin() + 4);
    const bool stepwise = setup_.mode == StepMode::stepwise;
    if (setup_.driver == Driver::single) {
        sim_.selectRHS(1, n, singleModelParameters(setup_.shot).data());
        // Resetting clears y, yp and t left by any earlier flight before the launch is copied in.
        arrays_ = SingleFlight{};
        arrays_.equations = n;
        std::copy(launch.begin(), launch.end(), arrays_.y);
        // With the default exponent of -6, both tolerances are 1e-6 as floats.
        arrays_.relerr = static_cast<float>(std::pow(10.0, double(setup_.toleranceExponent)));
        arrays_.abserr = arrays_.relerr;
        // No library call starts this driver: the request goes with the first r4_rkf45 call, -1
        // stepwise or 1 otherwise, so start always answers true.
        arrays_.request = stepwise ? SKELVANE_FLAG_START_STEPWISE : SKELVANE_FLAG_START;
        return true;
    }
    sim_.selectRHS(1, n, doubleModelParameters(setup_.shot).data());
    const bool started =
        sim_.initSimDouble(n, setup_.toleranceExponent, launch.data()) == SKELVANE_FLAG_START;
    if (stepwise) {
        // Set after initSimDouble, which leaves its own 1 stored, so the first advance goes
        // stepwise; the flag is sent even when the start was refused.
        sim_.setSolverFlag(SKELVANE_FLAG_START_STEPWISE);
    }
    return started;
}

FlownFrame ShotFlight::flyFrame(float dt, float target) {
    FlownFrame frame;
    switch (setup_.driver) {
        case Driver::single:
            frame.outcome = sim_.advanceSingleFrame(arrays_, target);
            frame.time = arrays_.t;
            std::copy(std::begin(arrays_.y), std::end(arrays_.y), frame.state);
            break;
        case Driver::libraryFrames:
            frame.outcome.note(sim_.flyFrame(dt, &frame.time, frame.state));
            frame.outcome.complete = frame.outcome.flag == SKELVANE_FLAG_REACHED;
            frame.lastAnswerOnly = true;
            break;
        case Driver::hostFrames:
        // Any value other than the two above is flown as hostFrames.
        default:
            // Each frame starts from the time read back now rather than a running sum of dt, so a
            // frame that stopped short leaves the next to begin where it stopped.
            frame.outcome = sim_.advanceFrame(sim_.time(), dt, setup_.mode);
            sim_.getSimStateDouble(&frame.time, frame.state);
            break;
    }
    return frame;
}

SimulationHandle::SimulationHandle(const SkelvaneExports& api)
    : Simulation(api, api.createSimulation(), true) {}

SimulationHandle::~SimulationHandle() {
    destroy();
}

// Copies api_, handle_ and throughTwins_, then zeroes the source's handle so its destructor
// destroys nothing.
SimulationHandle::SimulationHandle(SimulationHandle&& other) noexcept : Simulation(other) {
    other.handle_ = 0;
}

SimulationHandle& SimulationHandle::operator=(SimulationHandle&& other) noexcept {
    if (this != &other) {
        // Releases this object's own simulation first; throughTwins_ needs no copy, being true for
        // every SimulationHandle.
        destroy();
        api_ = other.api_;
        handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
}

bool SimulationHandle::setTrace(bool traced) const {
    // True only when simSetTrace answers 1.
    return api_->simSetTrace(handle_, traced ? 1 : 0) == 1;
}

void SimulationHandle::destroy() {
    if (handle_ != 0) {
        api_->destroySimulation(handle_);
        // Zeroing makes any later destroy, such as the destructor's after a move-assign, do
        // nothing.
        handle_ = 0;
    }
}

}  // namespace hostsupport
