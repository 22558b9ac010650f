// What "op1.txt" may be: a regular file only, and one the process may not grow past its
// file-size limit. A FIFO in its place would block selectRHS, initSimDouble and dump_u_dudt for
// good, and a write past the limit (ulimit -f) would raise SIGXFSZ, whose default action ends
// the game. Both are skipped as a trace file that cannot be opened is, and the simulation goes
// on. POSIX only: Windows has neither FIFOs by a file name nor the signal.
#include "skelvane_api.h"

#if defined(_WIN32)

TEST_F(SkelvaneTest, TraceFileKindsAndSizeLimitsAreTestedOnPosix) {
    GTEST_SKIP() << "no FIFO can take the trace file's name, and there is no file-size signal";
}

#else

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "bound_socket.h"
#include "limited_child.h"

using testsupport::fileSizeSignalState;

namespace {

// Every export that writes the trace, then an advance: the flags they answered.
std::string traceWritersRun(const SkelvaneApi& api) {
    api.selectRHS(1, 4, ShotParams().asArray().data());
    std::string r =
        "init " + std::to_string(api.initSimDouble(4, -6, initialState(0, 3, 0, 4).data()));
    api.dump_u_dudt();
    return r + ", advance " + std::to_string(api.advanceSimDouble(0.5f));
}

const std::string kFlightAsUsual = "init 1, advance 2";

}  // namespace

TEST_F(SkelvaneTest, ATraceFileThatIsNoRegularFileIsSkipped) {
    struct Case {
        const char* name;
        std::function<bool()> make;
        std::function<bool()> stillThere;
    };
    std::unique_ptr<testsupport::BoundSocket> socket;
    const Case cases[] = {
        {"a FIFO without a reader", [] { return ::mkfifo("op1.txt", 0600) == 0; },
         [] { return std::filesystem::is_fifo("op1.txt"); }},
        {"a socket",
         [&socket] {
             socket = std::make_unique<testsupport::BoundSocket>("op1.txt");
             return socket->bound();
         },
         [] { return std::filesystem::is_socket("op1.txt"); }},
        {"/dev/null under the name",
         [] {
             std::filesystem::create_symlink("/dev/null", "op1.txt");
             return true;
         },
         [] { return std::filesystem::is_symlink(std::filesystem::symlink_status("op1.txt")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("op1.txt");
        ASSERT_TRUE(c.make());
        const std::string report = testsupport::watched([&] { return traceWritersRun(api_); });
        ASSERT_NE(report, testsupport::kBlocked);  // a further case would wait as long again
        EXPECT_EQ(report, kFlightAsUsual);
        EXPECT_TRUE(c.stillThere());
    }
}

// The trace grows to the limit and no further; the process lives, the flight goes on, and the
// host's own SIGXFSZ mask comes back as it was, without a signal of the library's pending.
TEST_F(SkelvaneTest, AWritePastTheFileSizeLimitFailsAndTheHostLives) {
    constexpr std::size_t kLimit = 100;  // the parameter block alone is longer
    struct Case {
        const char* name;
        bool hostBlocks;
        bool hostHasOnePending;
        std::string maskAfter;
    };
    const Case cases[] = {
        {"the host leaves the signal unblocked", false, false, "unblocked"},
        {"the host blocks it", true, false, "blocked"},
        {"the host blocks it and has one pending", true, true, "blocked pending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("op1.txt");
        const std::string report = testsupport::inChildWithFileSizeLimit(kLimit, [&] {
            if (c.hostBlocks) {
                sigset_t block;
                sigemptyset(&block);
                sigaddset(&block, SIGXFSZ);
                ::pthread_sigmask(SIG_BLOCK, &block, nullptr);
            }
            if (c.hostHasOnePending) {
                ::raise(SIGXFSZ);
            }
            const std::string flight = traceWritersRun(api_);
            return flight + "; " + fileSizeSignalState();
        });
        EXPECT_EQ(report, kFlightAsUsual + "; " + c.maskAfter);
        EXPECT_EQ(std::filesystem::file_size("op1.txt"), kLimit);
    }
}

#endif
