// Results do not depend on the floating-point mode the host left, and the host gets its own
// mode back from every call.
#include <cfenv>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define SKELVANE_TEST_HAS_MXCSR 1
#endif

#include "skelvane_api.h"

namespace {

// A host's floating-point mode: a rounding direction and, on x86, the SSE flush bits.
struct HostMode {
    const char* name;
    int rounding;
    unsigned flushBits;  // FTZ 0x8000, DAZ 0x0040
};

const HostMode kModes[] = {
    {"round upward", FE_UPWARD, 0},
    {"round downward", FE_DOWNWARD, 0},
    {"round toward zero", FE_TOWARDZERO, 0},
#if defined(SKELVANE_TEST_HAS_MXCSR)
    {"flush to zero and denormals are zero", FE_TONEAREST, 0x8040},
#endif
};

// Sets the mode for its lifetime; reports whether it is still in force at each check.
class ModeGuard {
  public:
    explicit ModeGuard(const HostMode& mode) : mode_(mode) {
        std::fesetround(mode.rounding);
#if defined(SKELVANE_TEST_HAS_MXCSR)
        savedCsr_ = _mm_getcsr();
        _mm_setcsr(_mm_getcsr() | mode.flushBits);
        expectedCsrControl_ = _mm_getcsr() & kControlMask;
#endif
    }
    ~ModeGuard() {
#if defined(SKELVANE_TEST_HAS_MXCSR)
        _mm_setcsr(savedCsr_);
#endif
        std::fesetround(FE_TONEAREST);
    }
    bool stillInForce() const {
        bool same = std::fegetround() == mode_.rounding;
#if defined(SKELVANE_TEST_HAS_MXCSR)
        same = same && (_mm_getcsr() & kControlMask) == expectedCsrControl_;
#endif
        return same;
    }

  private:
    static constexpr unsigned kControlMask = 0xFFC0;  // DAZ, masks, rounding, FTZ: not the flags
    HostMode mode_;
    unsigned savedCsr_ = 0;
    unsigned expectedCsrControl_ = 0;
};

// Everything a 200-frame flight of both drivers leaves, as raw bits.
struct FlightBits {
    float t = 0;
    float y[4] = {};
    float singleY[4] = {};
    float singleYp[4] = {};
    float singleT = 0;
    uint32_t flags = 0;  // a checksum of every flag returned; unsigned, so it may wrap

    bool operator==(const FlightBits& other) const {
        return std::memcmp(this, &other, sizeof(FlightBits)) == 0;
    }
};

class FloatEnvironmentTest : public SkelvaneTest {
  protected:
    // Frame targets of the single-precision flight, computed in the default mode (the host's
    // own arithmetic follows the host's mode; only the library's must not).
    void SetUp() override {
        SkelvaneTest::SetUp();
        for (int frame = 0; frame <= 200; ++frame) {
            targets_.push_back(static_cast<float>(frame) / 60.0f);
        }
    }

    // Flies both drivers; `check` runs after every call, while the host's mode is in force.
    template <typename Check>
    FlightBits fly(Check check) {
        FlightBits bits;
        ShotParams shot;
        std::vector<float> params = shot.asArray();
        api_.selectRHS(1, 4, params.data());
        check();
        api_.initSimDouble(4, -6, initialState(0, 21.2f, 0, 21.2f).data());
        check();
        float relerr = 1e-6f;
        bits.singleY[1] = 21.2f;
        bits.singleY[3] = 21.2f;
        for (int frame = 1; frame <= 200; ++frame) {
            api_.updateParams(params.data());
            bits.flags = bits.flags * 31 + uint32_t(api_.advanceSimDouble(1.0f / 60.0f));
            check();
            api_.getSimStateDouble(&bits.t, bits.y);
            check();
            std::vector<float> lumped = params;
            lumped[2] = 0.0090438f;  // rho Cd pi r^2 / 2 for the single-precision model
            api_.updateParams(lumped.data());
            bits.flags =
                bits.flags * 31 +
                uint32_t(api_.r4_rkf45(4, bits.singleY, bits.singleYp, &bits.singleT,
                                       targets_[frame], &relerr, 1e-6f, frame == 1 ? 1 : 2));
            check();
        }
        return bits;
    }

