#include "simulation_registry.h"

#include <cstdint>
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

// The generation of the next simulation made in each slot. A slot whose generations are used up
// is retired: a handle is never issued twice.
int32_t nextGeneration[kSlots];

// The largest generation whose handles fit a positive 32-bit integer for every slot.
constexpr int32_t kLastGeneration = (INT32_MAX - kSlots) >> kSlotBits;

int32_t handleOf(int32_t slot, int32_t generation) {
    return (generation << kSlotBits) + slot + 1;
}

void release(int32_t slot) {
    delete liveSlots[slot].simulation;
    liveSlots[slot] = LiveSlot{0, nullptr};
    nextGeneration[slot] += 1;
}

// At unload (or the process's end) the records made by handle are freed and their slots
// emptied, so that a call that still comes afterwards finds no simulation rather than freed
// memory.
struct ReleasedAtUnload {
    ~ReleasedAtUnload() { destroyAllSimulations(); }
} releasedAtUnload;

}  // namespace

int32_t createSimulation() {
    for (int32_t s = kDefaultSlot + 1; s < kSlots; ++s) {
        if (liveSlots[s].handle != 0 || nextGeneration[s] > kLastGeneration) {
            continue;
        }
        Simulation* const made = new (std::nothrow) Simulation();
        if (made == nullptr) {
            return 0;
        }
        liveSlots[s] = LiveSlot{handleOf(s, nextGeneration[s]), made};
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
