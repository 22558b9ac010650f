// A write past the process's file-size limit (ulimit -f) raises SIGXFSZ on POSIX, whose default
// action ends the process: the game. Every write to the libraries' files (fflush and fclose
// included) runs inside a FileSizeSignalGuard, so that such a write fails as on a full disk.
// Compiled into each library; neither depends on the other.
#ifndef SHARED_PLATFORM_FILE_SIZE_SIGNAL_H
#define SHARED_PLATFORM_FILE_SIZE_SIGNAL_H

#include <cstdio>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace regularfile {

// Blocks SIGXFSZ in the calling thread for its lifetime. On the way out, a SIGXFSZ that the
// writes left pending is taken, so it is not delivered the moment the host's mask comes back;
// one the host had pending already stays pending. Then the host's mask is restored.
class FileSizeSignalGuard {
  public:
    FileSizeSignalGuard() noexcept;
    ~FileSizeSignalGuard();
    FileSizeSignalGuard(const FileSizeSignalGuard&) = delete;
    FileSizeSignalGuard& operator=(const FileSizeSignalGuard&) = delete;

#if !defined(_WIN32)
  private:
    sigset_t hostMask_;
    bool hostHadOnePending_ = false;
#endif
};

// fclose under the guard: the close writes what the stream still buffers.
int closeWithoutFileSizeSignal(std::FILE* file) noexcept;

}  // namespace regularfile

#endif
