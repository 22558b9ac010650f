// One alignment run: loads both libraries afresh and calls every export through the caller (a
// flight with each Skelvane driver, the epsilon probes, the trace file; Dunmoral's truss files
// in both layouts, its debug log, a line file, the launchers), in the current directory.
#ifndef WIN32_ALIGNMENT_EVERY_EXPORT_H
#define WIN32_ALIGNMENT_EVERY_EXPORT_H

#include <string>
#include <vector>

#include "export_caller.h"

namespace alignmenthost {

// What the host got back, one observation a line: results and out-values as bit patterns,
// strings as code units, files as their lines. Equal runs give equal lists.
std::vector<std::string> callEveryExport(ExportCaller& call);

}  // namespace alignmenthost

#endif
