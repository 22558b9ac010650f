// The host may leave the floating-point unit in any mode (Direct3D sets the x87 unit to 24-bit
// precision; a host may set flush-to-zero). Every numerical export runs inside a
// FloatEnvironmentScope: it selects the mode the library's results are defined in and hands the
// host's own settings back on return. It runs twice per host frame, so it is inlined.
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
// bits 0-5) and reloaded if it changed. The "memory" clobbers keep the compiler from moving the
// library's loads and stores across the mode switch.
class FloatEnvironmentScope {
  public:
    FloatEnvironmentScope() {
        __asm__ volatile("stmxcsr %0" : "=m"(savedSseControl_) : : "memory");
        if ((savedSseControl_ & ~kSseStatusFlags) != kSseDefaultControl) {
            const uint32_t sse = kSseDefaultControl;
            __asm__ volatile("ldmxcsr %0" : : "m"(sse) : "memory");
        }
#if defined(SKELVANE_SETS_X87_CONTROL)
        __asm__ volatile("fnstcw %0" : "=m"(savedX87Control_) : : "memory");
        if (savedX87Control_ != kX87DefaultControl) {
            const uint16_t x87 = kX87DefaultControl;
            __asm__ volatile("fldcw %0" : : "m"(x87) : "memory");
        }
#endif
    }

    ~FloatEnvironmentScope() {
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
    // SSE: round to nearest, all exceptions masked, no flush-to-zero, no denormals-are-zero.
    static constexpr uint32_t kSseDefaultControl = 0x1F80;
    // MXCSR bits 0-5 are sticky exception flags, not settings.
    static constexpr uint32_t kSseStatusFlags = 0x3F;
    // 53-bit precision, round to nearest, all exceptions masked (the Windows default).
    static constexpr uint16_t kX87DefaultControl = 0x027F;

    uint32_t savedSseControl_ = 0;
    [[maybe_unused]] uint16_t savedX87Control_ = 0;  // where the x87 unit is switched
};

#else

// Other targets: the default environment is assumed; nothing to select.
class FloatEnvironmentScope {};

#endif

}  // namespace skelvane

#endif
