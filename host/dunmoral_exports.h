// The Dunmoral exports as a host holds them: one typed pointer per export, looked up by its
// undecorated name in the library loaded at run time. The names come from the library's own
// export list, so the table always has every export.
#ifndef HOST_DUNMORAL_EXPORTS_H
#define HOST_DUNMORAL_EXPORTS_H

#include <string>
#include <vector>

#include "dunmoral.h"
#include "dunmoral_export_list.h"
#include "loaded_library.h"

namespace hostsupport {

struct DunmoralExports {
#define HOSTSUPPORT_EXPORT_POINTER(name) decltype(&::name) name = nullptr;
    DUNMORAL_FOR_EACH_EXPORT(HOSTSUPPORT_EXPORT_POINTER)
#undef HOSTSUPPORT_EXPORT_POINTER

    // Looks every export up; returns the names that were not found (none when all are there).
    std::vector<std::string> lookUp(const LoadedLibrary& library);
};

}  // namespace hostsupport

#endif
