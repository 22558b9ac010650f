/*
 * Wraps each method the suite compares in the FlightMethod interface and hands them out through
 * the factory functions at the end. The loaded library is reached through a SkelvaneExports held
 * by reference, so it must outlive every method made from it; the fleets also share a
 * SimulationPool of handles. start() sets a method up, and each frame() then advances one frame.
 * The library paths and the linked driver run their frames through two helpers over the
 * hostsupport frame routine. Any method that cannot finish a frame throws through hostMustRestart.
 */
#include "flight_methods.h"

#include <cmath>
#include <functional>
#include <stdexcept>
#include <type_traits>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>

#include <boost/numeric/odeint.hpp>

#include "frame_protocol.h"
#include "model_evaluation.h"
#include "projectile_models.h"
#include "rkf45_driver.h"
#include "simulation_flag.h"

namespace bench {
namespace {

namespace odeint = boost::numeric::odeint;

// Both tolerances come from here: exponent -6 gives 1e-6, and -3 gives 1e-3.
double toleranceFor(int exponent) {
    return std::pow(10.0, double(exponent));
}

// The name is asked for only here: building it on every frame would be timed (and counted as an
// allocation) with the method.
[[noreturn]] void hostMustRestart(const FlightMethod& who, int flag) {
    // Builds the method's name and the flag into a std::runtime_error message, so a benchmark run
    // stops at the first frame a host could not finish.
    throw std::runtime_error(who.name() + " answered " + std::to_string(flag) +
                             " (a host restarts here)");
}

// One frame of the advanceSimDouble protocol through the project's frame routine. `now` is the
// float time the host reads back; the caller reads the frame's end state itself.
template <typename Advance, typename Now>
void doubleProtocolFrame(const FlightMethod& who, float frameStart, float frame, Advance advance,
                         Now now) {
    // The frame routine calls `advance` with a step length and reads the clock through `now` until
    // the frame is done; `complete` false means it gave up with `flag`.
    const hostsupport::FrameOutcome out =
        hostsupport::advanceFrameWith(frameStart, frame, advance, now);
    if (!out.complete) {
        hostMustRestart(who, out.flag);
    }
}

// One frame of the r4_rkf45 protocol through the frame routine: absolute float targets k / fps,
// flag 1 once, then 2.
template <typename Call>
void floatProtocolFrame(const FlightMethod& who, int frameIndex, double framesPerSecond,
                        int32_t& request, Call call) {
    // The target comes from the frame index, not from the time reached: frame 3 at 60 fps asks for
    // 0.05f whatever the previous frame ended on.
    const float target = static_cast<float>(frameIndex / framesPerSecond);
    // `request` is held by the caller and passed by reference, so the request the routine leaves
    // is the one the next frame sends.
    const hostsupport::FrameOutcome out =
        hostsupport::advanceSingleFrameWith(target, request, call);
    if (!out.complete) {
        hostMustRestart(who, out.flag);
    }
}

// The host's 20-float initial-value layout: only indices 1 and 3 are set, to the launch velocity,
// matching the {0, vx0, 0, vy0} state the methods keep.
std::array<float, 20> hostInitialValues(const Shot& shot) {
    std::array<float, 20> v{};
    v[1] = shot.vx0;
    v[3] = shot.vy0;
    return v;
}

// ---- the loaded library -------------------------------------------------------------------

class LibraryDouble : public FlightMethod {
  public:
    // Keeps a reference to the exports, not a copy.
    explicit LibraryDouble(const SkelvaneExports& api) : api_(api) {}
    std::string name() const override { return "advanceSimDouble+getSimStateDouble"; }
    // The model is selected before initSimDouble, the order a host uses. t_ and y_ are set locally
    // so that time() and state() answer before the first frame.
    void start(const Shot& shot, int toleranceExponent) override {
        frame_ = shot.frameSeconds();
        fps_ = shot.framesPerSecond;
        const auto params = hostParams(shot, false);
        const auto initial = hostInitialValues(shot);
        api_.selectRHS(1, 4, params.data());
        api_.initSimDouble(4, toleranceExponent, initial.data());
        t_ = 0.0f;
        y_ = {0.0f, shot.vx0, 0.0f, shot.vy0};
    }
    // The launch state again from the time reached, and a start: no trace file written.
    void restart(const Shot& shot, int) override {
        const auto initial = hostInitialValues(shot);
        api_.setRKF_ICs(4, initial.data());
        api_.setSolverFlag(SKELVANE_FLAG_START);
        // The time is read back from the library, not set to zero, so the next frame starts from
        // the library's own clock.
        api_.getSimStateDouble(&t_, y_.data());
    }
    void frame() override {
        // The frame starts at the float time last read back. The `now` callback passes nullptr for
        // the state, so each check reads only the time.
        doubleProtocolFrame(
            *this, t_, frame_, [this](float dt) { return api_.advanceSimDouble(dt); },
            [this] {
                float now = 0.0f;
                api_.getSimStateDouble(&now, nullptr);
                return now;
            });
        // After the frame, time and state are read once, as floats, into what time() and state()
        // report.
        api_.getSimStateDouble(&t_, y_.data());
    }
    double time() const override { return t_; }
    State4 state() const override { return {y_[0], y_[1], y_[2], y_[3]}; }
    // The exports hand back no evaluation count.
    long long evaluations() const override { return -1; }