    std::vector<float> targets_;
};

}  // namespace

TEST_F(FloatEnvironmentTest, FlightsGiveTheSameBitsWhateverModeTheHostLeft) {
    const FlightBits reference = fly([] {});
    for (const HostMode& mode : kModes) {
        ModeGuard guard(mode);
        const FlightBits flown = fly([&] { ASSERT_TRUE(guard.stillInForce()) << mode.name; });
        EXPECT_TRUE(flown == reference) << mode.name;
    }
}

TEST_F(FloatEnvironmentTest, ProbesGiveTheSameValuesWhateverModeTheHostLeft) {
    for (const HostMode& mode : kModes) {
        ModeGuard guard(mode);
        EXPECT_EQ(api_.calcEpsilon(), 1.1920929e-07f) << mode.name;
        EXPECT_EQ(api_.calcEpsilonDouble(), 2.220446049250313e-16) << mode.name;
        EXPECT_TRUE(guard.stillInForce()) << mode.name;
    }
}

TEST_F(FloatEnvironmentTest, SubnormalValuesSurviveARoundTripUnderFlushModes) {
    // 1e-40 is subnormal in float: flush-to-zero or denormals-are-zero would read it as 0.
    const float tiny = 1e-40f;
    ASSERT_NE(tiny, 0.0f);
    for (const HostMode& mode : kModes) {
        ModeGuard guard(mode);
        api_.selectRHS(1, 4, ShotParams().asArray().data());
        const float values[4] = {tiny, -tiny, 3 * tiny, 0.5f};
        api_.setRKF_ICs(4, values);
        float t = -1;
        float state[4] = {};
        api_.getSimStateDouble(&t, state);
        EXPECT_EQ(std::memcmp(state, values, sizeof values), 0) << mode.name;
        EXPECT_TRUE(guard.stillInForce()) << mode.name;
    }
}

#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__i386__))

#include <csetjmp>
#include <csignal>

namespace {

// The exception flags a host can see: x87 status bits 0-7 (the six flags, stack fault, error
// summary) and MXCSR bits 0-5.
struct ExceptionFlags {
    uint16_t x87;
    uint32_t sse;
    bool operator==(const ExceptionFlags& other) const {
        return x87 == other.x87 && sse == other.sse;
    }
};

ExceptionFlags currentFlags() {
    ExceptionFlags flags{};
    __asm__ volatile("fnstsw %0" : "=m"(flags.x87) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(flags.sse) : : "memory");
    flags.x87 &= 0xFF;
    flags.sse &= 0x3F;
    return flags;
}

// Sets exactly these flags in both units (every exception masked meanwhile, so none traps).
void setFlags(uint16_t flags) {
    uint16_t environment[14];
    __asm__ volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment[2] = static_cast<uint16_t>((environment[2] & ~0xFF) | flags);
    __asm__ volatile("fldenv %0" : : "m"(environment) : "memory");
    uint32_t csr = (_mm_getcsr() & ~0x3Fu) | flags;
    _mm_setcsr(csr);
}

// glibc's exceptions, whose FE_* values are the flags' bit positions in both units.
struct Exception {
    const char* name;
    int bit;
};
const Exception kExceptions[] = {{"invalid", FE_INVALID},
                                 {"divide-by-zero", FE_DIVBYZERO},
                                 {"overflow", FE_OVERFLOW},
                                 {"underflow", FE_UNDERFLOW},
                                 {"inexact", FE_INEXACT}};

sigjmp_buf trapLanding;
volatile double quotient = 0.0;  // where the control's division goes
void landTrap(int) {
    siglongjmp(trapLanding, 1);
}

// The control: an exception the host unmasked traps in its own arithmetic. Valgrind, for one,
// does not emulate floating-point traps; there the exception checks prove nothing.
bool unmaskedDivisionByZeroTraps() {
    struct sigaction landing {};
    struct sigaction previous {};
    landing.sa_handler = landTrap;
    sigemptyset(&landing.sa_mask);
    sigaction(SIGFPE, &landing, &previous);
    volatile double zero = 0.0;
    volatile bool trapped = true;  // volatile: it must not be set before the division runs
    if (sigsetjmp(trapLanding, 1) == 0) {
        feenableexcept(FE_DIVBYZERO);
        quotient = 1.0 / zero;
        trapped = false;
    }
    fedisableexcept(FE_ALL_EXCEPT);
    feclearexcept(FE_ALL_EXCEPT);
    sigaction(SIGFPE, &previous, nullptr);
    return trapped;
}

}  // namespace

