#include "export_caller.h"

#include <cstdio>

namespace alignmenthost {

FloatMode currentFloatMode() {
    FloatMode mode{};
    __asm__ volatile("fnstcw %0" : "=m"(mode.x87) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(mode.mxcsr) : : "memory");
    mode.mxcsr &= 0xFFC0u;
    return mode;
}

void ExportCaller::check(const char* name, const StubCall& call, const FloatMode& before) {
    ++calls_;
    char text[160];
    if (call.argumentAddress % 16 != stackOffset_) {
        std::snprintf(text, sizeof text,
                      "%s: called with esp %08lx, not %lu past a 16-byte boundary", name,
                      static_cast<unsigned long>(call.argumentAddress),
                      static_cast<unsigned long>(stackOffset_));
        problem(text);
    }
    const FloatMode after = currentFloatMode();
    if (after.x87 != before.x87 || after.mxcsr != before.mxcsr) {
        std::snprintf(text, sizeof text,
                      "%s: host mode x87 %04x MXCSR %04lx came back as %04x %04lx", name,
                      unsigned(before.x87), static_cast<unsigned long>(before.mxcsr),
                      unsigned(after.x87), static_cast<unsigned long>(after.mxcsr));
        problem(text);
    }
}

}  // namespace alignmenthost
