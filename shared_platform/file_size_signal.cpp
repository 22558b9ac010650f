#include "file_size_signal.h"

#if !defined(_WIN32)
#include <ctime>
#endif

namespace regularfile {

#if defined(_WIN32)

// Windows has no file-size signal: a write past a quota fails as on a full disk.
FileSizeSignalGuard::FileSizeSignalGuard() noexcept = default;
FileSizeSignalGuard::~FileSizeSignalGuard() = default;

#else

namespace {

sigset_t fileSizeSignalOnly() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    return set;
}

bool fileSizeSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1;
}

}  // namespace

FileSizeSignalGuard::FileSizeSignalGuard() noexcept {
    const sigset_t block = fileSizeSignalOnly();
    sigemptyset(&hostMask_);
    pthread_sigmask(SIG_BLOCK, &block, &hostMask_);
    // Only a host that blocks the signal itself can have one pending here.
    hostHadOnePending_ = sigismember(&hostMask_, SIGXFSZ) == 1 && fileSizeSignalPending();
}

FileSizeSignalGuard::~FileSizeSignalGuard() {
    if (!hostHadOnePending_ && fileSizeSignalPending()) {
        const sigset_t take = fileSizeSignalOnly();
        const timespec noWait{0, 0};
        sigtimedwait(&take, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &hostMask_, nullptr);
}

#endif

int closeWithoutFileSizeSignal(std::FILE* file) noexcept {
    const FileSizeSignalGuard guard;
    return std::fclose(file);
}

}  // namespace regularfile
