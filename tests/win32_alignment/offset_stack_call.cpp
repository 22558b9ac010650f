#include "offset_stack_call.h"

#include <windows.h>

#include <cstdlib>

// The control probe's frame below its return address, in bytes.
#define PROBE_FRAME_BYTES "28"

// The call stub, i386 cdecl: void stub(StubCall* call).
// It moves the stack pointer below the caller's frame to the next 16-byte boundary down plus
// `offset`, copies the argument words there (first argument at the lowest address, as cdecl
// pushes them), and calls. So at the call instruction esp mod 16 == offset, and the callee
// finds its return address at an address 4 lower, exactly what a caller keeping only 4-byte
// alignment may hand over. Afterwards the frame pointer restores the caller's stack whatever
// the callee left (cdecl: the caller pops the arguments). ebx, esi, edi and ebp are saved:
// the C++ caller relies on them.
// Right before the call it loads the host's MXCSR and x87 environment; right after it reads
// what the callee left (no-wait instructions, which never trap), takes a floating-point result
// and runs one x87 instruction of the host's own, then puts the caller's state back.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "alignment_host_offset_stack_stub:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 8(%ebp), %ebx\n"     // the StubCall
    "    fnstenv 76(%ebx)\n"       // callerX87
    "    stmxcsr 104(%ebx)\n"      // callerMxcsr
    "    movl 8(%ebx), %ecx\n"     // word count
    "    leal 0(,%ecx,4), %eax\n"  // bytes of arguments
    "    movl %esp, %edx\n"
    "    subl %eax, %edx\n"
    "    subl $64, %edx\n"       // clear of the saved registers
    "    andl $-16, %edx\n"      // a 16-byte boundary
    "    addl 12(%ebx), %edx\n"  // plus the offset asked for
    "    movl %edx, %esp\n"
    "    movl 4(%ebx), %esi\n"
    "    movl %esp, %edi\n"
    "    cld\n"
    "    rep movsl\n"
    "    movl %esp, 32(%ebx)\n"  // argumentAddress
    "    ldmxcsr 36(%ebx)\n"     // mxcsrForCall
    "    fldenv 48(%ebx)\n"      // x87ForCall
    "    call *(%ebx)\n"
    "    movl %eax, 20(%ebx)\n"  // integerResult
    "    fnstcw 44(%ebx)\n"      // x87ControlAfter
    "    fnstsw 46(%ebx)\n"      // x87StatusAfter
    "    stmxcsr 40(%ebx)\n"     // mxcsrAfter
    "    cmpl $0, 16(%ebx)\n"
    "    je 1f\n"
    "    fstpl 24(%ebx)\n"  // x87Result; pops st(0) as the caller must
    "1:\n"
    "    fld1\n"  // the host's own next x87 instruction
    "    fstp %st(0)\n"
    "    fldenv 76(%ebx)\n"
    "    ldmxcsr 104(%ebx)\n"
    "    leal -12(%ebp), %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n"
    // The control probe: what a compiler emits for an SSE spill when it may assume that esp was
    // on a 16-byte boundary at the call (so esp mod 16 == 12 on entry): a frame of 12 + 16
    // bytes below the return address puts its 16-byte slot on a boundary.
    ".p2align 4\n"
    "alignment_host_aligned_store_probe:\n"
    "    subl $" PROBE_FRAME_BYTES
    ", %esp\n"
    "alignment_host_aligned_store:\n"
    "    movaps %xmm0, (%esp)\n"
    "    addl $" PROBE_FRAME_BYTES
    ", %esp\n"
    "    xorl %eax, %eax\n"
    "    ret\n");

extern "C" void alignmentHostOffsetStackStub(alignmenthost::StubCall* call) __asm__(
    "alignment_host_offset_stack_stub");
extern "C" uint32_t alignmentHostAlignedStoreProbe() __asm__("alignment_host_aligned_store_probe");
extern "C" char alignmentHostAlignedStore[] __asm__("alignment_host_aligned_store");

namespace alignmenthost {

void callAtStackOffset(StubCall& call) {
    alignmentHostOffsetStackStub(&call);
}

void useCurrentFloatState(StubCall& call) {
    // fnstenv masks every exception as it stores: the image goes straight back.
    __asm__ volatile("fnstenv %0\n\tfldenv %0" : "+m"(call.x87ForCall) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(call.mxcsrForCall) : : "memory");
}

namespace {

// A fault at the probe's store returns from the probe with the exception code in eax: drop its
// frame and pop its return address, as its own epilogue would. Any other exception is not ours.
LONG CALLBACK returnFromFaultedProbe(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionAddress != alignmentHostAlignedStore) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    CONTEXT& context = *exception->ContextRecord;
    context.Esp += std::atoi(PROBE_FRAME_BYTES);
    context.Eip = *reinterpret_cast<const DWORD*>(context.Esp);
    context.Esp += 4;
    context.Eax = exception->ExceptionRecord->ExceptionCode;
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

uint32_t alignedStoreProbeAtStackOffset(uint32_t offset) {
    void* handler = AddVectoredExceptionHandler(1, returnFromFaultedProbe);
    StubCall call{};
    call.function = reinterpret_cast<const void*>(&alignmentHostAlignedStoreProbe);
    call.offset = offset;
    useCurrentFloatState(call);
    callAtStackOffset(call);
    RemoveVectoredExceptionHandler(handler);
    return call.integerResult;
}

}  // namespace alignmenthost
