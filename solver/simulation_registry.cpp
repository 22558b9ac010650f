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

namespace {

constexpr int32_t kDefaultSlot = 0;

struct Slot {
    std::unique_ptr<Simulation> simulation;  // empty while free
    int32_t handle = 0;                      // the live simulation's handle, 0 while free
    int32_t generation = 0;                  // of the next simulation made in this slot
    bool retired = false;                    // every handle of this slot has been issued
};

Slot slots[kSlots];

int32_t handleOf(int32_t slot, int32_t generation) {
    return (generation << kSlotBits) + slot + 1;
}

// The largest generation whose handles still fit a positive 32-bit integer.
constexpr int32_t kLastGeneration = (INT32_MAX - kSlotMask - 1) >> kSlotBits;

void release(Slot& slot) {
    slot.simulation.reset();
    slot.handle = 0;
    if (slot.generation == kLastGeneration) {
        slot.retired = true;
    } else {
        slot.generation += 1;
    }
}

}  // namespace

Simulation* findSimulation(int32_t handle) {
    if (handle == SKELVANE_DEFAULT_SIMULATION) {
        return &defaultSimulationRecord;
    }
    if (handle <= 0) {
        return nullptr;
    }
    const int32_t slot = (handle - 1) & kSlotMask;
    if (slot >= kSlots || slot == kDefaultSlot || slots[slot].handle != handle) {
        return nullptr;
    }
    return slots[slot].simulation.get();
}

int32_t createSimulation() {
    for (int32_t s = kDefaultSlot + 1; s < kSlots; ++s) {
        Slot& slot = slots[s];
        if (slot.handle != 0 || slot.retired) {
            continue;
        }
        slot.simulation.reset(new (std::nothrow) Simulation());
        if (!slot.simulation) {
            return 0;
        }
        slot.handle = handleOf(s, slot.generation);
        return slot.handle;
    }
    return 0;
}

bool destroySimulation(int32_t handle) {
    if (handle == SKELVANE_DEFAULT_SIMULATION || findSimulation(handle) == nullptr) {
        return false;
    }
    release(slots[(handle - 1) & kSlotMask]);
    return true;
}

int32_t destroyAllSimulations() {
    int32_t destroyed = 0;
    for (int32_t s = kDefaultSlot + 1; s < kSlots; ++s) {
        if (slots[s].handle != 0) {
            release(slots[s]);
            ++destroyed;
        }
    }
    return destroyed;
}

}  // namespace skelvane
