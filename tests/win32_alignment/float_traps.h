// The x87 exceptions a host may unmask, and catching the trap that a flag left pending under an
// unmasked exception raises at the host's next x87 instruction.
#ifndef WIN32_ALIGNMENT_FLOAT_TRAPS_H
#define WIN32_ALIGNMENT_FLOAT_TRAPS_H

#include <cstdint>

namespace alignmenthost {

struct X87Exception {
    const char* name;
    uint16_t flag;      // its bit in the x87 status word, its mask's in the control word; MXCSR
                        // has the flag at the same bit and the mask seven bits higher
    uint32_t trapCode;  // the Windows exception a trap of it raises
};
constexpr X87Exception kX87Exceptions[] = {
    {"invalid operation", 0x01, 0xC0000090}, {"denormal operand", 0x02, 0xC000008D},
    {"division by zero", 0x04, 0xC000008E},  {"overflow", 0x08, 0xC0000091},
    {"underflow", 0x10, 0xC0000093},         {"inexact result", 0x20, 0xC000008F},
};

// While it lives, a floating-point trap is caught instead of ending the process: the handler
// notes its code and clears the pending flags (masking everything if the same instruction traps
// again), so the trapping instruction runs once more and the program goes on.
class FloatTrapCatcher {
  public:
    FloatTrapCatcher();
    ~FloatTrapCatcher();
    FloatTrapCatcher(const FloatTrapCatcher&) = delete;
    FloatTrapCatcher& operator=(const FloatTrapCatcher&) = delete;

    // The code of the first trap since the last look, or 0; forgets it.
    static uint32_t takeTrap();

  private:
    void* handler_;
};

// The positive control: leaves `flag` pending with its exception unmasked and runs an x87
// instruction, as a host's code would next. Returns the trap's code, or 0 where it did not trap
// (a QEMU guest raises a pending x87 exception only at an explicit wait).
uint32_t trapOfPendingFlag(uint16_t flag);

}  // namespace alignmenthost

#endif
