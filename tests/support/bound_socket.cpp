/*
 * Binds a Unix stream socket at a path and keeps it open for the object's lifetime; POSIX builds
 * only.
 */
#include "bound_socket.h"

#if !defined(_WIN32)

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

BoundSocket::BoundSocket(const std::string& path) {
    descriptor_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies one byte short of sun_path, so the value-initialised last byte keeps the path
    // terminated.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    bound_ = descriptor_ >= 0 &&
             ::bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

BoundSocket::~BoundSocket() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

}  // namespace testsupport

#endif
