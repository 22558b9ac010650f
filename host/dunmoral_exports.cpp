/*
 * Fills each export pointer of DunmoralExports by its name in a loaded library, and gathers the
 * names that were not found.
 */
#include "dunmoral_exports.h"

namespace hostsupport {

std::vector<std::string> DunmoralExports::lookUp(const LoadedLibrary& library) {
    std::vector<std::string> missing;
#define HOSTSUPPORT_LOOK_UP(name) library.lookUpInto(#name, name, missing);
    DUNMORAL_FOR_EACH_EXPORT(HOSTSUPPORT_LOOK_UP)
#undef HOSTSUPPORT_LOOK_UP
    return missing;
}

}  // namespace hostsupport
