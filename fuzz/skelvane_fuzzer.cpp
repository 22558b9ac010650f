// Skelvane under any sequence of its exports with any argument values, on several simulations
// at once.
//
// Each input is a sequence of calls: a running simulation is set up first, then every byte
// group picks an export and its arguments (any flag, NaN, infinities, zeros, negative and huge
// intervals, counts from -1000 to 1000, zero masses, NULL arrays, and the host's floating-point
// mode). Each call acts on one simulation: the default one (through the exports without a
// handle and their twins on handle 1, in turn) or one of up to four more made by handle, which
// the input makes, traces and destroys. Every call must return
// (libFuzzer reports a hang, an exit or a crash), and:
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
//   - the project's frame routine comes back within its bound of advances, and simFlyFrame
//     answers a flag code;
//   - only selectRHS, initSimDouble and dump_u_dudt touch a trace file, and only their own
//     simulation's: "op1.txt" for the default one, "op1-<handle>.txt" for one made by handle
//     while its trace is on; a simulation made by handle touches no file otherwise;
//   - the epsilon probes return 2^-23 and 2^-52 in every host mode;
//   - independence: every call on a simulation made by handle, made again in the same order on
//     a fresh simulation alone (in the same host mode), answers the same bits and leaves the
//     same bits in the host's arrays, and the two trace files are the same: whatever the other
//     simulations did between its calls, nothing reached it;
//   - a destroyed handle, and any handle never issued, is refused (8, or 0) and changes
//     nothing; the default simulation cannot be destroyed; destroyAllSimulations answers how
//     many simulations were live besides it.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_protocol.h"
#include "fuzz_input.h"
#include "fuzz_support.h"
#include "shot.h"
#include "simulation.h"
#include "skelvane.h"

namespace {

using fuzzing::FuzzInput;
using fuzzing::GuardedArray;
using hostsupport::Simulation;
using hostsupport::SimulationHandle;

constexpr const char* kLibrary = "Skelvane";
constexpr int kMaxCalls = 64;
constexpr int32_t kCountRange = 1000;
constexpr size_t kParamCount = 50;
constexpr size_t kInitialValueCount = 20;
constexpr size_t kMaxLanesByHandle = 4;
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

// Size of a file, -1 when there is none.
long long fileSize(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

// A file's bytes, empty when there is none.
std::string fileBytes(const std::string& name) {
    std::string bytes;
    if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
            bytes.append(buffer, got);
        }
        std::fclose(f);
    }
    return bytes;
}

std::string traceFileOf(int32_t handle) {
    return handle == SKELVANE_DEFAULT_SIMULATION ? "op1.txt"
                                                 : "op1-" + std::to_string(handle) + ".txt";
}

// The default shot's parameters (host/shot.h).
std::vector<float> shotParams() {
    const hostsupport::ModelParameters p = hostsupport::doubleModelParameters(hostsupport::Shot{});
    return std::vector<float>(p.begin(), p.end());
}

