#include "float_traps.h"

#include <windows.h>

#include "offset_stack_call.h"

namespace alignmenthost {
namespace {

volatile uint32_t firstTrap = 0;
volatile int trapsInARow = 0;

bool isFloatTrap(DWORD code) {
    return (code >= 0xC000008D && code <= 0xC0000093) || code == 0xC00002B4 ||
           code == 0xC00002B5;  // STATUS_FLOAT_MULTIPLE_FAULTS and _TRAPS: SSE
}

LONG CALLBACK noteFloatTrap(EXCEPTION_POINTERS* exception) {
    const DWORD code = exception->ExceptionRecord->ExceptionCode;
    if (!isFloatTrap(code)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    if (firstTrap == 0) {
        firstTrap = code;
    }
    // The flags go in both images of the state: the FNSAVE one and the FXSAVE one (status word
    // at byte 2, MXCSR at byte 24).
    CONTEXT& context = *exception->ContextRecord;
    auto* fx = reinterpret_cast<uint16_t*>(context.ExtendedRegisters);
    auto* fxMxcsr = reinterpret_cast<uint32_t*>(context.ExtendedRegisters + 24);
    context.FloatSave.StatusWord &= ~0x80FFu;  // busy, error summary, stack fault, the flags
    fx[1] = static_cast<uint16_t>(fx[1] & ~0x80FFu);
    *fxMxcsr &= ~0x3Fu;
    if (++trapsInARow > 1) {
        context.FloatSave.ControlWord |= 0x3F;
        fx[0] = static_cast<uint16_t>(fx[0] | 0x3F);
        *fxMxcsr |= 0x1F80;
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

FloatTrapCatcher::FloatTrapCatcher() : handler_(AddVectoredExceptionHandler(1, noteFloatTrap)) {
    takeTrap();
}

FloatTrapCatcher::~FloatTrapCatcher() {
    RemoveVectoredExceptionHandler(handler_);
}

uint32_t FloatTrapCatcher::takeTrap() {
    const uint32_t code = firstTrap;
    firstTrap = 0;
    trapsInARow = 0;
    return code;
}

uint32_t trapOfPendingFlag(uint16_t flag) {
    const FloatTrapCatcher catcher;
    X87Environment saved{};
    __asm__ volatile("fnstenv %0" : "=m"(saved) : : "memory");
    X87Environment pending = saved;
    pending.control = static_cast<uint16_t>(pending.control & ~flag);
    pending.status = static_cast<uint16_t>(pending.status | flag);
    __asm__ volatile(
        "fldenv %0\n\t"
        "fld1\n\t"  // a host's next x87 instruction
        "fstp %%st(0)\n\t"
        "fldenv %1"
        :
        : "m"(pending), "m"(saved)
        : "memory");
    return FloatTrapCatcher::takeTrap();
}

}  // namespace alignmenthost
