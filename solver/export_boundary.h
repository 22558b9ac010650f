// Where every export begins and ends: the body runs in the library's floating-point mode (the
// host's is handed back on return), and no exception ever reaches the host. Nothing in the
// library throws by design (the drivers' work arrays come from nothrow storage); should anything
// still throw, the export gives the answer it gives for invalid input instead of ending the game.
#ifndef SKELVANE_EXPORT_BOUNDARY_H
#define SKELVANE_EXPORT_BOUNDARY_H

#include "platform/float_environment.h"

namespace skelvane {

template <typename Result, typename Body>
Result atExportBoundary(Result failureAnswer, Body&& body) noexcept {
    const FloatEnvironmentScope fpScope;
    try {
        return body();
    } catch (...) {
        return failureAnswer;
    }
}

template <typename Body>
void atExportBoundary(Body&& body) noexcept {
    const FloatEnvironmentScope fpScope;
    try {
        body();
    } catch (...) {
    }
}

}  // namespace skelvane

#endif
