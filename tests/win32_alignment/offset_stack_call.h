// Calling an export with the stack at a chosen offset from a 16-byte boundary, as the game's
// script engine may: its generic call stub guarantees only the 32-bit ABI's 4-byte alignment.
// 32-bit x86 (cdecl) only: the stub is a few lines of assembly (offset_stack_call.cpp).
#ifndef WIN32_ALIGNMENT_OFFSET_STACK_CALL_H
#define WIN32_ALIGNMENT_OFFSET_STACK_CALL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(__i386__)
#error "the offset-stack call stub is 32-bit x86 code"
#endif

namespace alignmenthost {

// The x87 unit's environment as fnstenv stores it (28 bytes): control word, status word, tag
// word, last instruction and operand.
struct X87Environment {
    uint16_t control;
    uint16_t unused0;
    uint16_t status;
    uint16_t unused1;
    uint16_t tags;
    uint16_t unused2;
    uint32_t lastInstructionAndOperand[4];
};
static_assert(sizeof(X87Environment) == 28, "fnstenv's image");

// One call as the stub sees it. Field offsets are fixed: the assembly reads them.
struct StubCall {
    const void* function;       // 0: the callee, cdecl
    const uint32_t* words;      // 4: its arguments as stack words, first argument first
    uint32_t count;             // 8: how many words
    uint32_t offset;            // 12: the stack pointer's remainder mod 16 at the call instruction
    uint32_t returnsOnX87;      // 16: 1 when the result comes back in st(0) (float, double)
    uint32_t integerResult;     // 20: eax after the call
    double x87Result;           // 24: st(0) after the call, when returnsOnX87
    uint32_t argumentAddress;   // 32: where the arguments lay: the stack pointer at the call
    uint32_t mxcsrForCall;      // 36: the host's MXCSR, loaded just before the call
    uint32_t mxcsrAfter;        // 40: MXCSR as the callee left it
    uint16_t x87ControlAfter;   // 44: the x87 control word as the callee left it
    uint16_t x87StatusAfter;    // 46: the x87 status word as the callee left it
    X87Environment x87ForCall;  // 48: the host's x87 control word and flags, loaded before the call
    X87Environment callerX87;   // 76: the stub's caller's, put back after the call
    uint32_t callerMxcsr;       // 104: likewise
};
static_assert(offsetof(StubCall, x87Result) == 24 && offsetof(StubCall, argumentAddress) == 32 &&
                  offsetof(StubCall, mxcsrForCall) == 36 &&
                  offsetof(StubCall, x87ControlAfter) == 44 &&
                  offsetof(StubCall, x87ForCall) == 48 && offsetof(StubCall, callerX87) == 76 &&
                  offsetof(StubCall, callerMxcsr) == 104,
              "the assembly stub reads these offsets");

// Copies the words onto a stack whose pointer is `offset` bytes past a 16-byte boundary, loads
// the host's floating-point state for the call, calls the function there and keeps its result
// and the state it left. Then, as a host does, it runs an x87 instruction of its own: a flag the
// callee left pending under an unmasked exception traps there. The caller's own stack and
// floating-point state are untouched.
void callAtStackOffset(StubCall& call);

// Fills the call's host state (x87ForCall, mxcsrForCall) with the current thread's.
void useCurrentFloatState(StubCall& call);

// The control: a function shaped like compiled code that assumes its caller kept the stack on a
// 16-byte boundary (it stores an SSE register with movaps to a slot it takes for aligned).
// Returns 0 when it ran, else the code of the exception its store raised (caught here).
uint32_t alignedStoreProbeAtStackOffset(uint32_t offset);

// Stack words of the four-byte argument types the exports take.
inline uint32_t stackWord(int32_t value) {
    return static_cast<uint32_t>(value);
}
inline uint32_t stackWord(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
template <typename T>
uint32_t stackWord(T* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

}  // namespace alignmenthost

#endif
