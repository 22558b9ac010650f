// The lookups of every export table, written once for both libraries.
#include "dunmoral_exports.h"
#include "skelvane_exports.h"

namespace hostsupport {

// Expands once per export, passing lookUpInto the export's name as text, the table's field of the
// same name, and the list of missing names.
#define HOSTSUPPORT_LOOK_UP(name) library.lookUpInto(#name, name, missing);
// Defines Table::lookUp with one body that runs FOR_EACH_EXPORT over the per-export lookup, so
// both tables fill their fields the same way.
#define HOSTSUPPORT_DEFINE_LOOK_UP(Table, FOR_EACH_EXPORT)                 \
    std::vector<std::string> Table::lookUp(const LoadedLibrary& library) { \
        std::vector<std::string> missing;                                  \
        FOR_EACH_EXPORT(HOSTSUPPORT_LOOK_UP)                               \
        return missing;                                                    \
    }

HOSTSUPPORT_DEFINE_LOOK_UP(SkelvaneExports, SKELVANE_FOR_EACH_EXPORT)
HOSTSUPPORT_DEFINE_LOOK_UP(DunmoralExports, DUNMORAL_FOR_EACH_EXPORT)

#undef HOSTSUPPORT_DEFINE_LOOK_UP
#undef HOSTSUPPORT_LOOK_UP

}  // namespace hostsupport