  private:
    float frame_ = 0.0f;
    double fps_ = 60.0;
    const SkelvaneExports& api_;
    float t_ = 0.0f;
    std::array<float, 4> y_{};
};

class LibraryFloat : public FlightMethod {
  public:
    explicit LibraryFloat(const SkelvaneExports& api) : api_(api) {}
    std::string name() const override { return "r4_rkf45"; }
    // selectRHS is called here only, with the float parameter block; restart then sets up
    // everything else.
    void start(const Shot& shot, int toleranceExponent) override {
        api_.selectRHS(1, 4, hostParams(shot, true).data());
        restart(shot, toleranceExponent);
    }
    // The host's arrays afresh, without selectRHS, which writes the trace file: the model stays
    // selected.
    void restart(const Shot& shot, int toleranceExponent) override {
        frame_ = shot.frameSeconds();
        fps_ = shot.framesPerSecond;
        api_.updateParams(hostParams(shot, true).data());
        y_ = {0.0f, shot.vx0, 0.0f, shot.vy0};
        yp_ = {};
        t_ = 0.0f;
        // The tolerance is rounded to float, so exponent -9 becomes 1e-9f. relerr_ is passed by
        // pointer to r4_rkf45, which may write it back; each restart resets it.
        relerr_ = static_cast<float>(toleranceFor(toleranceExponent));
        abserr_ = relerr_;
        request_ = SKELVANE_FLAG_START;
        // Zero, so that the first frame() targets 1 / fps.
        frameIndex_ = 0;
    }
    void frame() override {
        // Pre-increment: frame k targets k / fps.
        ++frameIndex_;
        floatProtocolFrame(*this, frameIndex_, fps_, request_, [this](float target, int32_t flag) {
            return api_.r4_rkf45(4, y_.data(), yp_.data(), &t_, target, &relerr_, abserr_, flag);
        });
    }
    double time() const override { return t_; }
    State4 state() const override { return {y_[0], y_[1], y_[2], y_[3]}; }
    long long evaluations() const override { return -1; }
    bool doublePrecision() const override { return false; }

