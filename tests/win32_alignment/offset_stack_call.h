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

// One call as the stub sees it. Field offsets are fixed: the assembly reads them.
struct StubCall {
    const void* function;      // 0: the callee, cdecl
    const uint32_t* words;     // 4: its arguments as stack words, first argument first
    uint32_t count;            // 8: how many words
    uint32_t offset;           // 12: the stack pointer's remainder mod 16 at the call instruction
    uint32_t returnsOnX87;     // 16: 1 when the result comes back in st(0) (float, double)
    uint32_t integerResult;    // 20: eax after the call
    double x87Result;          // 24: st(0) after the call, when returnsOnX87
    uint32_t argumentAddress;  // 32: where the arguments lay: the stack pointer at the call
};
static_assert(offsetof(StubCall, x87Result) == 24 && offsetof(StubCall, argumentAddress) == 32,
              "the assembly stub reads these offsets");

// Copies the words onto a stack whose pointer is `offset` bytes past a 16-byte boundary, calls
// the function there and keeps its result. The caller's own stack is untouched.
void callAtStackOffset(StubCall& call);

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
