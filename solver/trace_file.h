// A simulation's plain-text trace file: "op1.txt" for the default simulation, in the current
// directory; none for a simulation made by handle until the host turns it on, then
// "op1-<handle>.txt". Each writer opens the file, writes one block and closes it; a file that
// cannot be opened is skipped.
#ifndef SKELVANE_TRACE_FILE_H
#define SKELVANE_TRACE_FILE_H

#include <cstdint>

#include "simulation_record.h"

namespace skelvane {

// Fresh file ("w") with params[0..18].
void writeParameterBlock(const Simulation& sim);
// Appended: abserr, params 0-2 under their historical labels, y[0..19].
void writeInitialisationBlock(const Simulation& sim);
// Appended: y and yp in whole groups of four, up to neqn.
void writeDumpBlock(const Simulation& sim);

// Names the trace file of the simulation of that handle ("op1-<handle>.txt"), or none.
void setTraceFile(Simulation& sim, int32_t handle, bool on);

}  // namespace skelvane

#endif