  private:
    float frame_ = 0.0f;
    double fps_ = 60.0;
    const SkelvaneExports& api_;
    std::array<float, 4> y_{}, yp_{};
    float t_ = 0.0f, relerr_ = 0.0f, abserr_ = 0.0f;
    int32_t request_ = SKELVANE_FLAG_START;
    int frameIndex_ = 0;
};

// ---- many simulations by handle ------------------------------------------------------------

// How a fleet flies each of its simulations through one frame.
enum class FrameCall { flyFrame, twins };

template <FrameCall kCall>
class Fleet : public FlightMethod {
  public:
    // The fleet flies the pool's first `simulations` handles. For example, a pool of 8 with a
    // fleet of 16 throws std::logic_error here.
    Fleet(const SkelvaneExports& api, std::shared_ptr<const SimulationPool> pool, int simulations)
        : api_(api), pool_(std::move(pool)), flights_(static_cast<std::size_t>(simulations)) {
        if (pool_->handles().size() < flights_.size()) {
            throw std::logic_error("the simulation pool is smaller than a fleet");
        }
    }
    // For example, "simFlyFrame x 8".
    std::string name() const override {
        return std::string(kCall == FrameCall::flyFrame ? "simFlyFrame"
                                                        : "simAdvance+simGetState") +
               " x " + std::to_string(flights_.size());
    }
    // Handles write no trace file, so a start is cheap and serves as the restart too.
    void start(const Shot& shot, int toleranceExponent) override {
        // Every simulation gets the same parameters and launch state, and its host-side record is
        // reset to time 0.
        frame_ = shot.frameSeconds();
        const auto params = hostParams(shot, false);
        const auto initial = hostInitialValues(shot);
        for (std::size_t i = 0; i < flights_.size(); ++i) {
            const int32_t sim = pool_->handles()[i];
            api_.simSelectRHS(sim, 1, 4, params.data());
            api_.simInitSimDouble(sim, 4, toleranceExponent, initial.data());
            flights_[i] = HostFlight{sim, 0.0f, {0.0f, shot.vx0, 0.0f, shot.vy0}};
        }
    }
    void frame() override {
        for (HostFlight& f : flights_) {
            if constexpr (kCall == FrameCall::flyFrame) {
                // A single call flies the whole frame and writes the time and float state straight
                // into the record; any answer but REACHED throws.
                const int32_t flag = api_.simFlyFrame(f.sim, frame_, &f.t, f.y.data());
                if (flag != SKELVANE_FLAG_REACHED) {
                    hostMustRestart(*this, flag);
                }
            } else {
                // The twins path runs the same frame routine as LibraryDouble, once for each
                // handle, then reads back that handle's time and state.
                doubleProtocolFrame(
                    *this, f.t, frame_,
                    [&](float dt) { return api_.simAdvanceSimDouble(f.sim, dt); },
                    [&] {
                        float now = 0.0f;
                        api_.simGetSimStateDouble(f.sim, &now, nullptr);
                        return now;
                    });
                api_.simGetSimStateDouble(f.sim, &f.t, f.y.data());
            }
        }
    }
    // This reports the last simulation only, so it assumes a fleet of at least one.
    double time() const override { return flights_.back().t; }
    State4 state() const override {
        const auto& y = flights_.back().y;
        return {y[0], y[1], y[2], y[3]};
    }
    long long evaluations() const override { return -1; }
    int simulations() const override { return static_cast<int>(flights_.size()); }

  private:
    // What the game's actor keeps of its projectile: the handle and the time and state read back.
    struct HostFlight {
        // The handle from the pool.
        int32_t sim = 0;
        // The time last read back.
        float t = 0.0f;
        // The state last read back, as floats.
        std::array<float, 4> y{};
    };

