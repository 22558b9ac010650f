#include "projectile_models.h"

#include <cmath>

#include "platform/float_environment.h"

namespace skelvane {

// Computed at load in the library's own floating-point mode: a host that loads the library
// with the x87 unit at 24-bit precision must still get the double nearest pi.
const double PI = [] {
    const FloatEnvironmentScope fpScope;
    return std::atan(1.0) * 4.0;
}();

}  // namespace skelvane
