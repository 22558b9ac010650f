/*
 * Holds the one saved state each module driver keeps between calls.
 */
#include "module_drivers.h"

namespace skelvane {

Rkf45SavedStateDouble r8SavedState;
Rkf45SavedStateFloat r4SavedState;

}  // namespace skelvane
