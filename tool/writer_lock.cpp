#include "tool/writer_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace gt {

RatingsWriterLock::RatingsWriterLock(const ToolPath& path) {
    if (path.IsStandardStream()) return;
    // Read-only, without waiting on a FIFO: a lock needs only a handle, and the file is not
    // written through it.
    fd_ = ::open(path.name().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) {
        throw ToolFailure(path.TextForMessage() +
                          " is in use: another program (gridtip, on its Teams screen) holds it "
                          "to change it; nothing was written (close that screen, or name "
                          "another file)");
    }
}

RatingsWriterLock::~RatingsWriterLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace gt