// What a call answered and left in the host's arrays, as bytes, to compare with the same call
// made again.
template <typename T>
void appendBytes(std::string& to, const T& value) {
    to.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void appendBytes(std::string& to, const GuardedArray<float>& array) {
    const std::vector<unsigned char> bytes = array.snapshot();
    to.append(bytes.begin(), bytes.end());
    to += array.guardsIntact() ? "|" : "!";
}

// getSimStateDouble's or simFlyFrame's answer: the time and state read back into host arrays
// of exactly the room the host gives.
struct Readback {
    int32_t flag = 0;  // simFlyFrame's
    GuardedArray<float> time{1};
    GuardedArray<float> state;
};

// r4_rkf45's: the host's arrays after the call.
struct SingleArrays {
    GuardedArray<float> y{4};
    GuardedArray<float> yp{4};
    GuardedArray<float> t{1};
    GuardedArray<float> relerr{1};
};

struct SingleCall {
    int32_t flag = 0;
    SingleArrays arrays;
};

// initSimDouble's answer and the host's initial values after it.
struct InitAnswer {
    int32_t flag = 0;
    GuardedArray<float> values;
};

std::string digest(int32_t answer) {
    std::string bytes;
    appendBytes(bytes, answer);
    return bytes;
}

std::string digest(const GuardedArray<float>& array) {
    std::string bytes;
    appendBytes(bytes, array);
    return bytes;
}

std::string digest(const InitAnswer& a) {
    return digest(a.flag) + digest(a.values);
}

std::string digest(const Readback& r) {
    std::string bytes = digest(r.flag);
    appendBytes(bytes, r.time);
    appendBytes(bytes, r.state);
    return bytes;
}

std::string digest(const SingleCall& c) {
    std::string bytes = digest(c.flag);
    for (const GuardedArray<float>* a :
         {&c.arrays.y, &c.arrays.yp, &c.arrays.t, &c.arrays.relerr}) {
        appendBytes(bytes, *a);
    }
    return bytes;
}

std::string digest(const hostsupport::FrameOutcome& out) {
    std::string bytes = digest(out.advances);
    for (int i = 0; i < out.advances; ++i) {
        appendBytes(bytes, out.answers[i]);
    }
    return bytes;
}

// A call on a simulation made by handle, kept to be made again on a fresh simulation alone:
// the host's mode it was made in, the call with its arguments (and the host's arrays as they
// were before it), and what it answered.
struct RecordedCall {
    std::string name;
    uint32_t hostMode;
    std::function<std::string(const Simulation&)> makeAgain;
    std::string answered;
};

// One simulation the session drives, and what the host knows of it.
struct Lane {
    std::unique_ptr<SimulationHandle> owner;  // none for the default simulation
    // What the library holds, as far as the host can tell: the equation count and parameters
    // last given, and the flag the next advance hands to the driver.
    int32_t neqn = 4;
    std::vector<float> params = shotParams();
    int32_t storedFlag = SKELVANE_FLAG_START;
    bool traced = false;  // simSetTrace on (a simulation made by handle)
    // The single-precision integration the host owns.
    int32_t n = 4;
    SingleArrays single;
    std::vector<RecordedCall> calls;  // a simulation made by handle: every call, in order
    unsigned callsMade = 0;

    int32_t handle() const { return owner ? owner->handle() : SKELVANE_DEFAULT_SIMULATION; }

    // The default simulation is reached through the exports without a handle and through their
    // twins on handle 1 in turn, so that both are held to every check.
    Simulation route(const hostsupport::SkelvaneExports& api) {
        if (owner) {
            return *owner;
        }
        return callsMade++ % 2 == 0 ? Simulation::defaultOne(api)
                                    : Simulation::byHandle(api, SKELVANE_DEFAULT_SIMULATION);
    }
};

class Session {
  public:
    explicit Session(FuzzInput& in) : in_(in) { lanes_.push_back(std::make_unique<Lane>()); }

    void run() {
        fuzzing::setFloatControl(fuzzing::hostFloatMode(0));
        startShot();
        for (int call = 0; call < kMaxCalls && !in_.exhausted(); ++call) {
            step();
        }
        fuzzing::setFloatControl(fuzzing::hostFloatMode(0));
        destroyEveryLaneByHandle();
    }

  private:
    const hostsupport::SkelvaneExports& api_ = exports();
    FuzzInput& in_;
    std::vector<std::unique_ptr<Lane>> lanes_;  // the default simulation's first
    size_t current_ = 0;

    Lane& lane() { return *lanes_[current_]; }

    // Makes a call on the current simulation; one made by handle keeps it to make it again
    // alone. With checkMode, the call must hand the host's floating-point mode back.
    template <typename Call>
    auto onLane(const char* name, Call call, bool checkMode = true) {
        Lane& l = lane();
        const uint32_t before = fuzzing::floatControl();
        auto result = call(l.route(api_));
        FUZZ_CHECK(!checkMode || fuzzing::floatControl() == before,
                   std::string(name) + " changed the host's floating-point mode");
        if (l.owner) {
            l.calls.push_back({name, before,
                               [call](const Simulation& sim) { return digest(call(sim)); },
                               digest(result)});
        }
        return result;
    }

    // Trace files, as sizes: the default simulation's and every live one's by handle.
    std::vector<long long> traceSizes() const {
        std::vector<long long> sizes;
        for (const auto& l : lanes_) {
            sizes.push_back(fileSize(traceFileOf(l->handle())));
        }
        return sizes;
    }

    // After a call: no trace file changed but, when ownMayChange, the current simulation's own,
    // and that one only where it writes one.
    void checkTraces(const std::vector<long long>& before, const std::string& name,
                     bool ownMayChange) {
        const std::vector<long long> after = traceSizes();
        for (size_t i = 0; i < lanes_.size(); ++i) {
            const bool writes = i == 0 || lanes_[i]->traced;
            if (i == current_ && ownMayChange && writes) {
                continue;
            }
            FUZZ_CHECK(after[i] == before[i], name + " on simulation " +
                                                  std::to_string(lane().handle()) + " wrote " +
                                                  traceFileOf(lanes_[i]->handle()));
        }
    }

    // A call that must leave every trace file as it was.
    template <typename Call>
    auto untracedCall(const char* name, Call call, bool checkMode = true) {
        const std::vector<long long> before = traceSizes();
        auto result = onLane(name, call, checkMode);
        checkTraces(before, name, false);
        return result;
    }

    // A call that may write its own simulation's trace file, and no other.
    template <typename Call>
    auto tracedCall(const char* name, Call call) {
        const std::vector<long long> before = traceSizes();
        auto result = onLane(name, call);
        checkTraces(before, name, true);
        return result;
    }

    void startShot() {
        Lane& l = lane();
        const std::vector<float> params = shotParams();
        tracedCall("selectRHS", [params](const Simulation& sim) {
            sim.selectRHS(1, 4, params.data());
            return 0;
        });
        std::vector<float> initial(kInitialValueCount, 0.0f);
        initial[1] = 30.0f;
        initial[3] = 40.0f;
        tracedCall("initSimDouble", [initial](const Simulation& sim) {
            return sim.initSimDouble(4, -6, initial.data());
        });
        l.params = params;
        l.storedFlag = SKELVANE_FLAG_START;
        l.neqn = 4;
        l.single.y[1] = 30.0f;
        l.single.y[3] = 40.0f;
        l.single.relerr[0] = 1e-6f;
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
        const uint8_t choice = in_.byte();
        // The byte's high part picks the simulation, where there is more than the default one.
        current_ = (choice / 12u) % lanes_.size();
        switch (choice % 12) {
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
                untracedCall("setSolverFlag", [f](const Simulation& sim) {
                    sim.setSolverFlag(f);
                    return 0;
                });
                lane().storedFlag = f;
                break;
            }
            case 7: {
                GuardedArray<float> params;
                const bool given = floats(params, kParamCount);
                const GuardedArray<float> guarded =
                    untracedCall("updateParams", [params, given](const Simulation& sim) {
                        GuardedArray<float> p = params;
                        sim.updateParams(given ? p.data() : nullptr);
                        return p;
                    });
                FUZZ_CHECK(guarded.guardsIntact() && guarded.snapshot() == params.snapshot(),
                           "updateParams wrote into the host's parameters");
                if (given) {
                    lane().params.assign(params.data(), params.data() + kParamCount);
                }
                break;
            }
            case 8:
                tracedCall("dump_u_dudt", [](const Simulation& sim) {
                    sim.dump_u_dudt();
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
        const GuardedArray<float> after =
            tracedCall("selectRHS", [code, n, params, given](const Simulation& sim) {
                GuardedArray<float> p = params;
                sim.selectRHS(code, n, given ? p.data() : nullptr);
                return p;
            });
        FUZZ_CHECK(after.guardsIntact() && after.snapshot() == params.snapshot(),
                   "selectRHS wrote into the host's parameters");
        if (given) {
            lane().params.assign(params.data(), params.data() + kParamCount);
        }
        lane().neqn = n;
    }

    void initSimDouble() {
        const int32_t n = count();
        const int32_t power = in_.anyInt(-60, 60);
        GuardedArray<float> values;
        const bool given = floats(values, kInitialValueCount);
        const InitAnswer a =
            tracedCall("initSimDouble", [n, power, values, given](const Simulation& sim) {
                InitAnswer answer{0, values};
                answer.flag = sim.initSimDouble(n, power, given ? answer.values.data() : nullptr);
                return answer;
            });
        FUZZ_CHECK(a.flag == SKELVANE_FLAG_START,
                   "initSimDouble returned " + std::to_string(a.flag));
        FUZZ_CHECK(a.values.guardsIntact() && a.values.snapshot() == values.snapshot(),
                   "initSimDouble wrote into the host's values");
        lane().storedFlag = SKELVANE_FLAG_START;
        lane().neqn = n;
    }

    void setRkfIcs() {
        const int32_t n = count();
        GuardedArray<float> values;
        const bool given = floats(values, n > 0 ? static_cast<size_t>(n) : 0);
        const GuardedArray<float> after =
            untracedCall("setRKF_ICs", [n, values, given](const Simulation& sim) {
                GuardedArray<float> v = values;
                sim.setRKF_ICs(n, given ? v.data() : nullptr);
                return v;
            });
        FUZZ_CHECK(after.guardsIntact() && after.snapshot() == values.snapshot(),
                   "setRKF_ICs wrote into the host's values");
    }

    // getSimStateDouble into host arrays of exactly the room the host gives: neqn floats.
    Readback read(bool timeGiven = true, bool stateGiven = true) {
        const size_t room = lane().neqn > 0 ? static_cast<size_t>(lane().neqn) : 0;
        const Readback r =
            untracedCall("getSimStateDouble", [room, timeGiven, stateGiven](const Simulation& sim) {
                Readback back;
                back.state.resize(room);
                sim.getSimStateDouble(timeGiven ? back.time.data() : nullptr,
                                      stateGiven ? back.state.data() : nullptr);
                return back;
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
        Lane& l = lane();
        const bool start =
            l.storedFlag == SKELVANE_FLAG_START || l.storedFlag == SKELVANE_FLAG_START_STEPWISE;
        const int32_t r = untracedCall(
            "advanceSimDouble", [dt](const Simulation& sim) { return sim.advanceSimDouble(dt); });
        fuzzing::trace("advanceSimDouble(" + std::to_string(dt) + ") = " + std::to_string(r));
        FUZZ_CHECK(isFlagResult(r), "advanceSimDouble returned " + std::to_string(r));
        FUZZ_CHECK(std::isfinite(dt) || r == SKELVANE_FLAG_INVALID,
                   "a non-finite interval was not refused with 8");
        FUZZ_CHECK(!(start && r == SKELVANE_FLAG_BUDGET_USED && derivativesNotFinite(l.params, 5)),
                   "a start on non-finite derivatives answered 4: the NaN estimate must end it");
        if (r == SKELVANE_FLAG_INVALID || r == SKELVANE_FLAG_CROWDED) {
            const Readback after = read();
            FUZZ_CHECK(
                after.time.snapshot() == before.time.snapshot() &&
                    after.state.snapshot() == before.state.snapshot(),
                "advanceSimDouble answered " + std::to_string(r) + " but moved the simulation");
        }
        l.storedFlag = keptFlag(l.storedFlag, r);
    }

    // One host frame through the project's frame routine, or in one simFlyFrame call: it must
    // come back within its bound.
    void wholeFrame(float dt) {
        if (in_.chance(2)) {
            libraryFrame(dt);
            return;
        }
        // Not checked for the host's mode: the routine's own float arithmetic may raise the
        // host's status flags.
        const hostsupport::FrameOutcome out = untracedCall(
            "the frame routine",
            [dt](const Simulation& sim) { return sim.advanceFrame(sim.time(), dt); }, false);
        FUZZ_CHECK(out.advances >= 1 && out.advances <= hostsupport::kMaxAdvancesPerFrame,
                   "the frame routine made " + std::to_string(out.advances) + " calls");
        for (int i = 0; i < out.advances; ++i) {
            FUZZ_CHECK(isFlagResult(out.answers[i]), "a frame's answer is not a flag code");
            lane().storedFlag = keptFlag(lane().storedFlag, out.answers[i]);
        }
    }

    // simFlyFrame, reading back into exactly the room the host gives (or none).
    void libraryFrame(float dt) {
        const bool timeGiven = !in_.chance(8);
        const bool stateGiven = !in_.chance(8);
        const size_t room = lane().neqn > 0 ? static_cast<size_t>(lane().neqn) : 0;
        const Readback r =
            untracedCall("simFlyFrame", [dt, room, timeGiven, stateGiven](const Simulation& sim) {
                Readback back;
                back.state.resize(room);
                back.flag = sim.flyFrame(dt, timeGiven ? back.time.data() : nullptr,
                                         stateGiven ? back.state.data() : nullptr);
                return back;
            });
        fuzzing::trace("simFlyFrame(" + std::to_string(dt) + ") = " + std::to_string(r.flag));
        FUZZ_CHECK(isFlagResult(r.flag), "simFlyFrame returned " + std::to_string(r.flag));
        FUZZ_CHECK(std::isfinite(dt) || r.flag == SKELVANE_FLAG_INVALID,
                   "simFlyFrame: a non-finite interval was not refused with 8");
        FUZZ_CHECK(r.time.guardsIntact() && r.state.guardsIntact(),
                   "simFlyFrame wrote past the time or neqn state entries");
        // Where the frame stood is not known to the host (a stepwise flight keeps its -2);
        // what it stores next is one of the continuing flags or what the host must answer.
        lane().storedFlag = keptFlag(lane().storedFlag, r.flag);
    }

    void singlePrecision() {
        Lane& l = lane();
        if (in_.chance(4)) {
            // Mostly the sizes a host uses, sometimes any: a 1000-equation call that spends its
            // whole evaluation budget takes a good part of a second under the sanitizers.
            static constexpr int32_t kCommon[] = {4, 5, 3, 0, 8, 100, -1};
            l.n = in_.chance(4) ? count() : kCommon[in_.byte() % 7];
            const size_t room = l.n > 0 ? static_cast<size_t>(l.n) : 0;
            l.single.y.resize(room);
            l.single.yp.resize(room);
        }
        float tout;
        switch (in_.byte() % 4) {
            case 0:
                tout = in_.anyFloat();
                break;
            case 1:
                tout = l.single.t[0];
                break;
            default:
                tout = l.single.t[0] + in_.anyFloat() / 100.0f;
                break;
        }
        const float abserr = in_.chance(2) ? in_.anyFloat() : 1e-6f;
        const int32_t f = flag();
        const uint8_t nulls = in_.chance(8) ? in_.byte() : 0;

        const SingleArrays before = l.single;
        const int32_t n = l.n;
        bool nonFinite = !std::isfinite(tout) || !std::isfinite(abserr) ||
                         !std::isfinite(before.t.data()[0]) ||
                         !std::isfinite(before.relerr.data()[0]);
        for (int32_t k = 0; k < n && !nonFinite; ++k) {
            nonFinite = !std::isfinite(before.y.data()[k]);
        }
        const SingleCall c =
            onLane("r4_rkf45", [before, n, tout, abserr, f, nulls](const Simulation& sim) {
                SingleCall call{0, before};
                SingleArrays& a = call.arrays;
                call.flag = sim.r4_rkf45(n, (nulls & 1) ? nullptr : a.y.data(),
                                         (nulls & 2) ? nullptr : a.yp.data(),
                                         (nulls & 4) ? nullptr : a.t.data(), tout,
                                         (nulls & 8) ? nullptr : a.relerr.data(), abserr, f);
                return call;
            });
        l.single = c.arrays;
        const int32_t r = c.flag;
        const SingleArrays& after = l.single;
        const std::string call = "r4_rkf45(n " + std::to_string(n) + ", flag " + std::to_string(f) +
                                 ") = " + std::to_string(r);
        fuzzing::trace(call + " on simulation " + std::to_string(l.handle()) + ", t " +
                       std::to_string(after.t.data()[0]) + ", relerr " +
                       std::to_string(after.relerr.data()[0]) + ", host mode " +
                       std::to_string(fuzzing::floatControl()));
        FUZZ_CHECK(isFlagResult(r), call + ": not a flag code");
        FUZZ_CHECK(!nonFinite || r == SKELVANE_FLAG_INVALID,
                   call + ": non-finite input was not refused with 8");
        const bool start = f == SKELVANE_FLAG_START || f == SKELVANE_FLAG_START_STEPWISE;
        FUZZ_CHECK(!(start && r == SKELVANE_FLAG_BUDGET_USED && derivativesNotFinite(l.params, 3)),
                   call + ": a start on non-finite derivatives answered 4");
        if (r == SKELVANE_FLAG_REACHED || r == SKELVANE_FLAG_STEP_TAKEN) {
            for (int32_t k = 0; k < n; ++k) {
                FUZZ_CHECK(std::isfinite(after.y.data()[k]),
                           call + " accepted a step with a non-finite state entry");
            }
        }
        FUZZ_CHECK(after.y.guardsIntact() && after.yp.guardsIntact(),
                   call + " wrote past the n entries it was given");
        FUZZ_CHECK(after.t.guardsIntact() && after.relerr.guardsIntact(),
                   call + " wrote past the time or relerr");
        const bool nothingIntegrated = r == SKELVANE_FLAG_INVALID || r == SKELVANE_FLAG_CROWDED;
        if (nothingIntegrated || r == SKELVANE_FLAG_RELERR_RAISED) {
            FUZZ_CHECK(after.y.snapshot() == before.y.snapshot() &&
                           after.yp.snapshot() == before.yp.snapshot() &&
                           after.t.snapshot() == before.t.snapshot(),
                       call + " but changed the host's time or arrays");
        }
        if (nothingIntegrated) {
            FUZZ_CHECK(after.relerr.snapshot() == before.relerr.snapshot(),
                       call + " but changed relerr");
        }
        if (r == SKELVANE_FLAG_RELERR_RAISED) {
            FUZZ_CHECK(after.relerr.data()[0] == kRelerrFloor,
                       call + " but relerr is not the floor");
        }
    }

    // What a host does between calls: changes its own arrays, its floating-point mode, the
    // trace file's place, asks for machine epsilon, or makes, picks, traces and destroys
    // simulations, and calls with handles that name none.
    void hostSide() {
        SingleArrays& single = lane().single;
        switch (in_.byte() % 11) {
            case 0:
                if (single.y.size() > 0) {
                    single.y[in_.u16() % single.y.size()] = in_.anyFloat();
                }
                break;
            case 1:
                single.relerr[0] = in_.anyFloat();
                break;
            case 2:
                single.t[0] = in_.anyFloat();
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
            case 5: {
                const uint32_t mode = fuzzing::floatControl();
                const float e = api_.calcEpsilon();
                const double d = api_.calcEpsilonDouble();
                FUZZ_CHECK(fuzzing::floatControl() == mode,
                           "an epsilon probe changed the host's floating-point mode");
                FUZZ_CHECK(e == std::ldexp(1.0f, -23), "calcEpsilon is not 2^-23");
                FUZZ_CHECK(d == std::ldexp(1.0, -52), "calcEpsilonDouble is not 2^-52");
                break;
            }
            case 6:
            case 7:
                makeLane();
                break;
            case 8:
                setTrace();
                break;
            case 9:
                destroyCurrentLane();
                break;
            default:
                unknownHandle();
                break;
        }
    }

    // A simulation made by handle becomes the current one; mostly with the shot started.
    void makeLane() {
        if (lanes_.size() > kMaxLanesByHandle) {
            return;
        }
        auto made = std::make_unique<Lane>();
        made->owner = std::make_unique<SimulationHandle>(api_);
        if (!made->owner->made()) {
            return;  // none to give: every slot has issued all its handles
        }
        FUZZ_CHECK(made->owner->handle() > SKELVANE_DEFAULT_SIMULATION,
                   "createSimulation answered " + std::to_string(made->owner->handle()));
        FUZZ_CHECK(
            fileSize(traceFileOf(made->owner->handle())) == -1,
            "a new simulation found a trace file of its handle: the handle was issued before");
        lanes_.push_back(std::move(made));
        current_ = lanes_.size() - 1;
        if (!in_.chance(4)) {
            startShot();
        }
    }

    void setTrace() {
        const bool on = !in_.chance(2);
        const int32_t answer = untracedCall("simSetTrace", [this, on](const Simulation& sim) {
            return api_.simSetTrace(sim.handle(), on ? 1 : 0);
        });
        if (lane().owner) {
            FUZZ_CHECK(answer == 1, "simSetTrace refused a live simulation");
            lane().traced = on;
        } else {
            FUZZ_CHECK(answer == 0, "simSetTrace did not refuse the default simulation");
        }
    }

    void destroyCurrentLane() {
        if (current_ == 0) {
            FUZZ_CHECK(api_.destroySimulation(SKELVANE_DEFAULT_SIMULATION) == 0,
                       "the default simulation was destroyed");
            return;
        }
        const int32_t stale = lane().handle();
        replayAlone(lane());
        lanes_.erase(lanes_.begin() + static_cast<std::ptrdiff_t>(current_));
        current_ = 0;
        refused(stale);
    }

    // A handle that names no live simulation, made up by the input.
    void unknownHandle() {
        const int32_t handle = in_.anyInt(-2, 3 * SKELVANE_MAX_SIMULATIONS);
        for (const auto& l : lanes_) {
            if (l->handle() == handle) {
                return;
            }
        }
        refused(handle);
    }

    // Every twin refuses a handle that names no live simulation: 8, or 0, and nothing written
    // into the host's arrays. (That it changed no simulation, the replays show.)
    void refused(int32_t handle) {
        const std::string which = "handle " + std::to_string(handle);
        const std::vector<long long> traces = traceSizes();
        const hostsupport::ModelParameters params =
            hostsupport::doubleModelParameters(hostsupport::Shot{});
        float time = 7.0f;
        float state[4] = {1, 2, 3, 4};
        float yp[4] = {};
        float t = 0.0f;
        float relerr = 1e-6f;
        FUZZ_CHECK(api_.simSetTrace(handle, 1) == 0, which + ": simSetTrace not refused");
        api_.simSelectRHS(handle, 1, 4, params.data());
        FUZZ_CHECK(api_.simInitSimDouble(handle, 4, -6, nullptr) == 0, which + ": init answered");
        api_.simSetRKF_ICs(handle, 4, state);
        api_.simSetSolverFlag(handle, SKELVANE_FLAG_START);
        api_.simUpdateParams(handle, params.data());
        api_.simDump_u_dudt(handle);
        FUZZ_CHECK(api_.simAdvanceSimDouble(handle, 0.1f) == SKELVANE_FLAG_INVALID,
                   which + ": advance not refused");
        api_.simGetSimStateDouble(handle, &time, state);
        FUZZ_CHECK(api_.simFlyFrame(handle, 0.1f, &time, state) == SKELVANE_FLAG_INVALID,
                   which + ": simFlyFrame not refused");
        FUZZ_CHECK(api_.simR4_rkf45(handle, 4, state, yp, &t, 1.0f, &relerr, 1e-6f, 1) ==
                       SKELVANE_FLAG_INVALID,
                   which + ": simR4_rkf45 not refused");
        FUZZ_CHECK(time == 7.0f && state[0] == 1.0f && state[3] == 4.0f && t == 0.0f &&
                       yp[0] == 0.0f && relerr == 1e-6f,
                   which + ": a refused call wrote into the host's arrays");
        FUZZ_CHECK(api_.destroySimulation(handle) == 0, which + ": destroyed");
        // Every trace file of a destroyed simulation was removed with its replay.
        FUZZ_CHECK(fileSize(traceFileOf(handle)) == -1,
                   which + ": a refused call wrote a trace file");
        checkTraces(traces, which, false);
    }

    // Every call the lane's simulation had, made again in the same order on a fresh simulation
    // alone: the same answers and host arrays, to the bit, and the same trace file.
    void replayAlone(const Lane& l) {
        const uint32_t mode = fuzzing::floatControl();
        std::string replayTrace;
        {
            const SimulationHandle alone(api_);
            FUZZ_CHECK(alone.made(), "no simulation to replay in");
            for (size_t i = 0; i < l.calls.size(); ++i) {
                const RecordedCall& c = l.calls[i];
                fuzzing::setFloatControl(c.hostMode);
                const std::string again = c.makeAgain(alone);
                FUZZ_CHECK(again == c.answered,
                           "call " + std::to_string(i) + " (" + c.name + ") on simulation " +
                               std::to_string(l.handle()) +
                               " answered otherwise than alone: another simulation reached it");
            }
            replayTrace = traceFileOf(alone.handle());
        }
        fuzzing::setFloatControl(mode);
        fuzzing::trace("simulation " + std::to_string(l.handle()) + ": " +
                       std::to_string(l.calls.size()) + " calls, the same alone");
        const std::string original = traceFileOf(l.handle());
        FUZZ_CHECK(fileBytes(original) == fileBytes(replayTrace),
                   original + " differs from the same calls' trace alone");
        unlink(original.c_str());
        unlink(replayTrace.c_str());
    }

    // The end of the input: every simulation made by handle is replayed alone, and destroyed
    // by destroyAllSimulations or by its owner.
    void destroyEveryLaneByHandle() {
        for (size_t i = 1; i < lanes_.size(); ++i) {
            replayAlone(*lanes_[i]);
        }
        const int32_t live = static_cast<int32_t>(lanes_.size()) - 1;
        if (in_.chance(2)) {
            const int32_t destroyed = api_.destroyAllSimulations();
            FUZZ_CHECK(destroyed == live, "destroyAllSimulations answered " +
                                              std::to_string(destroyed) + " for " +
                                              std::to_string(live) + " simulations");
        }
        lanes_.resize(1);
        FUZZ_CHECK(api_.destroyAllSimulations() == 0, "a simulation outlived its owner");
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
