// A debug log that grows past the process's file-size limit (ulimit -f): the write fails as on
// a full disk, and the log is skipped from then on until the next open starts it afresh. No
// SIGXFSZ reaches the host, whose default action would end the game: not from an entry, not
// from a close, not from the flush at the host's exit. POSIX only: Windows has no such signal.
#include "dunmoral_api.h"

#if defined(_WIN32)

TEST_F(DunmoralTest, FileSizeLimitsAreTestedOnPosix) {
    GTEST_SKIP() << "Windows has no file-size signal";
}

#else

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "limited_child.h"

namespace {

constexpr std::size_t kLimit = 1000;
constexpr int kRecords = 600;  // their log entries come to several times the limit

std::string records(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const std::string n = std::to_string(i);
        text += n + " " + n + " " + n + " " + n + " " + n + "\n";
    }
    return text;
}

void liftFileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace

TEST_F(DunmoralTest, ALogWritePastTheFileSizeLimitFailsAndTheLogIsSkippedFromThenOn) {
    testsupport::writeFile("truss.txt", records(kRecords));
    const std::string report = testsupport::inChildWithFileSizeLimit(kLimit, [this] {
        api_.openTrussDataFile(u"truss.txt");
        std::string r;
        int32_t last = 0;
        for (int i = 0; i < kRecords / 2; ++i) {
            last = parsePlain().result;
        }
        r += "record " + std::to_string(last);
        // With room again, a log still open would take the next entries; a skipped one does not.
        liftFileSizeLimit();
        for (int i = 0; i < kRecords / 2; ++i) {
            last = parsePlain().result;
        }
        r += ", record " + std::to_string(last);
        std::fflush(nullptr);
        r += "; log " + std::to_string(std::filesystem::file_size("debug.txt")) + " bytes; ";
        r += testsupport::fileSizeSignalState();
        // The next open starts afresh.
        api_.openDebugFile();
        return r + "; then \"" + testsupport::readFile("debug.txt") + "\"";
    });
    EXPECT_EQ(report, "record 300, record 600; log " + std::to_string(kLimit) +
                          " bytes; unblocked; then \"Debug File Opened\"");
}

// The log is buffered: what it still holds when the host exits is written by the close at
// unload, past the limit here.
TEST_F(DunmoralTest, TheLogsLastWritesAtTheHostsExitRaiseNoSignal) {
    testsupport::writeFile("truss.txt", records(3));
    const std::string report = testsupport::inChildWithFileSizeLimit(10, [this] {
        std::fflush(nullptr);  // nothing buffered in the test's streams is written twice
        const pid_t host = ::fork();
        if (host == 0) {
            api_.openTrussDataFile(u"truss.txt");
            for (int i = 0; i < 3; ++i) {
                parsePlain();
            }
            std::exit(0);
        }
        int status = 0;
        if (host < 0 || ::waitpid(host, &status, 0) != host) {
            return std::string("no host process");
        }
        return WIFSIGNALED(status) ? "host ended by signal " + std::to_string(WTERMSIG(status))
                                   : "host exited with " + std::to_string(WEXITSTATUS(status));
    });
    EXPECT_EQ(report, "host exited with 0");
    EXPECT_EQ(std::filesystem::file_size("debug.txt"), 10u);
}

#endif
