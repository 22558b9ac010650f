/*
 * Runs a scenario so that a crash, a resource limit or a hang ends a child rather than the test
 * program. On POSIX each entry point forks. The child sets one soft limit, if any, runs the
 * scenario and writes its report to a pipe. The parent reads that pipe until the child closes it
 * or the deadline passes. On Windows the limited runs return why they cannot run, and the watchdog
 * is a thread.
 */
#include "limited_child.h"

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TEST_SUPPORT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature instead; the test sits in its own #if because
// a compiler lacking __has_feature could not parse the call in the same condition.
#define TEST_SUPPORT_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(_WIN32)
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#else
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#endif

namespace testsupport {

bool underValgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    // A substring match on LD_PRELOAD, where valgrind puts its vgpreload libraries; an unset
    // variable counts as not under valgrind.
    return preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos;
}

const char* whyNoAddressSpaceLimit() {
#if defined(_WIN32)
    return "Windows has no RLIMIT_AS to limit a process's address space";
#elif defined(TEST_SUPPORT_ADDRESS_SANITIZER)
    return "AddressSanitizer reserves terabytes of address space for its shadow memory";
#else
    if (underValgrind()) {
        return "valgrind manages the address space itself and reserves most of it";
    }
    return nullptr;
#endif
}

#if defined(_WIN32)

std::string inLimitedChild(const std::function<std::string()>&) {
    return whyNoAddressSpaceLimit();
}

std::string inChildWithFileSizeLimit(std::size_t, const std::function<std::string()>&) {
    return "Windows has no file-size limit";
}

std::string fileSizeSignalState() {
    return "Windows has no file-size signal";
}

std::string watched(const std::function<std::string()>& scenario) {
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    // The wait takes a predicate, so a notify sent before the thread starts waiting is not lost:
    // it sees done and returns at once.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!returned.wait_for(lock, std::chrono::seconds(kWatchdogSeconds),
                               [&] { return done; })) {
            // The blocked call cannot be cancelled, and the library it is in must not be
            // unloaded under it: the test program ends here.
            std::fprintf(stderr, "%s: no return within %d s\n", kBlocked.c_str(), kWatchdogSeconds);
            std::fflush(stderr);
            std::_Exit(1);
        }
    });
    std::string report = scenario();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    returned.notify_one();
    // Joined before returning because the thread refers to this frame's mutex, condition variable
    // and flag.
    watchdog.join();
    return report;
}

#else

namespace {

// The first field of /proc/self/statm is the process's total size in pages; e.g. 25600 pages of
// 4096 bytes give 100 MiB. A failed read leaves 0.
std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Only the soft limit changes and the hard limit read back is kept, so a request above the hard
// limit makes setrlimit fail.
bool limit(int resource, std::size_t bytes) {
    rlimit value{};
    ::getrlimit(resource, &value);
    value.rlim_cur = bytes;
    return ::setrlimit(resource, &value) == 0;
}

// The parent reads the child's report until the child closes its end, and kills the child
// when the watchdog's time has run out first.
std::string runInChild(const std::function<bool()>& setLimit,
                       const std::function<std::string()>& scenario) {
    int channel[2];
    if (::pipe(channel) != 0) {
        return "no pipe";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The limit is set only in the child, after the fork; the scenario never runs unless it
        // took hold.
        const std::string report = setLimit() ? scenario() : "the limit could not be set";
        const bool sent = ::write(channel[1], report.data(), report.size()) ==
                          static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    // One deadline for the whole read, so each poll waits only for the time still left instead of
    // a fresh full timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kWatchdogSeconds);
    std::string report;
    bool blocked = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{channel[0], POLLIN, 0};
        // With no time left, poll is skipped and the result counts as a timeout.
        const int ready =
            left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            blocked = true;
            break;
        }
        char chunk[512];
        const ssize_t n = ::read(channel[0], chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        report.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    // When fork failed, the parent held the only write end and closed it, so the read loop above
    // ended at once on end of file.
    if (child < 0) {
        return "no child";
    }
    if (blocked) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) {
        return "no child";
    }
    // A child killed on the deadline always reports kBlocked, whatever part of a report it had
    // sent.
    if (blocked) {
        return kBlocked;
    }
    // e.g. a scenario killed by SIGSEGV on Linux yields an empty report then " [ended by signal
    // 11]", since the child writes only once the scenario returns.
    if (WIFSIGNALED(status)) {
        return report + " [ended by signal " + std::to_string(WTERMSIG(status)) + "]";
    }
    if (WEXITSTATUS(status) != 0) {
        return report + " [exited with " + std::to_string(WEXITSTATUS(status)) + "]";
    }
    return report;
}

}  // namespace

std::string inLimitedChild(const std::function<std::string()>& scenario) {
    // The ceiling is measured inside the child just before it is set: 100 MiB in use gives a limit
    // of 116 MiB.
    return runInChild([] { return limit(RLIMIT_AS, addressSpaceInUse() + kChildHeadroom); },
                      scenario);
}

std::string inChildWithFileSizeLimit(std::size_t bytes,
                                     const std::function<std::string()>& scenario) {
    return runInChild([bytes] { return limit(RLIMIT_FSIZE, bytes); }, scenario);
}

std::string fileSizeSignalState() {
    sigset_t mask;
    sigset_t pending;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    ::sigpending(&pending);
    // pthread_sigmask with a null new set only reads the calling thread's mask; the result reads
    // e.g. "blocked pending" or "unblocked".
    return std::string(::sigismember(&mask, SIGXFSZ) == 1 ? "blocked" : "unblocked") +
           (::sigismember(&pending, SIGXFSZ) == 1 ? " pending" : "");
}

std::string watched(const std::function<std::string()>& scenario) {
    return runInChild([] { return true; }, scenario);
}

#endif

}  // namespace testsupport
