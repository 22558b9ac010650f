#include "simulation_registry.h"

#include <cstdint>
#include <memory>
#include <new>

namespace skelvane {

using registry_layout::kSlotBits;
using registry_layout::kSlotMask;
using registry_layout::kSlots;

// Constant-initialised: nothing runs at load.
Simulation defaultSimulationRecord{{}, {}, {}, "op1.txt", false};
LiveSlot liveSlots[kSlots] = {{SKELVANE_DEFAULT_SIMULATION, &defaultSimulationRecord}};

namespace {

constexpr int32_t kDefaultSlot = 0;

// The rest of a slot's bookkeeping: the record it owns while live, and which handle comes next.
struct SlotHistory {
    std::unique_ptr<Simulation> owned;
    int32_t generation = 0;  // of the next simulation made in this slot
    bool retired = false;    // every handle of this slot has been issued
};

SlotHistory histories[kSlots];

int32_t handleOf(int32_t slot, int32_t generation) {
    return (generation << kSlotBits) + slot + 1;
}

// The largest generation whose handles still fit a positive 32-bit integer.
constexpr int32_t kLastGeneration = (INT32_MAX - kSlotMask - 1) >> kSlotBits;

void release(int32_t slot) {
    liveSlots[slot] = LiveSlot{0, nullptr};
    SlotHistory& history = histories[slot];
    history.owned.reset();
    if (history.generation == kLastGeneration) {
        history.retired = true;
    } else {
        history.generation += 1;
    }
}

}  // namespace

int32_t createSimulation() {
    for (int32_t s = kDefaultSlot + 1; s < kSlots; ++s) {
        SlotHistory& history = histories[s];
        if (liveSlots[s].handle != 0 || history.retired) {
            continue;
        }
        history.owned.reset(new (std::nothrow) Simulation());
        if (!history.owned) {
            return 0;
        }
        liveSlots[s] = LiveSlot{handleOf(s, history.generation), history.owned.get()};
        return liveSlots[s].handle;
    }
    return 0;
}

bool destroySimulation(int32_t handle) {
    if (handle == SKELVANE_DEFAULT_SIMULATION || findSimulation(handle) == nullptr) {
        return false;
    }
    release((handle - 1) & kSlotMask);
    return true;
}

int32_t destroyAllSimulations() {
    int32_t destroyed = 0;
    for (int32_t s = kDefaultSlot + 1; s < kSlots; ++s) {
        if (liveSlots[s].handle != 0) {
            release(s);
            ++destroyed;
        }
    }
    return destroyed;
}

}  // namespace skelvane
