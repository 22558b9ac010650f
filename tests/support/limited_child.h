// Running a piece of a test in a child process whose address space may grow only a little, as
// in a 32-bit game that has little left: what happens when memory runs out, without ending the
// test itself.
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

// Why this build cannot limit a process's address space (Windows, AddressSanitizer, valgrind),
// or nullptr where it can.
const char* whyNoAddressSpaceLimit();

// Runs the scenario in a child whose address space may grow by kChildHeadroom beyond what it
// uses at the start, and returns the scenario's report, or how the child ended instead
// (" [ended by signal N]"). Only where whyNoAddressSpaceLimit() is nullptr.
std::string inLimitedChild(const std::function<std::string()>& scenario);

}  // namespace testsupport

#endif
