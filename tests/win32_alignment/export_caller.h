// Every export call of a run goes through one ExportCaller: at the run's stack offset, under the
// run's host floating-point state, with a check that the stub really placed the stack there and
// that the export handed the host's floating-point state back unchanged, without a trap.
#ifndef WIN32_ALIGNMENT_EXPORT_CALLER_H
#define WIN32_ALIGNMENT_EXPORT_CALLER_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "float_traps.h"
#include "offset_stack_call.h"

namespace alignmenthost {

// What an x87 exception run asks of every call: the host unmasks one exception just before it
// (in the x87 control word and in MXCSR) with flags of its own pending, and masks it again right
// after. No exception unmasked (flag 0): the host's state is the thread's own.
struct HostExceptions {
    uint16_t unmasked = 0;   // an X87Exception's flag, or 0
    uint16_t hostFlags = 0;  // set in the x87 status word and in MXCSR for the call
};

class ExportCaller {
  public:
    explicit ExportCaller(uint32_t stackOffset, HostExceptions exceptions = {})
        : stackOffset_(stackOffset), exceptions_(exceptions) {}

    // Calls the export with the arguments converted to its parameter types. A missing export
    // (null) is a problem, and its result is a zero.
    template <typename Result, typename... Parameters, typename... Arguments>
    Result operator()(const char* name, Result (*function)(Parameters...), Arguments... arguments) {
        static_assert(sizeof...(Parameters) == sizeof...(Arguments), "one argument per parameter");
        const uint32_t words[] = {stackWord(static_cast<Parameters>(arguments))..., 0u};
        StubCall call{};
        call.function = reinterpret_cast<const void*>(function);
        call.words = words;
        call.count = sizeof...(Parameters);
        call.offset = stackOffset_;
        call.returnsOnX87 = std::is_floating_point_v<Result> ? 1u : 0u;
        prepareHostState(call);
        if (function == nullptr) {
            problem(std::string(name) + ": not exported");
        } else {
            callAtStackOffset(call);
            check(name, call);
        }
        if constexpr (std::is_floating_point_v<Result>) {
            return static_cast<Result>(call.x87Result);
        } else if constexpr (std::is_pointer_v<Result>) {
            return reinterpret_cast<Result>(static_cast<uintptr_t>(call.integerResult));
        } else if constexpr (!std::is_void_v<Result>) {
            return static_cast<Result>(call.integerResult);
        }
    }

    void problem(const std::string& what) { problems_.push_back(what); }

    uint32_t stackOffset() const { return stackOffset_; }
    int calls() const { return calls_; }
    // Stacks the stub did not place as asked, host states not handed back, traps, missing
    // exports.
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    void prepareHostState(StubCall& call) const;
    void check(const char* name, const StubCall& call);

    uint32_t stackOffset_;
    HostExceptions exceptions_;
    FloatTrapCatcher trapCatcher_;
    int calls_ = 0;
    std::vector<std::string> problems_;
};

}  // namespace alignmenthost

#endif
