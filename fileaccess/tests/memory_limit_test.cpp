// No input may end the game: a line, a path or a document too large for the memory left gets
// the export's failure answer, never an exception through the export. Each case runs in a child
// process whose address space may grow only a little beyond what it uses, as in a 32-bit game
// that has little left; the child reports what the exports answered, or how it ended.
#include <cstdlib>
#include <string>

#include "dunmoral_api.h"

#if defined(__SANITIZE_ADDRESS__)
#define DUNMORAL_TEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DUNMORAL_TEST_ADDRESS_SANITIZER 1
#endif
#endif

// Why this build cannot limit the address space, or nothing where it can.
static const char* whyNoAddressSpaceLimit() {
#if defined(_WIN32)
    return "Windows has no RLIMIT_AS to limit a process's address space";
#elif defined(DUNMORAL_TEST_ADDRESS_SANITIZER)
    return "AddressSanitizer reserves terabytes of address space for its shadow memory";
#else
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::string(preload).find("vgpreload") != std::string::npos) {
        return "valgrind manages the address space itself and reserves most of it";
    }
    return nullptr;
#endif
}

#if !defined(_WIN32)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// What the child may add to its address space: room for the library's small allocations (a
// stream, a short line), far too little for the large inputs below.
constexpr std::size_t kHeadroom = 16 * kMiB;

std::size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Runs the scenario in a child process whose address space may grow by kHeadroom beyond what it
// uses at the start, and returns the scenario's report, or how the child ended instead.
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
        limit.rlim_cur = addressSpaceInUse() + kHeadroom;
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

std::string ascii(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return out;
}

class DunmoralMemoryLimitTest : public DunmoralTest {
  protected:
    void SetUp() override {
        DunmoralTest::SetUp();
        if (const char* why = whyNoAddressSpaceLimit()) {
            GTEST_SKIP() << why;
        }
        writeFile("small.txt", "a\nb\n");
        writeFile("truss.txt", "1 2 3 4 5\n");
    }

    // One Readline and the Eof after it, as "text/eof".
    std::string readStep() const {
        const std::string line = ascii(api_.Readline());
        return line + "/" + std::to_string(api_.Eof());
    }

    // Both readers used on small files, to show the library works as usual afterwards.
    std::string smallFilesRead() const {
        std::string report = "Open " + std::to_string(api_.Open(u"small.txt"));
        for (int i = 0; i < 3; ++i) {
            report += ", " + readStep();
        }
        api_.openTrussDataFile(u"truss.txt");
        int32_t v[5] = {0, 0, 0, 0, 0};
        const int32_t result = api_.parseLine(&v[0], &v[1], &v[2], &v[3], &v[4]);
        report += "; record";
        for (const int32_t value : v) {
            report += " " + std::to_string(value);
        }
        return report + " -> " + std::to_string(result);
    }
};

const std::string kSmallFilesAsUsual = "Open 0, a/0, b/0, /1; record 1 2 3 4 5 -> 5";

}  // namespace

TEST_F(DunmoralMemoryLimitTest, ALineTooLongForMemoryEndsTheReaderAndTheHostLives) {
    // Four times the headroom: neither its bytes nor its text can be held.
    const std::string line(4 * kHeadroom, 'x');
    writeFile("long.txt", line + "\nsecond\n");
    const std::string report = inLimitedChild([this] {
        std::string r = "Open " + std::to_string(api_.Open(u"long.txt"));
        r += ", " + readStep();
        r += ", " + readStep();
        return r + "; " + smallFilesRead();
    });
    // The long line and the one after it are given up as empty strings, with Eof 1 at once.
    EXPECT_EQ(report, "Open 0, /1, /1; " + kSmallFilesAsUsual);
    // Nothing on disk touched.
    EXPECT_EQ(readFile("long.txt"), line + "\nsecond\n");
}

TEST_F(DunmoralMemoryLimitTest, PathsAndDocumentsTooLongForMemoryGetTheFailureAnswer) {
    const std::u16string huge(2 * kHeadroom, u'p');  // 32 MiB of UTF-16 units, 4 of headroom
    const std::string report = inLimitedChild([this, &huge] {
        std::string r = "Open " + std::to_string(api_.Open(huge.c_str()));
        r += ", " + readStep();

        // The open gives up with no data file and the log closed: zeros, and no entry.
        api_.openTrussDataFile(huge.c_str());
        int32_t v[5] = {9, 9, 9, 9, 9};
        const int32_t result = api_.parseLine(&v[0], &v[1], &v[2], &v[3], &v[4]);
        r += "; record";
        for (const int32_t value : v) {
            r += " " + std::to_string(value);
        }
        r += " -> " + std::to_string(result);
        // The log as the open left it: the banner and the length, then closed.
        r += "; log \"" + testsupport::readTextFile("debug.txt") + "\"";

        // Nothing to check but that it returns: the document was never split into words.
        api_.openTextFile(1, huge.c_str());
        r += "; openTextFile returned; ";
        return r + smallFilesRead();
    });
    EXPECT_EQ(report, "Open -1, /1; record 0 0 0 0 0 -> 0; log \"\nDebug File Opened\n len = " +
                          std::to_string(huge.size()) + "\"; openTextFile returned; " +
                          kSmallFilesAsUsual);
}

#else

TEST_F(DunmoralTest, MemoryLimitsAreTestedWhereTheAddressSpaceCanBeLimited) {
    GTEST_SKIP() << whyNoAddressSpaceLimit();
}

#endif
