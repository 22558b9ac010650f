// The flag advanceSimDouble keeps for the next advance, given the driver's answer.
#ifndef SKELVANE_SIMULATION_FLAG_H
#define SKELVANE_SIMULATION_FLAG_H

#include <cstdint>

#include "skelvane.h"

namespace skelvane {

// 4 and 7 reach the host, but the next advance simply continues. An 8 changed nothing, so the
// flag stays what it was: one bad interval does not lose the flight. Every other answer is
// handed back to the driver as it is.
inline int32_t flagForNextAdvance(int32_t stored, int32_t answer) {
    if (answer == SKELVANE_FLAG_BUDGET_USED || answer == SKELVANE_FLAG_CROWDED) {
        return SKELVANE_FLAG_CONTINUE;
    }
    return answer == SKELVANE_FLAG_INVALID ? stored : answer;
}

}  // namespace skelvane

#endif
