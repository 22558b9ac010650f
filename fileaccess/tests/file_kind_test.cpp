// No file name can block the game: both readers read, and the debug log writes, regular files
// only. A FIFO without a writer, a socket, a device (/dev/zero, /dev/null) and every name that
// Windows maps to a device are refused at once, on every build: Open answers -1 and the truss
// reader logs "NOT opened"; the log is skipped as a directory in its place is. Every case runs
// under a watchdog that only tells a call that never returns ("blocked") from a slow one.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dunmoral_api.h"
#include "limited_child.h"
#include "utf_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>

#include "bound_socket.h"
#endif

using testsupport::watched;
using testsupport::writeFile;

namespace {

class DunmoralFileKindTest : public DunmoralTest {
  protected:
    // What both readers make of the path: Open's answer, Eof and a Readline after it, then the
    // truss reader's record and log.
    std::string readersOn(const std::u16string& path) const {
        std::string r = "Open " + std::to_string(api_.Open(path.c_str()));
        r += ", Eof " + std::to_string(api_.Eof());
        r += ", Readline \"" + hostsupport::utf8FromUtf16(readLine().c_str()) + "\"";
        api_.openTrussDataFile(path.c_str());
        const Parsed p = parsePlain();
        r += "; record";
        for (const int32_t value : p.values) {
            r += " " + std::to_string(value);
        }
        return r + "; log " + logText();
    }

    // The answers for a path that does not open.
    static std::string refused(const std::u16string& path) {
        return "Open -1, Eof 1, Readline \"\"; record 0 0 0 0 0; log \nDebug File Opened\n len = " +
               std::to_string(path.size()) + "\nFile " + hostsupport::utf8FromUtf16(path.c_str()) +
               " NOT opened\n0 0 0 0 0";
    }

    // The answers for a path naming a regular file holding "1 2 3 4 5\n".
    static std::string opened(const std::u16string& path) {
        return "Open 0, Eof 0, Readline \"1 2 3 4 5\"; record 1 2 3 4 5; log \nDebug File "
               "Opened\n len = " +
               std::to_string(path.size()) + "\nFile " + hostsupport::utf8FromUtf16(path.c_str()) +
               " Opened\n1 2 3 4 5";
    }

    // A blocked case ends the test: each further one would wait for the watchdog again.
    void expectReaders(const std::u16string& path, const std::string& expected) const {
        SCOPED_TRACE(hostsupport::utf8FromUtf16(path.c_str()));
        const std::string report = watched([&] { return readersOn(path); });
        ASSERT_NE(report, testsupport::kBlocked);
        EXPECT_EQ(report, expected);
    }
};

// Names Windows maps to devices in every folder, with the forms it accepts for them.
const std::u16string kDeviceNames[] = {
    u"CON",        u"prn",          u"Aux",          u"nul",     u"CONIN$",     u"conout$",
    u"COM1",       u"com9",         u"LPT1",         u"lpt9",    u"com\u00B9",  u"COM\u00B2",
    u"lpt\u00B3",  u"com1.txt",     u"aux.txt",      u"nul.txt", u"NUL.tar.gz", u"Con.log",
    u"conin$.txt", u"com1.",        u"nul...",       u"com1 ",   u"nul . txt",  u"lpt2 .txt",
    u"COM1:",      u"sub/com1.txt", u"sub\\aux.txt", u"C:nul",
};

// Names that only look like devices: each is an ordinary file everywhere.
const std::u16string kOrdinaryNames[] = {
    u"com10.txt", u"lpt.txt", u"console.txt",  u"auxiliary.txt", u"xnul.txt",  u"nul-1.txt",
    u"com1x",     u"_con",    u"sub/prn_.txt", u"conin.txt",     u"com\u00B4", u"nul_.log",
};

}  // namespace

TEST_F(DunmoralFileKindTest, NamesWindowsMapsToDevicesAreRefusedOnEveryBuild) {
    std::filesystem::create_directory("sub");
#if !defined(_WIN32)
    // Here they are ordinary files, which must still not open: one name, one meaning.
    for (const std::u16string& name : kDeviceNames) {
        writeFile(hostPath(name), "1 2 3 4 5\n");
    }
#endif
    for (const std::u16string& name : kDeviceNames) {
        ASSERT_NO_FATAL_FAILURE(expectReaders(name, refused(name)));
    }
    for (const std::u16string& name : kOrdinaryNames) {
        writeFile(hostPath(name), "1 2 3 4 5\n");
        ASSERT_NO_FATAL_FAILURE(expectReaders(name, opened(name)));
    }
}

#if defined(_WIN32)

namespace {

// The server end of a Windows named pipe that never writes: the library's open is the client,
// whose first read would wait for the server for good.
class SilentPipe {
  public:
    SilentPipe()
        : name_(u"\\\\.\\pipe\\dunmoral-test-" + std::u16string(u"silent-") +
                hostsupport::utf16FromUtf8(std::to_string(GetCurrentProcessId()))) {}
    ~SilentPipe() {
        for (HANDLE instance : instances_) {
            CloseHandle(instance);
        }
    }
    // A fresh instance for each client to connect to.
    const std::u16string& nextInstance() {
        const std::wstring wide(name_.begin(), name_.end());
        instances_.push_back(CreateNamedPipeW(wide.c_str(), PIPE_ACCESS_OUTBOUND,
                                              PIPE_TYPE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                                              0, 0, 0, nullptr));
        return name_;
    }
    bool created() const {
        return !instances_.empty() && instances_.back() != INVALID_HANDLE_VALUE;
    }

