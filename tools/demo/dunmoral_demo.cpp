// Dunmoral demo host: loads the library by name as the game does, reads a truss data file in
// both record layouts and a UTF-8 text file line by line, then shows the debug log it left.
//
// The sample files lie beside this program, so it runs from any working directory; the library
// writes "debug.txt" into the working directory, as it does in the game. It keeps the log open
// and buffered between calls and closes it when it is unloaded, so the log is shown after the
// library is unloaded, as a developer would find it after the game.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "dunmoral_exports.h"
#include "loaded_library.h"
#include "utf_text.h"

namespace {

namespace fs = std::filesystem;

const char* const kUsage =
    "usage: dunmoral-demo [--help]\n"
    "Loads the Dunmoral library by name, reads the sample truss data file dunmoral-truss.txt\n"
    "(six tagged records, then two plain ones) and the UTF-8 text file dunmoral-notes.txt line\n"
    "by line, then prints the debug log debug.txt the library wrote. The samples are read from\n"
    "the folder of this program; debug.txt is written in the current working directory.\n";

const char* const kSamples[] = {"dunmoral-truss.txt", "dunmoral-notes.txt"};

// The folder of the running program: the kernel's link on Linux, else the path it was started by.
fs::path programFolder(const char* argv0) {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        return self.parent_path();
    }
    return fs::absolute(argv0, error).parent_path();
}

std::size_t units(const char16_t* text) {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

// The host's session: every call goes through the export table of the library loaded by name.
int runSession(const fs::path& samples) {
    hostsupport::LoadedLibrary library("Dunmoral");
    hostsupport::DunmoralExports api;
    const std::string problem = hostsupport::whyUnusable(library, api);
    if (!problem.empty()) {
        std::fprintf(stderr, "dunmoral-demo: %s\n", problem.c_str());
        return 1;
    }
    std::printf("%s loaded by name, every export looked up\n",
                hostsupport::libraryFileName("Dunmoral").c_str());

    // The file has no header: the host knows it holds six tagged records (joints J, members M)
    // followed by two plain ones (loads). Tagged records come first, since a tagged read right
    // after a plain one would take the plain record's line end as its tag.
    const fs::path truss = samples / kSamples[0];
    std::printf("\n-- truss data: %s\n", truss.string().c_str());
    api.openTrussDataFile(hostsupport::utf16FromUtf8(truss.string()).c_str());
    for (int i = 0; i < 6; ++i) {
        int32_t tag = 0, b = 0, c = 0, d = 0, e = 0;
        api.parseLineNew(&tag, &b, &c, &d, &e);
        std::printf("tagged record  %c (%3d)  %5d %5d %5d %5d\n", static_cast<char>(tag), tag, b, c,
                    d, e);
    }
    for (int i = 0; i < 2; ++i) {
        int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
        api.parseLine(&a, &b, &c, &d, &e);
        std::printf("plain record          %5d %5d %5d %5d %5d\n", a, b, c, d, e);
    }
    std::printf("closeFile -> %d\n", api.closeFile());

    const fs::path notes = samples / kSamples[1];
    std::printf("\n-- line reader: %s (UTF-8, one line ends in CR LF)\n", notes.string().c_str());
    if (api.Open(hostsupport::utf16FromUtf8(notes.string()).c_str()) != 0) {
        std::printf("Open failed\n");
        return 1;
    }
    for (int n = 1; api.Eof() == 0; ++n) {
        const char16_t* line = api.Readline();
        std::printf("line %d, %2zu UTF-16 units: %s\n", n, units(line),
                    hostsupport::utf8FromUtf16(line).c_str());
    }
    std::printf(
        "Eof -> 1 (a file ending in a line feed gives one last empty line first); "
        "Close -> %d\n",
        api.Close());
    return 0;  // unloading the library closes the log it still holds open
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        std::fprintf(stderr, "dunmoral-demo: unknown option %s\n%s", arg.c_str(), kUsage);
        return 2;
    }

    const fs::path samples = programFolder(argv[0]);
    for (const char* sample : kSamples) {
        if (!fs::is_regular_file(samples / sample)) {
            std::fprintf(stderr,
                         "dunmoral-demo: the sample file %s is missing from %s, the folder of this "
                         "program (the build copies it there from tools/demo/data/)\n",
                         sample, samples.string().c_str());
            return 1;
        }
    }
    if (runSession(samples) != 0) {
        return 1;
    }

    const fs::path log = fs::current_path() / "debug.txt";
    std::printf("\n-- %s after the library was unloaded (each line between | marks)\n",
                log.string().c_str());
    std::ifstream in(log, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dunmoral-demo: no debug.txt in the working directory\n");
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        std::printf("|%s|\n", line.c_str());
    }
    return 0;
}
