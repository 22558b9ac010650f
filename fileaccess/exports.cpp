// The thirteen exports, as the host binds them by name. Each runs through the one exception
// guard with its failure answer, so every answer the host can receive is written here.
#include <cstdio>

#include "debug_log.h"
#include "dunmoral.h"
#include "export_guard.h"
#include "launchers.h"
#include "line_reader.h"
#include "truss_data.h"
#include "unicode_text.h"

namespace {

using dunmoral::guarded;
using dunmoral::hostString;
namespace debuglog = dunmoral::debuglog;
namespace launch = dunmoral::launch;
namespace lines = dunmoral::lines;
namespace truss = dunmoral::truss;

void store(int32_t* target, int32_t value) noexcept {
    if (target != nullptr) {
        *target = value;
    }
}

int32_t deliver(const truss::Record& record, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                int32_t* e) noexcept {
    store(a, record.fields[0]);
    store(b, record.fields[1]);
    store(c, record.fields[2]);
    store(d, record.fields[3]);
    store(e, record.fields[4]);
    return record.fields[4];
}

// Failure answers: what an export gives instead when its work throws.

// An open that could not finish: no data file, and the log closed with what it holds, so a
// parse delivers zeros and writes nothing.
void abandonTrussOpen() noexcept {
    truss::close();
    debuglog::close();
}

// No launch; the log shows the status system() gives when it cannot start the interpreter.
void abandonFixedLaunch() noexcept {
    debuglog::write("\n result of system call = %d", -1);
    debuglog::close();
}

// The line reader released as by Close, so Eof answers 1 and Readline empty strings.
int32_t closeLineReader() noexcept {
    lines::close();
    return 0;
}

int32_t failedLineOpen() noexcept {
    lines::close();
    return -1;
}

const char16_t* abandonedLine() noexcept {
    lines::close();
    return lines::emptyLine();
}

}  // namespace

extern "C" {

DUNMORAL_API void DUNMORAL_CALL openDataFile(void) {
    guarded(truss::openFixed, abandonTrussOpen);
}

DUNMORAL_API void DUNMORAL_CALL openTrussDataFile(const char16_t* path) {
    guarded([path] { truss::openNamed(hostString(path)); }, abandonTrussOpen);
}

DUNMORAL_API void DUNMORAL_CALL openDebugFile(void) {
    guarded(debuglog::writeBareBanner, debuglog::close);
}

DUNMORAL_API int32_t DUNMORAL_CALL parseLine(int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                                             int32_t* e) {
    return guarded([&] { return deliver(truss::readPlain(), a, b, c, d, e); },
                   [&]() noexcept { return deliver(truss::Record{}, a, b, c, d, e); });
}

DUNMORAL_API int32_t DUNMORAL_CALL parseLineNew(int32_t* tag, int32_t* b, int32_t* c, int32_t* d,
                                                int32_t* e) {
    return guarded([&] { return deliver(truss::readTagged(), tag, b, c, d, e); },
                   [&]() noexcept { return deliver(truss::Record{}, tag, b, c, d, e); });
}

DUNMORAL_API int32_t DUNMORAL_CALL closeFile(void) {
    return guarded(truss::close, []() noexcept { return int32_t{EOF}; });
}

DUNMORAL_API int32_t DUNMORAL_CALL Open(const char16_t* path) {
    return guarded([path] { return lines::open(hostString(path)); }, failedLineOpen);
}

DUNMORAL_API const char16_t* DUNMORAL_CALL Readline(void) {
    return guarded(lines::readLine, abandonedLine);
}

DUNMORAL_API int32_t DUNMORAL_CALL Eof(void) {
    return guarded(lines::atEnd, []() noexcept { return int32_t{1}; });
}

DUNMORAL_API int32_t DUNMORAL_CALL Close(void) {
    return guarded(closeLineReader, closeLineReader);
}

DUNMORAL_API void DUNMORAL_CALL openPdf(void) {
    guarded(launch::openPdf, abandonFixedLaunch);
}

DUNMORAL_API void DUNMORAL_CALL openNotePad(void) {
    guarded(launch::openNotePad, abandonFixedLaunch);
}

// Nothing started and nothing logged: openTextFile writes no log.
DUNMORAL_API void DUNMORAL_CALL openTextFile(int32_t viewerCode, const char16_t* document) {
    guarded([&] { launch::openTextFile(viewerCode, hostString(document)); }, []() noexcept {});
}

}  // extern "C"