    const SkelvaneExports& api_;
    std::shared_ptr<const SimulationPool> pool_;
    // Entry i goes with pool handle i.
    std::vector<HostFlight> flights_;
    float frame_ = 0.0f;
};

// ---- the library's own driver linked in: the bound, and the counted twin ----------------------
//
// The same instantiation the exports run for the projectile model on four equations (model
// inlined, four-element arrays, work arrays in the call's frame), on a saved state and arrays
// of the benchmark's own. Without a counter it is the bound: what a frame cannot cost less than
// with this driver. With one, it counts the evaluations the loaded library hides.

template <typename Model>
struct CountedModel {
    // Each evaluation first bumps the shared counter, then hands the call to the model unchanged.
    Model model;
    long long* count;
    template <typename Real>
    void operator()(Real t, const Real* y, Real* yp) const {
        ++*count;
        model(t, y, yp);
    }
};

template <typename Model>
struct UncountedModel {
    Model model;
    long long* count;  // unused: the bound counts nothing
    template <typename Real>
    void operator()(Real t, const Real* y, Real* yp) const {
        model(t, y, yp);
    }
};

// Double precision flies advanceSimDouble's protocol (the target is the time reached plus the
// frame, the flag kept for the next advance the way the export keeps it); single precision flies
// r4_rkf45's (absolute targets k / fps, flag 1 once, then 2).
template <typename Real, template <typename> class Counting>
class LinkedDriver : public FlightMethod {
  public:
    // Nothing is set up until start(); the system_ member already points at params_ and
    // evaluations_.
    explicit LinkedDriver(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    // The float protocol takes the float parameter block (hostParams(shot, true)) as LibraryFloat
    // does, and the double one the other block as LibraryDouble does. saved_ is reset so that no
    // step state carries over from an earlier flight.
    void start(const Shot& shot, int toleranceExponent) override {
        frame_ = shot.frameSeconds();
        fps_ = shot.framesPerSecond;
        params_ = hostParams(shot, !kDouble);
        saved_ = skelvane::Rkf45SavedState<Real>{};
        y_ = {0, shot.vx0, 0, shot.vy0};
        yp_ = {};
        t_ = 0;
        relerr_ = static_cast<Real>(toleranceFor(toleranceExponent));
        abserr_ = relerr_;
        flag_ = SKELVANE_FLAG_START;
        frameIndex_ = 0;
        evaluations_ = 0;
    }
    void frame() override {
        // One call into the driver, on this object's saved state, arrays and clock, with the
        // tolerances passed by pointer and value as the exports pass them.
        auto drive = [this](Real target, int32_t flag) {
            return skelvane::rkf45Drive<4>(saved_, system_, 4, y_.data(), yp_.data(), &t_, target,
                                           &relerr_, abserr_, flag);
        };
        if constexpr (kDouble) {
            doubleProtocolFrame(
                *this, static_cast<float>(t_), frame_,
                [&](float dt) {
                    // The target is the double time reached plus the float frame length, widened
                    // before adding. The kept flag is then derived from the old flag and the
                    // answer, for the next advance.
                    const int32_t r = drive(t_ + double(dt), flag_);
                    flag_ = skelvane::flagForNextAdvance(flag_, r);
                    return r;
                },
                [this] { return static_cast<float>(t_); });
        } else {
            // flag_ serves as r4_rkf45's request, carried from frame to frame.
            floatProtocolFrame(*this, ++frameIndex_, fps_, flag_, drive);
        }
    }
    double time() const override { return t_; }
    State4 state() const override { return {y_[0], y_[1], y_[2], y_[3]}; }
    State4 derivative() const override { return {yp_[0], yp_[1], yp_[2], yp_[3]}; }
    long long evaluations() const override { return evaluations_; }
    bool doublePrecision() const override { return kDouble; }

  private:
    // Chooses the protocol, the model precision and the parameter block.
    static constexpr bool kDouble = std::is_same_v<Real, double>;
    using Projectile = std::conditional_t<kDouble, skelvane::ProjectileModelDouble,
                                          skelvane::ProjectileModelFloat>;

    std::string name_;
    float frame_ = 0.0f;
    double fps_ = 60.0;
    // The model reads its parameters through a pointer into this array; start() rewrites the
    // contents in place, so the pointer stays valid.
    std::array<float, 50> params_{};
    long long evaluations_ = 0;
    // Initialised with pointers to params_ and evaluations_, which are declared above it and so
    // already exist. The pointers point into this very object.
    const skelvane::Rkf45System<Counting<Projectile>> system_{{{params_.data()}, &evaluations_}, 4};
    skelvane::Rkf45SavedState<Real> saved_;
    std::array<Real, 4> y_{}, yp_{};
    Real t_ = 0, relerr_ = 0, abserr_ = 0;
    int32_t flag_ = SKELVANE_FLAG_START;  // the kept flag, or r4_rkf45's next request
    int frameIndex_ = 0;
};

// ---- GSL -------------------------------------------------------------------------------

class GslRkf45 : public FlightMethod {
  public:
    // With the handler off, GSL errors come back as status codes instead of calling the default
    // handler, which aborts; the setting is global to the process.
    GslRkf45() { gsl_set_error_handler_off(); }
    ~GslRkf45() override {
        if (driver_ != nullptr)
            gsl_odeiv2_driver_free(driver_);
    }
    std::string name() const override { return "GSL odeiv2 rkf45"; }
    void start(const Shot& shot, int toleranceExponent) override {
        frame_ = shot.frameSeconds();
        fps_ = shot.framesPerSecond;
        // The model is rebuilt for each shot; the rhs callback reads it through `this`.
        model_ = DragModel(shot);
        // The previous driver is freed, so start() can be called again.
        if (driver_ != nullptr)
            gsl_odeiv2_driver_free(driver_);
        const double tol = toleranceFor(toleranceExponent);
        // No Jacobian is needed by rkf45; the fourth field hands `this` to rhs. The driver's first
        // step is the frame length.
        system_ = gsl_odeiv2_system{&GslRkf45::rhs, nullptr, 4, this};
        // _y_new: the error test |err| <= abserr + relerr |y| for each component.
        driver_ = gsl_odeiv2_driver_alloc_y_new(&system_, gsl_odeiv2_step_rkf45, double(frame_),
                                                tol, tol);
        y_ = {0.0, shot.vx0, 0.0, shot.vy0};
        t_ = 0.0;
        evaluations_ = 0;
    }
    // The driver advances t_ in place to `target`; any status other than GSL_SUCCESS is passed on
    // as the flag.
    void frame() override {
        const double target = t_ + double(frame_);
        const int status = gsl_odeiv2_driver_apply(driver_, &t_, target, y_.data());
        if (status != GSL_SUCCESS) {
            hostMustRestart(*this, status);
        }
    }
    double time() const override { return t_; }
    State4 state() const override { return y_; }
    long long evaluations() const override { return evaluations_; }

