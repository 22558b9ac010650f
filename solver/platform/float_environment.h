// The host may leave the floating-point unit in any mode (Direct3D sets the x87 unit to 24-bit
// precision; a host may set flush-to-zero or unmask exceptions). Every numerical export runs
// inside a FloatEnvironmentScope: it selects the mode the library's results are defined in and
// hands the host's own settings and exception flags back on return. It runs twice per host
// frame, so it is inlined.
#ifndef SKELVANE_PLATFORM_FLOAT_ENVIRONMENT_H
#define SKELVANE_PLATFORM_FLOAT_ENVIRONMENT_H

#include <cstdint>

namespace skelvane {

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

// The x87 unit matters where the C runtime's math runs on it: the MinGW runtime's pow and atan
// on 32-bit and 64-bit Windows, and any 32-bit x86 runtime. (glibc's x86-64 math is SSE only.)
#if defined(_WIN32) || defined(__i386__)
#define SKELVANE_SETS_X87_CONTROL 1
#endif

// Loading a control register is slow (microcoded, and it orders the floating-point pipeline),
// while a host normally runs in the library's mode already: a register is loaded only when the
// host's settings differ from the library's. The host still gets back exactly what it had:
// MXCSR is compared on return (the library's arithmetic may have raised its exception flags,
// bits 0-5) and reloaded if it changed; the x87 status word's exception bits are compared too,
// since a flag the runtime's pow or printf raised and left pending traps at the host's next x87
// instruction when the host runs with that exception unmasked. The "memory" clobbers keep the
// compiler from moving the library's loads and stores across the mode switch.
class FloatEnvironmentScope {
  public:
    FloatEnvironmentScope() {
        __asm__ volatile("stmxcsr %0" : "=m"(savedSseControl_) : : "memory");
        if ((savedSseControl_ & ~kSseStatusFlags) != kSseDefaultControl) {
            const uint32_t sse = kSseDefaultControl;
            __asm__ volatile("ldmxcsr %0" : : "m"(sse) : "memory");
        }
        __asm__ volatile("fnstsw %0" : "=m"(savedX87Status_) : : "memory");
#if defined(SKELVANE_SETS_X87_CONTROL)
        __asm__ volatile("fnstcw %0" : "=m"(savedX87Control_) : : "memory");
        if (savedX87Control_ != kX87DefaultControl) {
            const uint16_t x87 = kX87DefaultControl;
            __asm__ volatile("fldcw %0" : : "m"(x87) : "memory");
        }
#endif
    }

    ~FloatEnvironmentScope() {
        // Before the host's control word comes back: with the library's, every exception is
        // masked, so nothing here can trap.
        uint16_t x87Status = 0;
        __asm__ volatile("fnstsw %0" : "=m"(x87Status) : : "memory");
        if (__builtin_expect(((x87Status ^ savedX87Status_) & kX87ExceptionBits) != 0, 0)) {
            handBackX87ExceptionBits();
        }
#if defined(SKELVANE_SETS_X87_CONTROL)
        if (savedX87Control_ != kX87DefaultControl) {
            __asm__ volatile("fldcw %0" : : "m"(savedX87Control_) : "memory");
        }
#endif
        uint32_t now = 0;
        __asm__ volatile("stmxcsr %0" : "=m"(now) : : "memory");
        if (now != savedSseControl_) {
            __asm__ volatile("ldmxcsr %0" : : "m"(savedSseControl_) : "memory");
        }
    }

    FloatEnvironmentScope(const FloatEnvironmentScope&) = delete;
    FloatEnvironmentScope& operator=(const FloatEnvironmentScope&) = delete;

  private:
    // A host without flags gets them cleared; one with flags of its own gets exactly those back
    // through the environment image, whose condition bits, stack top and registers stay as the
    // library left them (they are the callee's to change, and st(0) may hold the result).
    void handBackX87ExceptionBits() const {
        if ((savedX87Status_ & kX87ExceptionBits) == 0) {
            __asm__ volatile("fnclex" : : : "memory");
            return;
        }
        uint16_t environment[kX87EnvironmentWords];
        __asm__ volatile("fnstenv %0" : "=m"(environment) : : "memory");
        environment[kX87StatusWord] =
            static_cast<uint16_t>((environment[kX87StatusWord] & ~kX87ExceptionBits) |
                                  (savedX87Status_ & kX87ExceptionBits));
        __asm__ volatile("fldenv %0" : : "m"(environment) : "memory");
    }

    // SSE: round to nearest, all exceptions masked, no flush-to-zero, no denormals-are-zero.
    static constexpr uint32_t kSseDefaultControl = 0x1F80;
    // MXCSR bits 0-5 are sticky exception flags, not settings.
    static constexpr uint32_t kSseStatusFlags = 0x3F;
    // 53-bit precision, round to nearest, all exceptions masked (the Windows default).
    static constexpr uint16_t kX87DefaultControl = 0x027F;
    // x87 status bits 0-7: the six exception flags, stack fault and error summary.
    static constexpr uint16_t kX87ExceptionBits = 0x00FF;
    // fnstenv's image: 28 bytes (14 words), the status word at byte 4.
    static constexpr int kX87EnvironmentWords = 14;
    static constexpr int kX87StatusWord = 2;

    uint32_t savedSseControl_ = 0;
    uint16_t savedX87Status_ = 0;
    [[maybe_unused]] uint16_t savedX87Control_ = 0;  // where the x87 unit is switched
};

#else

// Other targets: the default environment is assumed; nothing to select.
class FloatEnvironmentScope {};

#endif

}  // namespace skelvane

#endif
