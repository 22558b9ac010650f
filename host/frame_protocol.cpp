/*
 * Turns a frame routine's flag code into words for printing: each known SKELVANE_FLAG_ code maps
 * to a short phrase, and any other value reads "not a flag", followed by the code in parentheses.
 */
#include "frame_protocol.h"

namespace hostsupport {
namespace {

const char* flagName(int32_t flag) {
    switch (flag) {
        case SKELVANE_FLAG_REACHED:
            return "reached";
        case SKELVANE_FLAG_STEP_TAKEN:
            return "step taken";
        case SKELVANE_FLAG_RELERR_RAISED:
            return "relative tolerance raised";
        case SKELVANE_FLAG_BUDGET_USED:
            return "evaluation budget used";
        case SKELVANE_FLAG_RELATIVE_TEST_IMPOSSIBLE:
            return "relative test impossible";
        case SKELVANE_FLAG_ACCURACY_UNREACHABLE:
            return "accuracy unreachable";
        case SKELVANE_FLAG_CROWDED:
            return "crowded output";
        case SKELVANE_FLAG_INVALID:
            return "invalid call";
        default:
            return "not a flag";
    }
}

}  // namespace

// The number is appended after the words, so an unrecognised code still shows which value arrived.
std::string flagInWords(int32_t flag) {
    return std::string(flagName(flag)) + " (" + std::to_string(flag) + ")";
}

}  // namespace hostsupport
