// Skelvane under any sequence of its exports with any argument values.
//
// Each input is a sequence of calls: a running simulation is set up first, then every byte
// group picks an export and its arguments (any flag, NaN, infinities, zeros, negative and huge
// intervals, counts from -1000 to 1000, zero masses, NULL arrays, and the host's floating-point
// mode). Every call must return (libFuzzer reports a hang, an exit or a crash), and:
//   - no export writes outside the host arrays it was given, nor reads past them;
//   - the host's floating-point mode is the same after every call as before it;
//   - every integrator result is one of the flag codes 2, -2, 3, 4, 5, 6, 7, 8;
//   - r4_rkf45 answering 8 or 7 changed none of the host's values; answering 3 it changed
//     only relerr, which is then the single-precision floor;
//   - advanceSimDouble answering 8 or 7 left time and state as they were;
//   - a non-finite interval, time, target, tolerance or state entry is refused with 8;
//   - a start on derivatives that cannot be finite (a zero mass, a NaN parameter) never answers
//     4: a derivative that cannot be evaluated where the step starts ends it at once with 6;
//   - r4_rkf45 never answers 2 or -2 with a non-finite state entry: a trial step that
//     overflows is rejected;
//   - the project's frame routine comes back within its bound of advances;
//   - only selectRHS, initSimDouble and dump_u_dudt touch the trace file;
//   - the epsilon probes return 2^-23 and 2^-52 in every host mode.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_protocol.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "shot.h"
#include "skelvane.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::GuardedArray;

constexpr const char* kLibrary = "Skelvane";
constexpr int kMaxCalls = 64;
constexpr int32_t kCountRange = 1000;
constexpr size_t kParamCount = 50;
constexpr size_t kInitialValueCount = 20;
// The single-precision relerr floor 2 eps + 1e-12, formed in double and rounded to single
// (2.3841957e-07). Rounded by the compiler, not in whatever mode the host has set.
constexpr float kRelerrFloor = static_cast<float>(2.0 * 0x1p-23 + 1e-12);

const hostsupport::SkelvaneExports& exports() {
    static const hostsupport::SkelvaneExports e = [] {
        hostsupport::SkelvaneExports found;
        const std::vector<std::string> missing = found.lookUp(fuzzing::library(kLibrary));
        FUZZ_CHECK(missing.empty(), "export missing: " + (missing.empty() ? "" : missing[0]));
        return found;
    }();
    return e;
}

// True when a model given these parameters answers NaN or infinite derivatives whatever the
// state: a zero mass divides by zero, a NaN parameter spreads. The single-precision model reads
// entries 0 to 2, the double-precision model 0 to 4.
bool derivativesNotFinite(const std::vector<float>& p, int read) {
    if (p[0] == 0.0f) {
        return true;
    }
    for (int i = 0; i < read; ++i) {
        if (std::isnan(p[static_cast<size_t>(i)])) {
            return true;
        }
    }
    return false;
}

// Runs one library call and checks that it handed the host's floating-point mode back.
template <typename Call>
auto inHostMode(const char* name, Call call) {
    const uint32_t before = fuzzing::floatControl();
    auto result = call();
    FUZZ_CHECK(fuzzing::floatControl() == before,
               std::string(name) + " changed the host's floating-point mode");
    return result;
}

bool isFlagResult(int32_t r) {
    return r == SKELVANE_FLAG_REACHED || r == SKELVANE_FLAG_STEP_TAKEN ||
           (r >= SKELVANE_FLAG_RELERR_RAISED && r <= SKELVANE_FLAG_INVALID);
}

// The flag advanceSimDouble keeps for its next advance, as its header describes it: 4 and 7
// become 2, an 8 is not kept, every other answer is.
int32_t keptFlag(int32_t stored, int32_t answer) {
    if (answer == SKELVANE_FLAG_BUDGET_USED || answer == SKELVANE_FLAG_CROWDED) {
        return SKELVANE_FLAG_CONTINUE;
    }
    return answer == SKELVANE_FLAG_INVALID ? stored : answer;
}

