// Running a piece of a test where what it meets cannot end or hang the test itself: in a child
// process whose address space may grow only a little, as in a 32-bit game that has little
// left; in one whose files may grow only a little (ulimit -f); or under a watchdog that tells a
// call that blocks from one that is merely slow.
#ifndef TEST_SUPPORT_LIMITED_CHILD_H
#define TEST_SUPPORT_LIMITED_CHILD_H

#include <cstddef>
#include <functional>
#include <string>

namespace testsupport {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What the child may add to its address space: room for small allocations, far too little for
// the large inputs the tests give.
constexpr std::size_t kChildHeadroom = 16 * kMiB;

// How long a scenario may run before it counts as blocked: far beyond any slow leg, so the
// watchdog only ever tells a call that never returns.
constexpr int kWatchdogSeconds = 60;
// What a scenario that did not return within kWatchdogSeconds reports.
inline const std::string kBlocked = "blocked";

// True where the test program runs under valgrind, many times slower than natively.
bool underValgrind();

// Why this build cannot limit a process's address space (Windows, AddressSanitizer, valgrind),
// or nullptr where it can.
const char* whyNoAddressSpaceLimit();

// Runs the scenario in a child whose address space may grow by kChildHeadroom beyond what it
// uses at the start, and returns the scenario's report, or how the child ended instead
// (" [ended by signal N]", kBlocked). Only where whyNoAddressSpaceLimit() is nullptr.
std::string inLimitedChild(const std::function<std::string()>& scenario);

// Runs the scenario in a child process whose files may grow to `bytes` at most (RLIMIT_FSIZE),
// and returns its report or how the child ended instead. POSIX only.
std::string inChildWithFileSizeLimit(std::size_t bytes,
                                     const std::function<std::string()>& scenario);

// SIGXFSZ as the calling thread sees it: "blocked" or "unblocked", then " pending" when one
// is pending. POSIX only.
std::string fileSizeSignalState();

// Runs the scenario and returns its report, or kBlocked when it has not returned within
// kWatchdogSeconds. POSIX: in a child process, killed then. Windows, which cannot fork: in the
// test process, which a watchdog thread ends then, printing kBlocked.
std::string watched(const std::function<std::string()>& scenario);

}  // namespace testsupport

#endif