TEST_F(FloatEnvironmentTest, NoExceptionFlagTheLibraryRaisesReachesAHostThatUnmaskedIt) {
    // Every export, with the arguments that raise what the library's work can: a tolerance
    // 10^309 overflows, 10^-324 underflows to 0 and 10^-310 is subnormal; the trace file gets
    // subnormal, infinite and NaN numbers; frames whose step sizes come from pow.
    const float tiny = 1e-40f;
    std::vector<float> odd = ShotParams().asArray();
    odd[5] = tiny;
    odd[6] = std::numeric_limits<float>::infinity();
    odd[7] = -std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> launch = initialState(0, 21.2f, 0, 21.2f);
    std::vector<float> lumped = ShotParams().asArray();
    lumped[2] = 0.0090438f;
    float t = 0, state[4] = {}, y[4] = {0, 21.2f, 0, 21.2f}, yp[4] = {}, singleT = 0;
    float relerr = 1e-6f;
    int frame = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"selectRHS", [&] { api_.selectRHS(1, 4, odd.data()); }},
        {"initSimDouble 309", [&] { api_.initSimDouble(4, 309, launch.data()); }},
        {"initSimDouble -324", [&] { api_.initSimDouble(4, -324, launch.data()); }},
        {"initSimDouble -310", [&] { api_.initSimDouble(4, -310, launch.data()); }},
        {"initSimDouble -6", [&] { api_.initSimDouble(4, -6, launch.data()); }},
        {"setRKF_ICs", [&] { api_.setRKF_ICs(4, odd.data() + 5); }},
        {"dump_u_dudt", [&] { api_.dump_u_dudt(); }},
        {"setRKF_ICs", [&] { api_.setRKF_ICs(4, launch.data()); }},
        {"setSolverFlag", [&] { api_.setSolverFlag(SKELVANE_FLAG_START); }},
        {"advanceSimDouble", [&] { api_.advanceSimDouble(0.5f); }},
        {"getSimStateDouble", [&] { api_.getSimStateDouble(&t, state); }},
        {"updateParams", [&] { api_.updateParams(lumped.data()); }},
        {"r4_rkf45",
         [&] {
             ++frame;
             api_.r4_rkf45(4, y, yp, &singleT, 0.5f * float(frame), &relerr, 1e-6f,
                           frame == 1 ? SKELVANE_FLAG_START : SKELVANE_FLAG_CONTINUE);
         }},
        {"calcEpsilon", [&] { api_.calcEpsilon(); }},
        {"calcEpsilonDouble", [&] { api_.calcEpsilonDouble(); }},
    };
    for (const Exception& unmasked : kExceptions) {
        // A host with no flags, and one with every flag but the unmasked one.
        for (const uint16_t hostFlags : {uint16_t(0), uint16_t(0x3F & ~unmasked.bit)}) {
            for (const auto& [name, call] : calls) {
                setFlags(hostFlags);
                const ExceptionFlags before = currentFlags();
                feenableexcept(unmasked.bit);
                call();
                fedisableexcept(unmasked.bit);
                const ExceptionFlags after = currentFlags();
                EXPECT_TRUE(after == before)
                    << name << " with " << unmasked.name << " unmasked: x87 flags " << std::hex
                    << before.x87 << " came back as " << after.x87 << ", MXCSR flags " << before.sse
                    << " as " << after.sse;
            }
        }
    }
    setFlags(0);
    if (!unmaskedDivisionByZeroTraps()) {
        GTEST_SKIP() << "an unmasked division by zero does not trap here, so no call could have "
                        "trapped either (valgrind does not emulate floating-point traps)";
    }
}

#else

TEST_F(FloatEnvironmentTest, NoExceptionFlagTheLibraryRaisesReachesAHostThatUnmaskedIt) {
    GTEST_SKIP() << "feenableexcept is glibc's; the 32-bit DLLs are checked by the x87 host "
                    "(tests/win32_alignment, win32.x87_exceptions)";
}

#endif
