// Every export call of an alignment run goes through one ExportCaller: at the run's stack
// offset, with a check that the stub really placed the stack there and that the export handed
// the host's floating-point mode back unchanged.
#ifndef WIN32_ALIGNMENT_EXPORT_CALLER_H
#define WIN32_ALIGNMENT_EXPORT_CALLER_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "offset_stack_call.h"

namespace alignmenthost {

// The x87 control word and MXCSR's control bits (its low six bits are status flags, not mode).
struct FloatMode {
    uint16_t x87;
    uint32_t mxcsr;
};
FloatMode currentFloatMode();

class ExportCaller {
  public:
    explicit ExportCaller(uint32_t stackOffset) : stackOffset_(stackOffset) {}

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
        if (function == nullptr) {
            problem(std::string(name) + ": not exported");
        } else {
            const FloatMode before = currentFloatMode();
            callAtStackOffset(call);
            check(name, call, before);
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
    // Stacks the stub did not place as asked, host modes not handed back, missing exports.
    const std::vector<std::string>& problems() const { return problems_; }

  private:
    void check(const char* name, const StubCall& call, const FloatMode& before);

    uint32_t stackOffset_;
    int calls_ = 0;
    std::vector<std::string> problems_;
};

}  // namespace alignmenthost

#endif
