#include "limited_child.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_SUPPORT_ADDRESS_SANITIZER 1
#endif
#endif

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#endif

namespace testsupport {

const char* whyNoAddressSpaceLimit() {
#if defined(_WIN32)
    return "Windows has no RLIMIT_AS to limit a process's address space";
#elif defined(TEST_SUPPORT_ADDRESS_SANITIZER)
    return "AddressSanitizer reserves terabytes of address space for its shadow memory";
#else
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos) {
        return "valgrind manages the address space itself and reserves most of it";
    }
    return nullptr;
#endif
}

#if defined(_WIN32)

std::string inLimitedChild(const std::function<std::string()>&) {
    return whyNoAddressSpaceLimit();
}

#else

namespace {

std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::string inLimitedChild(const std::function<std::string()>& scenario) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = addressSpaceInUse() + kChildHeadroom;
        const std::string report =
            ::setrlimit(RLIMIT_AS, &limit) == 0 ? scenario() : "the limit could not be set";
        const bool sent = ::write(channel[1], report.data(), report.size()) ==
                          static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::string report;
    char chunk[512];
    for (ssize_t n; (n = ::read(channel[0], chunk, sizeof chunk)) > 0;) {
        report.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return "no child";
    }
    if (WIFSIGNALED(status)) {
        return report + " [ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    }
    if (WEXITSTATUS(status) != 0) {
        return report + " [exited with " + std::to_string(WEXITSTATUS(status)) + "]";
    }
    return report;
}

#endif

}  // namespace testsupport
