/*
 * Before each call it builds the host floating-point state the stub loads: the run's exception
 * unmasked in the x87 control word and MXCSR, with the run's flags pending. After each call it
 * counts the call and records a problem if esp at the call missed the offset, if control, status
 * bits 0-7 or MXCSR came back changed, or if the host's next x87 instruction trapped.
 */
#include "export_caller.h"

#include <cstdio>

namespace alignmenthost {

namespace {

// MXCSR's exception masks lie seven bits above its flags.
constexpr int kMxcsrMaskShift = 7;
// x87 status bits 0-7: the six flags, stack fault and error summary.
constexpr uint16_t kX87ExceptionBits = 0x00FF;

}  // namespace

void ExportCaller::prepareHostState(StubCall& call) const {
    useCurrentFloatState(call);
    if (exceptions_.unmasked == 0) {
        return;
    }
    X87Environment& x87 = call.x87ForCall;
    // A cleared control bit unmasks that exception.
    x87.control = static_cast<uint16_t>(x87.control & ~exceptions_.unmasked);
    // Replaces status bits 0-7 with hostFlags; for example, 0x3E pends every flag but invalid
    // operation.
    x87.status = static_cast<uint16_t>((x87.status & ~kX87ExceptionBits) | exceptions_.hostFlags);
    // MXCSR masks sit at flag << 7, so division by zero (0x04) clears bit 9 (0x200).
    call.mxcsrForCall &= ~(uint32_t(exceptions_.unmasked) << kMxcsrMaskShift);
    call.mxcsrForCall = (call.mxcsrForCall & ~0x3Fu) | exceptions_.hostFlags;
}

void ExportCaller::check(const char* name, const StubCall& call) {
    ++calls_;
    char text[200];
    if (call.argumentAddress % 16 != stackOffset_) {
        std::snprintf(text, sizeof text,
                      "%s: called with esp %08lx, not %lu past a 16-byte boundary", name,
                      static_cast<unsigned long>(call.argumentAddress),
                      static_cast<unsigned long>(stackOffset_));
        problem(text);
    }
    const X87Environment& host = call.x87ForCall;
    // Only status bits 0-7 are compared; the rest may differ.
    if (call.x87ControlAfter != host.control ||
        (call.x87StatusAfter & kX87ExceptionBits) != (host.status & kX87ExceptionBits) ||
        call.mxcsrAfter != call.mxcsrForCall) {
        std::snprintf(text, sizeof text,
                      "%s: host x87 control %04x, status bits 0-7 %02x, MXCSR %04lx came back as "
                      "%04x, %02x, %04lx",
                      name, unsigned(host.control), unsigned(host.status & kX87ExceptionBits),
                      static_cast<unsigned long>(call.mxcsrForCall), unsigned(call.x87ControlAfter),
                      unsigned(call.x87StatusAfter & kX87ExceptionBits),
                      static_cast<unsigned long>(call.mxcsrAfter));
        problem(text);
    }
    // takeTrap also forgets the trap, so each trap is charged to this call alone.
    if (const uint32_t code = FloatTrapCatcher::takeTrap()) {
        std::snprintf(text, sizeof text,
                      "%s: the host's next x87 instruction trapped, exception %08lx", name,
                      static_cast<unsigned long>(code));
        problem(text);
    }
}

}  // namespace alignmenthost
