// The library's simulations by handle. The default simulation exists from load under
// SKELVANE_DEFAULT_SIMULATION and is never destroyed; up to SKELVANE_MAX_SIMULATIONS more are
// made and destroyed by the host. A handle is never issued twice while the library is loaded,
// so a script that holds a stale one cannot reach another actor's simulation.
#ifndef SKELVANE_SIMULATION_REGISTRY_H
#define SKELVANE_SIMULATION_REGISTRY_H

#include <cstdint>

#include "simulation_record.h"
#include "skelvane.h"

namespace skelvane {

namespace registry_layout {
// A handle is (generation << kSlotBits) + slot + 1: the slot is found with a mask, and a
// destroyed slot's next simulation gets the next generation, hence a new handle.
constexpr int kSlotBits = 11;
constexpr int32_t kSlotMask = (int32_t{1} << kSlotBits) - 1;
constexpr int32_t kSlots = SKELVANE_MAX_SIMULATIONS + 1;  // slot 0 is the default simulation
static_assert(kSlots <= kSlotMask + 1, "every slot needs its own value in a handle");
}  // namespace registry_layout

// Slot 0, handle 1: what the original exports act on.
extern Simulation defaultSimulationRecord;
inline Simulation& defaultSimulation() {
    return defaultSimulationRecord;
}

// Each slot's live simulation, in one array so that finding a simulation touches nothing else:
// its handle (0 while the slot is free) and its record, which the registry owns (slot 0's is the
// default simulation's static record).
struct LiveSlot {
    int32_t handle;
    Simulation* simulation;
};
extern LiveSlot liveSlots[registry_layout::kSlots];

// The live simulation of that handle, or nullptr for 0, negative, unknown and destroyed ones.
// Inline: every frame of every simulation starts here.
inline Simulation* findSimulation(int32_t handle) {
    if (handle <= 0) {
        return nullptr;
    }
    const int32_t slot = (handle - 1) & registry_layout::kSlotMask;
    if (slot >= registry_layout::kSlots || liveSlots[slot].handle != handle) {
        return nullptr;
    }
    return liveSlots[slot].simulation;
}

// A new simulation in the state of a freshly loaded library; its handle, or 0 when there is
// no free slot or no memory.
int32_t createSimulation();
// True when handle named a live simulation other than the default one, now gone.
bool destroySimulation(int32_t handle);
// Destroys every simulation but the default one; answers how many.
int32_t destroyAllSimulations();

}  // namespace skelvane

#endif