  private:
    std::u16string name_;
    std::vector<HANDLE> instances_;
};

}  // namespace

TEST_F(DunmoralFileKindTest, APipeWithoutAWriterIsRefusedAtOnce) {
    SilentPipe pipe;
    const std::u16string& path = pipe.nextInstance();
    ASSERT_TRUE(pipe.created());
    const std::string report = watched([&] {
        std::string r = "Open " + std::to_string(api_.Open(path.c_str()));
        r += ", Readline \"" + hostsupport::utf8FromUtf16(readLine().c_str()) + "\"";
        pipe.nextInstance();
        api_.openTrussDataFile(path.c_str());
        const Parsed p = parsePlain();
        return r + "; record " + std::to_string(p.values[0]) + "; log " + logText();
    });
    EXPECT_EQ(report, "Open -1, Readline \"\"; record 0; log \nDebug File Opened\n len = " +
                          std::to_string(path.size()) + "\nFile " +
                          hostsupport::utf8FromUtf16(path.c_str()) + " NOT opened\n0 0 0 0 0");
}

// Wine shows the Linux devices under the drive Z:; on Windows itself these rows do not exist.
TEST_F(DunmoralFileKindTest, DevicesAreRefusedAtOnce) {
    bool any = false;
    for (const std::u16string path : {u"Z:\\dev\\zero", u"Z:\\dev\\null"}) {
        // Opening one is harmless: only reading /dev/zero never ends.
        std::FILE* device = _wfopen(std::wstring(path.begin(), path.end()).c_str(), L"rb");
        if (device == nullptr) {
            continue;
        }
        std::fclose(device);
        any = true;
        ASSERT_NO_FATAL_FAILURE(expectReaders(path, refused(path)));
    }
    if (!any) {
        GTEST_SKIP() << "no device files reachable by path here";
    }
}

#else

namespace {

// The kinds of file that are not regular, each made at `name`; false when it cannot be made.
enum class Kind { fifo, socket, nullDevice, zeroDevice };

const Kind kKinds[] = {Kind::fifo, Kind::socket, Kind::nullDevice, Kind::zeroDevice};

const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::fifo:
            return "a FIFO without a writer";
        case Kind::socket:
            return "a socket";
        case Kind::nullDevice:
            return "/dev/null under the name";
        default:
            return "/dev/zero under the name";
    }
}

}  // namespace

class DunmoralPosixFileKindTest : public DunmoralFileKindTest {
  protected:
    void make(Kind kind, const std::string& name) {
        std::filesystem::remove(name);
        switch (kind) {
            case Kind::fifo:
                ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
                break;
            case Kind::socket:
                sockets_.emplace_back(std::make_unique<testsupport::BoundSocket>(name));
                ASSERT_TRUE(sockets_.back()->bound());
                break;
            case Kind::nullDevice:
                std::filesystem::create_symlink("/dev/null", name);
                break;
            case Kind::zeroDevice:
                std::filesystem::create_symlink("/dev/zero", name);
                break;
        }
    }

    std::vector<std::unique_ptr<testsupport::BoundSocket> > sockets_;
};

TEST_F(DunmoralPosixFileKindTest, NothingButARegularFileIsRead) {
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(kindName(kind));
        make(kind, "data.txt");
        ASSERT_NO_FATAL_FAILURE(expectReaders(u"data.txt", refused(u"data.txt")));
    }
    // The devices by their own names, and a FIFO by a path through a folder.
    std::filesystem::create_directory("sub");
    ASSERT_EQ(::mkfifo("sub/fifo", 0600), 0);
    for (const std::u16string path : {u"/dev/zero", u"/dev/null", u"sub/fifo"}) {
        ASSERT_NO_FATAL_FAILURE(expectReaders(path, refused(path)));
    }

    // A link to a regular file is a regular file.
    writeFile("real.txt", "1 2 3 4 5\n");
    std::filesystem::create_symlink("real.txt", "link.txt");
    expectReaders(u"link.txt", opened(u"link.txt"));
}

// With "debug.txt" no regular file, every export that opens the log skips it, as it skips a
// directory there; the reading goes on, and the file in its place is left as it was.
TEST_F(DunmoralPosixFileKindTest, ALogThatIsNoRegularFileIsSkipped) {
    writeFile("truss.txt", "1 2 3 4 5\n");
    writeFile("TestTruss.txt", "6 7 8 9 10\n");
    for (const Kind kind : kKinds) {
        SCOPED_TRACE(kindName(kind));
        make(kind, "debug.txt");
        const std::string report = watched([&] {
            api_.openTrussDataFile(u"truss.txt");
            std::string r = "record " + std::to_string(parsePlain().values[4]);
            api_.openDataFile();
            r += ", record " + std::to_string(parsePlain().values[4]);
            api_.openDebugFile();
            api_.openPdf();
            api_.openNotePad();
            return r + ", returned";
        });
        ASSERT_NE(report, testsupport::kBlocked);
        EXPECT_EQ(report, "record 5, record 10, returned");
        const auto status = std::filesystem::symlink_status("debug.txt");
        EXPECT_TRUE(kind == Kind::fifo     ? std::filesystem::is_fifo(status)
                    : kind == Kind::socket ? std::filesystem::is_socket(status)
                                           : std::filesystem::is_symlink(status));
    }
}

#endif