  private:
    float frame_ = 0.0f;
    double fps_ = 60.0;
    // Ignores the time because the model takes none, and counts each call.
    static int rhs(double, const double y[], double dydt[], void* self) {
        auto* me = static_cast<GslRkf45*>(self);
        ++me->evaluations_;
        me->model_(y, dydt);
        return GSL_SUCCESS;
    }
    // A placeholder until start() replaces it.
    DragModel model_{defaultShot(1)};
    gsl_odeiv2_system system_{};
    gsl_odeiv2_driver* driver_ = nullptr;
    State4 y_{};
    double t_ = 0.0;
    long long evaluations_ = 0;
};

// ---- Boost.Odeint ------------------------------------------------------------------------

template <typename ErrorStepper>
class BoostControlled : public FlightMethod {
  public:
    explicit BoostControlled(std::string name) : name_(std::move(name)) {}
    std::string name() const override { return name_; }
    void start(const Shot& shot, int toleranceExponent) override {
        frame_ = shot.frameSeconds();
        fps_ = shot.framesPerSecond;
        model_ = DragModel(shot);
        const double tol = toleranceFor(toleranceExponent);
        // a_x = 1, a_dxdt = 0: |err| <= abserr + relerr |x|, the derivative plays no part.
        stepper_ = Controlled(Checker(tol, tol, 1.0, 0.0));
        x_ = {0.0, shot.vx0, 0.0, shot.vy0};
        t_ = 0.0;
        // The first frame's first step is one frame long.
        dt_ = frame_;
        evaluations_ = 0;
    }
    void frame() override {
        const double target = t_ + double(frame_);
        // integrate_adaptive takes the first step size by value and does not hand back the
        // last: each frame starts from the largest step the previous frame took.
        double largest = 0.0;
        double previous = t_;
        // std::ref makes the library drive this object's controlled stepper rather than a copy.
        // The observer sees each accepted time and records the widest gap between them.
        odeint::integrate_adaptive(std::ref(stepper_), System{&model_, &evaluations_}, x_, t_,
                                   target, dt_, [&](const State4&, double t) {
                                       largest = std::max(largest, t - previous);
                                       previous = t;
                                   });
        // integrate_adaptive takes the start time by value and leaves t_ alone, so the clock is
        // set to the target here.
        t_ = target;
        // For example, accepted times 0, 0.01 and 0.0167 give dt_ = 0.01; if no gap was recorded,
        // the old step is kept.
        if (largest > 0.0)
            dt_ = largest;
    }
    double time() const override { return t_; }
    State4 state() const override { return x_; }
    long long evaluations() const override { return evaluations_; }

