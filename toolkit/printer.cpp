#include "toolkit/printer.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/errors.hpp"

namespace gt {
namespace {

using SteadyTime = std::chrono::steady_clock::time_point;

// A device that says it is writable and then refuses again is asked again after this long (some
// drivers do not support poll, and then always report writable).
constexpr std::chrono::milliseconds kRetryStep{20};

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

int MillisecondsLeft(SteadyTime deadline) {
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    // Rounded up, so that the wait does not end just short of the deadline and spin.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

void DevicePrinter::PrintLine(std::string_view text) {
    // A device or a file, appended to. O_NONBLOCK: the open returns at once where it would wait
    // for a reader or a carrier, and the writes below wait in poll, where a request to quit can
    // still reach us. O_NOCTTY: a terminal named here never becomes ours. A missing device is
    // unavailable, not a file to be made in /dev.
    const bool device = path_.rfind("/dev/", 0) == 0;
    const int fd = ::open(
        path_.c_str(),
        O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (device ? 0 : O_CREAT), 0644);
    // Every refusal is "Device unavailable"; ENXIO, a FIFO that nobody reads or a device node
    // with no device behind it, included: nothing tells us when a reader would come.
    if (fd < 0) Raise(ErrorCode::DeviceUnavailable);
    FdCloser closer{fd};
    if (forbidden_) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || forbidden_(st.st_dev, st.st_ino)) {
            Raise(ErrorCode::DeviceUnavailable);
        }
    }

    std::string line(text);
    line += "\r\n";
    std::size_t done = 0;
    SteadyTime deadline = std::chrono::steady_clock::now() + timeout_;
    bool poll_trusted = true;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            // The limit is on a printer that takes nothing, not on a long line.
            deadline = std::chrono::steady_clock::now() + timeout_;
            poll_trusted = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitUntilWritable(fd, deadline, poll_trusted);
            continue;
        }
        const int err = errno;
        if (n < 0 && err == ETIMEDOUT) Raise(ErrorCode::DeviceTimeout);
        if (n == 0 || err == ENOSPC) Raise(ErrorCode::OutOfPaper);
        Raise(ErrorCode::DeviceFault);
    }
    closer.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) Raise(ErrorCode::DeviceFault);
}

void DevicePrinter::WaitUntilWritable(int fd, SteadyTime deadline, bool& poll_trusted) {
    std::vector<pollfd> fds;
    fds.push_back({fd, POLLOUT, 0});
    if (interrupt_ != nullptr) {
        for (const int in : interrupt_->InterruptFds()) fds.push_back({in, POLLIN, 0});
    }
    for (;;) {
        const int left = MillisecondsLeft(deadline);
        if (left == 0) Raise(ErrorCode::DeviceTimeout);
        // A device whose readiness proved wrong is not watched, only retried now and then.
        const bool watch_device = poll_trusted;
        pollfd* first = fds.data() + (watch_device ? 0 : 1);
        const nfds_t count = static_cast<nfds_t>(fds.size() - (watch_device ? 0 : 1));
        const int wait = watch_device ? left : std::min(left, static_cast<int>(kRetryStep.count()));
        for (pollfd& p : fds) p.revents = 0;
        const int ready = ::poll(first, count, wait);
        if (ready < 0 && errno != EINTR) Raise(ErrorCode::DeviceFault);
        // A signal (SIGINT, SIGTERM) interrupts the poll and leaves its mark for QuitRequested.
        bool asked = ready < 0;
        for (std::size_t i = 1; i < fds.size(); ++i) asked = asked || fds[i].revents != 0;
        if (asked && interrupt_ != nullptr && interrupt_->QuitRequested()) throw PrintInterrupted{};
        if (!watch_device) {
            if (ready == 0) return;  // time to try the device again
            continue;
        }
        if (fds[0].revents != 0) {
            // Writable, or an error or hang-up that the next write reports. Should the write be
            // refused again, readiness is not to be trusted on this device.
            poll_trusted = false;
            return;
        }
    }
}

}  // namespace gt
