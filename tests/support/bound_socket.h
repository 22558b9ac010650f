// A Unix socket bound at a path, as a server leaves one in the file system: a file name that is
// no file. POSIX only.
#ifndef TEST_SUPPORT_BOUND_SOCKET_H
#define TEST_SUPPORT_BOUND_SOCKET_H

#include <string>

namespace testsupport {

class BoundSocket {
  public:
    explicit BoundSocket(const std::string& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    bool bound() const { return bound_; }

  private:
    int descriptor_ = -1;
    bool bound_ = false;
};

}  // namespace testsupport

#endif