  private:
    float frame_ = 0.0f;
    double fps_ = 60.0;
    using Checker = odeint::default_error_checker<double, typename ErrorStepper::algebra_type,
                                                  typename ErrorStepper::operations_type>;
    using Controlled = odeint::controlled_runge_kutta<ErrorStepper, Checker>;
    // The callable integrate_adaptive evaluates; each evaluation is counted and the time is
    // ignored.
    struct System {
        const DragModel* model;
        long long* evaluations;
        void operator()(const State4& x, State4& dxdt, double) const {
            ++*evaluations;
            (*model)(x.data(), dxdt.data());
        }
    };

    std::string name_;
    DragModel model_{defaultShot(1)};
    Controlled stepper_;
    State4 x_{};
    double t_ = 0.0, dt_ = 0.0;
    long long evaluations_ = 0;
};

}  // namespace

// A handle of zero or less means createSimulation failed; the message says how many simulations
// were made first.
SimulationPool::SimulationPool(const SkelvaneExports& api, int size) : api_(api) {
    for (int i = 0; i < size; ++i) {
        const int32_t sim = api_.createSimulation();
        if (sim <= 0) {
            throw std::runtime_error("createSimulation answered " + std::to_string(sim) +
                                     " after " + std::to_string(i) + " simulations");
        }
        handles_.push_back(sim);
    }
}

// Every handle made is destroyed, in creation order.
SimulationPool::~SimulationPool() {
    for (int32_t sim : handles_) {
        api_.destroySimulation(sim);
    }
}

// Each factory returns a fresh method; those taking `api` keep a reference to it.
std::unique_ptr<FlightMethod> makeLibraryDouble(const SkelvaneExports& api) {
    return std::make_unique<LibraryDouble>(api);
}
std::unique_ptr<FlightMethod> makeLibraryFloat(const SkelvaneExports& api) {
    return std::make_unique<LibraryFloat>(api);
}
std::unique_ptr<FlightMethod> makeFleetFlyFrame(const SkelvaneExports& api,
                                                std::shared_ptr<const SimulationPool> pool,
                                                int simulations) {
    return std::make_unique<Fleet<FrameCall::flyFrame>>(api, std::move(pool), simulations);
}
std::unique_ptr<FlightMethod> makeFleetTwins(const SkelvaneExports& api,
                                             std::shared_ptr<const SimulationPool> pool,
                                             int simulations) {
    return std::make_unique<Fleet<FrameCall::twins>>(api, std::move(pool), simulations);
}
std::unique_ptr<FlightMethod> makeLinkedDouble() {
    // With CountedModel, evaluations() reports the model calls.
    return std::make_unique<LinkedDriver<double, CountedModel>>("driver linked in (double)");
}
std::unique_ptr<FlightMethod> makeLinkedFloat() {
    return std::make_unique<LinkedDriver<float, CountedModel>>("driver linked in (float)");
}
std::unique_ptr<FlightMethod> makeGslRkf45() {
    return std::make_unique<GslRkf45>();
}
std::unique_ptr<FlightMethod> makeBoostCashKarp() {
    return std::make_unique<BoostControlled<odeint::runge_kutta_cash_karp54<State4>>>(
        "Boost Cash-Karp 5(4)");
}
std::unique_ptr<FlightMethod> makeBoostDormandPrince() {
    return std::make_unique<BoostControlled<odeint::runge_kutta_dopri5<State4>>>(
        "Boost Dormand-Prince 5(4)");
}
std::unique_ptr<FlightMethod> makeBoundDouble() {
    // With UncountedModel, the counter is never touched, so evaluations() stays 0.
    return std::make_unique<LinkedDriver<double, UncountedModel>>("bound (double)");
}
std::unique_ptr<FlightMethod> makeBoundFloat() {
    return std::make_unique<LinkedDriver<float, UncountedModel>>("bound (float)");
}

}  // namespace bench
