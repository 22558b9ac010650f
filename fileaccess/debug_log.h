// The debug log "debug.txt": one stream for the whole library, held open between calls and
// closed by itself when the library is unloaded.
#ifndef DUNMORAL_DEBUG_LOG_H
#define DUNMORAL_DEBUG_LOG_H

// The entries go through the same printf as the rest of the build (MinGW's C99 one on Windows).
#if defined(__MINGW_PRINTF_FORMAT)
#define DUNMORAL_PRINTF_CHECK(formatIndex, firstArgument) \
    __attribute__((format(__MINGW_PRINTF_FORMAT, formatIndex, firstArgument)))
#else
#define DUNMORAL_PRINTF_CHECK(formatIndex, firstArgument) \
    __attribute__((format(printf, formatIndex, firstArgument)))
#endif

namespace dunmoral::debuglog {

// Creates the log afresh and writes the banner "\nDebug File Opened". The stream held so far
// is closed first, so its buffered text can never land over the new file. A log that cannot be
// created, or whose name is no regular file (a FIFO, a device), stays closed.
void start();

// Creates the log afresh holding only the bare banner "Debug File Opened", and closes it.
void writeBareBanner();

// Writes one entry while the log is open; with the log closed, nothing. A write that fails
// closes the log.
void write(const char* format, ...) noexcept DUNMORAL_PRINTF_CHECK(1, 2);

void close() noexcept;

}  // namespace dunmoral::debuglog

#endif