// Size of the trace file, -1 when there is none.
long long traceSize() {
    struct stat info {};
    return stat("op1.txt", &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// The default shot's parameters (host/shot.h).
std::vector<float> shotParams() {
    const hostsupport::ModelParameters p = hostsupport::doubleModelParameters(hostsupport::Shot{});
    return std::vector<float>(p.begin(), p.end());
}

class Session {
  public:
    explicit Session(FuzzInput& in) : in_(in) {}

    void run() {
        fuzzing::setFloatControl(fuzzing::hostFloatMode(0));
        startShot();
        for (int call = 0; call < kMaxCalls && !in_.exhausted(); ++call) {
            step();
        }
        fuzzing::setFloatControl(fuzzing::hostFloatMode(0));
    }

  private:
    const hostsupport::SkelvaneExports& api_ = exports();
    FuzzInput& in_;
    int32_t neqn_ = 4;  // the equation count the library was last given
    // What the library holds, as far as the host can tell: the parameters last given, and the
    // flag the next advance hands to the driver.
    std::vector<float> params_ = shotParams();
    int32_t storedFlag_ = SKELVANE_FLAG_START;

    // The single-precision integration the host owns.
    int32_t n_ = 4;
    GuardedArray<float> y_{4};
    GuardedArray<float> yp_{4};
    GuardedArray<float> t_{1};
    GuardedArray<float> relerr_{1};

    void startShot() {
        std::vector<float> params = shotParams();
        api_.selectRHS(1, 4, params.data());
        std::vector<float> initial(kInitialValueCount, 0.0f);
        initial[1] = 30.0f;
        initial[3] = 40.0f;
        api_.initSimDouble(4, -6, initial.data());
        params_ = params;
        storedFlag_ = SKELVANE_FLAG_START;
        neqn_ = 4;
        y_[1] = 30.0f;
        y_[3] = 40.0f;
        relerr_[0] = 1e-6f;
    }

    // An exactly sized array of fuzzed floats, or none.
    bool floats(GuardedArray<float>& array, size_t count) {
        if (in_.chance(16)) {
            return false;
        }
        array.resize(count);
        for (size_t i = 0; i < count; ++i) {
            array[i] = in_.anyFloat();
        }
        return true;
    }

    // The host's arrays hold the counts it passes, so they stay within -1000 to 1000; the most
    // negative integer needs no room and comes as well.
    int32_t count() { return in_.chance(32) ? INT32_MIN : in_.intIn(-kCountRange, kCountRange); }

    int32_t flag() {
        static constexpr int32_t kFlags[] = {1, -1, 2, -2, 3, 4, 5, 6, 7, 8, 0, 9, -3};
        return in_.chance(8) ? in_.anyInt(-1000, 1000) : kFlags[in_.byte() % 13];
    }

    void step() {
        switch (in_.byte() % 12) {
            case 0:
                selectRhs();
                break;
            case 1:
                initSimDouble();
                break;
            case 2:
                setRkfIcs();
                break;
            case 3:
            case 4:
                advance();
                break;
            case 5:
                readBack();
                break;
            case 6: {
                const int32_t f = flag();
                untracedCall("setSolverFlag", [&] { api_.setSolverFlag(f); });
                storedFlag_ = f;
                break;
            }
            case 7: {
                GuardedArray<float> params;
                const bool given = floats(params, kParamCount);
                untracedCall("updateParams",
                             [&] { api_.updateParams(given ? params.data() : nullptr); });
                FUZZ_CHECK(params.guardsIntact(), "updateParams wrote into the host's parameters");
                if (given) {
                    params_.assign(params.data(), params.data() + kParamCount);
                }
                break;
            }
            case 8:
                inHostMode("dump_u_dudt", [&] {
                    api_.dump_u_dudt();
                    return 0;
                });
                break;
            case 9:
            case 10:
                singlePrecision();
                break;
            default:
                hostSide();
                break;
        }
    }

    // A call that must leave the trace file as it was.
    template <typename Call>
    void untracedCall(const char* name, Call call) {
        const long long before = traceSize();
        inHostMode(name, [&] {
            call();
            return 0;
        });
        FUZZ_CHECK(traceSize() == before, std::string(name) + " wrote the trace file");
    }

    void selectRhs() {
        static constexpr int32_t kCodes[] = {1, 0, 2, -1};
        const int32_t code = in_.chance(4) ? in_.anyInt(-10, 10) : kCodes[in_.byte() % 4];
        const int32_t n = count();
        GuardedArray<float> params;
        bool given = floats(params, kParamCount);
        if (given && in_.chance(2)) {
            // Mostly the shot's physics with a few values replaced: zero masses and the like.
            std::vector<float> shot = shotParams();
            for (size_t i = 0; i < kParamCount; ++i) {
                if (i >= 5 || !in_.chance(3)) {
                    params[i] = shot[i];
                }
            }
        }
        inHostMode("selectRHS", [&] {
            api_.selectRHS(code, n, given ? params.data() : nullptr);
            return 0;
        });
        FUZZ_CHECK(params.guardsIntact(), "selectRHS wrote into the host's parameters");
        if (given) {
            params_.assign(params.data(), params.data() + kParamCount);
        }
        neqn_ = n;
    }

    void initSimDouble() {
        const int32_t n = count();
        const int32_t power = in_.anyInt(-60, 60);
        GuardedArray<float> values;
        const bool given = floats(values, kInitialValueCount);
        const int32_t r = inHostMode("initSimDouble", [&] {
            return api_.initSimDouble(n, power, given ? values.data() : nullptr);
        });
        FUZZ_CHECK(r == SKELVANE_FLAG_START, "initSimDouble returned " + std::to_string(r));
        FUZZ_CHECK(values.guardsIntact(), "initSimDouble wrote into the host's values");
        storedFlag_ = SKELVANE_FLAG_START;
        neqn_ = n;
    }

    void setRkfIcs() {
        const int32_t n = count();
        GuardedArray<float> values;
        const bool given = floats(values, n > 0 ? static_cast<size_t>(n) : 0);
        untracedCall("setRKF_ICs", [&] { api_.setRKF_ICs(n, given ? values.data() : nullptr); });
        FUZZ_CHECK(values.guardsIntact(), "setRKF_ICs wrote into the host's values");
    }

    struct Readback {
        GuardedArray<float> time{1};
        GuardedArray<float> state;
    };

    // getSimStateDouble into host arrays of exactly the room the host gives: neqn floats.
    Readback read(bool timeGiven = true, bool stateGiven = true) {
        Readback r;
        r.state.resize(neqn_ > 0 ? static_cast<size_t>(neqn_) : 0);
        untracedCall("getSimStateDouble", [&] {
            api_.getSimStateDouble(timeGiven ? r.time.data() : nullptr,
                                   stateGiven ? r.state.data() : nullptr);
        });
        FUZZ_CHECK(r.time.guardsIntact(), "getSimStateDouble wrote past the time");
        FUZZ_CHECK(r.state.guardsIntact(), "getSimStateDouble wrote past neqn state entries");
        return r;
    }

    void readBack() {
        const bool timeGiven = !in_.chance(8);
        const bool stateGiven = !in_.chance(8);
        read(timeGiven, stateGiven);
    }

    void advance() {
        float dt = in_.anyFloat();
        if (in_.chance(2)) {
            dt = std::fabs(dt) < 1.0f ? dt : 1.0f / 60.0f;  // a frame, mostly
        }
        if (in_.chance(4)) {
            wholeFrame(dt);
            return;
        }
        const Readback before = read();
        const bool start =
            storedFlag_ == SKELVANE_FLAG_START || storedFlag_ == SKELVANE_FLAG_START_STEPWISE;
        const int32_t r = inHostMode("advanceSimDouble", [&] {
            const long long traced = traceSize();
            const int32_t result = api_.advanceSimDouble(dt);
            FUZZ_CHECK(traceSize() == traced, "advanceSimDouble wrote the trace file");
            return result;
        });
        fuzzing::trace("advanceSimDouble(" + std::to_string(dt) + ") = " + std::to_string(r));
        FUZZ_CHECK(isFlagResult(r), "advanceSimDouble returned " + std::to_string(r));
        FUZZ_CHECK(std::isfinite(dt) || r == SKELVANE_FLAG_INVALID,
                   "a non-finite interval was not refused with 8");
        FUZZ_CHECK(!(start && r == SKELVANE_FLAG_BUDGET_USED && derivativesNotFinite(params_, 5)),
                   "a start on non-finite derivatives answered 4: the NaN estimate must end it");
        if (r == SKELVANE_FLAG_INVALID || r == SKELVANE_FLAG_CROWDED) {
            const Readback after = read();
            FUZZ_CHECK(
                after.time.snapshot() == before.time.snapshot() &&
                    after.state.snapshot() == before.state.snapshot(),
                "advanceSimDouble answered " + std::to_string(r) + " but moved the simulation");
        }
        storedFlag_ = keptFlag(storedFlag_, r);
    }

    // One host frame through the project's frame routine: it must come back within its bound.
    void wholeFrame(float dt) {
        Readback before = read();
        // Not inHostMode: the routine's own float arithmetic may raise the host's status flags.
        const hostsupport::FrameOutcome out =
            hostsupport::advanceSimulationFrame(api_, before.time[0], dt);
        FUZZ_CHECK(out.advances >= 1 && out.advances <= hostsupport::kMaxAdvancesPerFrame,
                   "the frame routine made " + std::to_string(out.advances) + " calls");
        for (int i = 0; i < out.advances; ++i) {
            FUZZ_CHECK(isFlagResult(out.answers[i]), "a frame's answer is not a flag code");
            storedFlag_ = keptFlag(storedFlag_, out.answers[i]);
        }
    }

    void singlePrecision() {
        if (in_.chance(4)) {
            // Mostly the sizes a host uses, sometimes any: a 1000-equation call that spends its
            // whole evaluation budget takes a good part of a second under the sanitizers.
            static constexpr int32_t kCommon[] = {4, 5, 3, 0, 8, 100, -1};
            n_ = in_.chance(4) ? count() : kCommon[in_.byte() % 7];
            const size_t room = n_ > 0 ? static_cast<size_t>(n_) : 0;
            y_.resize(room);
            yp_.resize(room);
        }
        float tout;
        switch (in_.byte() % 4) {
            case 0:
                tout = in_.anyFloat();
                break;
            case 1:
                tout = t_[0];
                break;
            default:
                tout = t_[0] + in_.anyFloat() / 100.0f;
                break;
        }
        const float abserr = in_.chance(2) ? in_.anyFloat() : 1e-6f;
        const int32_t f = flag();
        const uint8_t nulls = in_.chance(8) ? in_.byte() : 0;

        const auto y0 = y_.snapshot();
        const auto yp0 = yp_.snapshot();
        const auto t0 = t_.snapshot();
        const auto relerr0 = relerr_.snapshot();
        bool nonFinite = !std::isfinite(tout) || !std::isfinite(abserr) || !std::isfinite(t_[0]) ||
                         !std::isfinite(relerr_[0]);
        for (int32_t k = 0; k < n_ && !nonFinite; ++k) {
            nonFinite = !std::isfinite(y_[static_cast<size_t>(k)]);
        }
        const int32_t r = inHostMode("r4_rkf45", [&] {
            return api_.r4_rkf45(n_, (nulls & 1) ? nullptr : y_.data(),
                                 (nulls & 2) ? nullptr : yp_.data(),
                                 (nulls & 4) ? nullptr : t_.data(), tout,
                                 (nulls & 8) ? nullptr : relerr_.data(), abserr, f);
        });
        const std::string call = "r4_rkf45(n " + std::to_string(n_) + ", flag " +
                                 std::to_string(f) + ") = " + std::to_string(r);
        fuzzing::trace(call + ", t " + std::to_string(t_[0]) + ", relerr " +
                       std::to_string(relerr_[0]) + ", host mode " +
                       std::to_string(fuzzing::floatControl()));
        FUZZ_CHECK(isFlagResult(r), call + ": not a flag code");
        FUZZ_CHECK(!nonFinite || r == SKELVANE_FLAG_INVALID,
                   call + ": non-finite input was not refused with 8");
        const bool start = f == SKELVANE_FLAG_START || f == SKELVANE_FLAG_START_STEPWISE;
        FUZZ_CHECK(!(start && r == SKELVANE_FLAG_BUDGET_USED && derivativesNotFinite(params_, 3)),
                   call + ": a start on non-finite derivatives answered 4");
        if (r == SKELVANE_FLAG_REACHED || r == SKELVANE_FLAG_STEP_TAKEN) {
            for (int32_t k = 0; k < n_; ++k) {
                FUZZ_CHECK(std::isfinite(y_[static_cast<size_t>(k)]),
                           call + " accepted a step with a non-finite state entry");
            }
        }
        FUZZ_CHECK(y_.guardsIntact() && yp_.guardsIntact(),
                   call + " wrote past the n entries it was given");
        FUZZ_CHECK(t_.guardsIntact() && relerr_.guardsIntact(),
                   call + " wrote past the time or relerr");
        const bool nothingIntegrated = r == SKELVANE_FLAG_INVALID || r == SKELVANE_FLAG_CROWDED;
        if (nothingIntegrated || r == SKELVANE_FLAG_RELERR_RAISED) {
            FUZZ_CHECK(y_.snapshot() == y0 && yp_.snapshot() == yp0 && t_.snapshot() == t0,
                       call + " but changed the host's time or arrays");
        }
        if (nothingIntegrated) {
            FUZZ_CHECK(relerr_.snapshot() == relerr0, call + " but changed relerr");
        }
        if (r == SKELVANE_FLAG_RELERR_RAISED) {
            FUZZ_CHECK(relerr_[0] == kRelerrFloor, call + " but relerr is not the floor");
        }
    }

    // What a host does between calls: changes its own arrays, its floating-point mode, the
    // trace file's place, or asks for machine epsilon.
    void hostSide() {
        switch (in_.byte() % 6) {
            case 0:
                if (y_.size() > 0) {
                    y_[in_.u16() % y_.size()] = in_.anyFloat();
                }
                break;
            case 1:
                relerr_[0] = in_.anyFloat();
                break;
            case 2:
                t_[0] = in_.anyFloat();
                break;
            case 3:
                fuzzing::setFloatControl(fuzzing::hostFloatMode(in_.byte()));
                break;
            case 4:
                // A trace file that cannot be opened: a directory in its place, or none.
                if (in_.chance(2)) {
                    unlink("op1.txt");
                    mkdir("op1.txt", 0700);
                } else {
                    rmdir("op1.txt");
                }
                break;
            default: {
                const float e = inHostMode("calcEpsilon", [&] { return api_.calcEpsilon(); });
                const double d =
                    inHostMode("calcEpsilonDouble", [&] { return api_.calcEpsilonDouble(); });
                FUZZ_CHECK(e == std::ldexp(1.0f, -23), "calcEpsilon is not 2^-23");
                FUZZ_CHECK(d == std::ldexp(1.0, -52), "calcEpsilonDouble is not 2^-52");
                break;
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    exports();  // loads the library before the first input, so its coverage is seen from the start
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InScratchDirectory scratch("skelvane-fuzz");
    FuzzInput in(data, size);
    Session session(in);
    session.run();
    rmdir("op1.txt");
    return 0;
}
