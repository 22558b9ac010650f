/*
 * Describes the test machine: the processor model and count of logical processors from
 * /proc/cpuinfo, plus the compiler and its flags from macros the build defines.
 */
#include "machine_info.h"

#include <fstream>

namespace bench {

std::string processorModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line, model = "unknown processor";
    int count = 0;
    while (std::getline(cpuinfo, line)) {
        // Each "model name" line counts one logical processor; the model kept is the text after ":
        // " on the last such line.
        if (line.rfind("model name", 0) == 0) {
            ++count;
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                model = line.substr(colon + 2);
        }
    }
    return model + " (" + std::to_string(count) + " logical processors)";
}

std::string compilerDescription() {
    return SKELVANE_BENCH_COMPILER;
}
std::string compilerFlags() {
    return SKELVANE_BENCH_FLAGS;
}

}  // namespace bench
