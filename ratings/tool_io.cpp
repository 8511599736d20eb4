#include "ratings/tool_io.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>

#include "base/message_text.hpp"

namespace gt {
namespace {

std::string ErrnoMessage(const ToolPath& path, int err) {
    return path.TextForMessage() + ": " + std::strerror(err);
}

std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

[[noreturn]] void RefuseKind(const ToolPath& path, mode_t mode) {
    throw FileError(path.TextForMessage() + ": " + KindOfFile(mode) +
                    ", not a regular file; nothing was read");
}

[[noreturn]] void RefuseLength(const ToolPath& path, const std::string& length,
                               std::size_t max_bytes, std::string_view limit) {
    throw FileError(path.TextForMessage() + ": " + length + " is too long; " +
                    (limit.empty() ? "at most " + std::to_string(max_bytes) + " bytes are read"
                                   : std::string(limit)));
}

// Closes a descriptor on every way out.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

bool WriteAll(ReplaceCalls& calls, int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = calls.Write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Holds back the signals that normally end the program, so that the temporary file is always
// removed or renamed before one takes effect.
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t old_;
};

// Removes the temporary file unless it was renamed into place.
class TempFile {
  public:
    TempFile(ReplaceCalls& calls, std::string path, int fd)
        : calls_(calls), path_(std::move(path)), fd_(fd) {}
    ~TempFile() {
        if (fd_ >= 0) calls_.Close(fd_);
        if (!path_.empty()) calls_.Unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    int fd() const { return fd_; }
    // Closes the descriptor, reporting what close says (a delayed write error shows here).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return calls_.Close(fd) == 0;
    }
    void Keep() { path_.clear(); }

  private:
    ReplaceCalls& calls_;
    std::string path_;
    int fd_;
};

// The file a replacement writes: path itself, or the end of its chain of symbolic links, so
// that the link stays in place and keeps naming the new contents.
std::string ReplacementTarget(const ToolPath& path) {
    struct stat st;
    if (::lstat(path.name().c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path.name();
    char* resolved = ::realpath(path.name().c_str(), nullptr);
    if (resolved == nullptr) {
        const int err = errno;
        if (err != ENOENT) throw FileError(ErrnoMessage(path, err));
        std::array<char, 4096> link{};
        const ssize_t n = ::readlink(path.name().c_str(), link.data(), link.size() - 1);
        const std::string to = n > 0 ? std::string(link.data(), static_cast<std::size_t>(n)) : "";
        throw FileError(path.TextForMessage() + ": a symbolic link to " + QuoteForMessage(to, 200) +
                        ", which does not exist; nothing was written (create the file it points "
                        "to, or remove the link)");
    }
    std::string target(resolved);
    std::free(resolved);
    return target;
}

}  // namespace

int ReplaceCalls::MakeTemporary(std::string& name_template) {
    return ::mkostemp(name_template.data(), O_CLOEXEC);
}

int ReplaceCalls::ChangeMode(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

ssize_t ReplaceCalls::Write(int fd, const void* data, std::size_t count) {
    return ::write(fd, data, count);
}

int ReplaceCalls::Sync(int fd) {
    return ::fsync(fd);
}

int ReplaceCalls::Close(int fd) {
    return ::close(fd);
}

int ReplaceCalls::Rename(const char* from, const char* to) {
    return ::rename(from, to);
}

int ReplaceCalls::OpenDirectory(const char* path) {
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int ReplaceCalls::Unlink(const char* path) {
    return ::unlink(path);
}

ReplaceCalls& SystemReplaceCalls() {
    static ReplaceCalls calls;
    return calls;
}

std::string ReadRegularFile(const ToolPath& path, std::size_t max_bytes, std::string_view limit) {
    // Looked at before it is opened: opening a FIFO would wait for a writer, and opening a
    // device can act on it.
    struct stat before;
    if (::stat(path.name().c_str(), &before) != 0) throw FileError(ErrnoMessage(path, errno));
    if (!S_ISREG(before.st_mode)) RefuseKind(path, before.st_mode);
    const auto too_long = [&](off_t size) { return static_cast<std::uintmax_t>(size) > max_bytes; };
    if (too_long(before.st_size)) {
        RefuseLength(path, std::to_string(before.st_size) + " bytes", max_bytes, limit);
    }

    // O_NONBLOCK in case the name was swapped for a FIFO since; fstat then sees it.
    const Descriptor fd(::open(path.name().c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) throw FileError(ErrnoMessage(path, errno));
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) throw FileError(ErrnoMessage(path, errno));
    if (!S_ISREG(st.st_mode)) RefuseKind(path, st.st_mode);
    if (too_long(st.st_size)) {
        RefuseLength(path, std::to_string(st.st_size) + " bytes", max_bytes, limit);
    }

    // The file may still grow while it is read: read one byte past the bound to see that.
    std::string contents;
    contents.reserve(static_cast<std::size_t>(st.st_size));
    std::array<char, 65536> buf;
    for (;;) {
        const std::size_t room = max_bytes + 1 - contents.size();
        const ssize_t n = ::read(fd.get(), buf.data(), room < buf.size() ? room : buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw FileError(ErrnoMessage(path, errno));
        }
        if (n == 0) break;
        contents.append(buf.data(), static_cast<std::size_t>(n));
        if (contents.size() > max_bytes) {
            RefuseLength(path, "more than " + std::to_string(max_bytes) + " bytes", max_bytes,
                         limit);
        }
    }
    return contents;
}

std::string ReadToolInput(const ToolPath& path, std::istream& standard_input, std::size_t max_bytes,
                          std::string_view limit) {
    if (!path.IsStandardStream()) return ReadRegularFile(path, max_bytes, limit);
    std::string contents;
    std::array<char, 65536> buf;
    errno = 0;
    while (standard_input) {
        const std::size_t room = max_bytes + 1 - contents.size();
        standard_input.read(buf.data(), static_cast<std::streamsize>(std::min(room, buf.size())));
        contents.append(buf.data(), static_cast<std::size_t>(standard_input.gcount()));
        if (contents.size() > max_bytes) {
            RefuseLength(path, "more than " + std::to_string(max_bytes) + " bytes", max_bytes,
                         limit);
        }
    }
    if (standard_input.bad()) {
        throw FileError(errno != 0 ? ErrnoMessage(path, errno)
                                   : path.TextForMessage() + ": cannot be read");
    }
    return contents;
}

void ReplaceFileAtomically(const ToolPath& path, std::string_view contents, ReplaceCalls& calls,
                           LinkAtPath link) {
    // A caller that took "-" for a file would otherwise leave one of that name.
    if (path.IsStandardStream()) {
        throw FileError(path.TextForMessage() + ": not a file to replace; nothing was written");
    }
    const std::string target_name =
        link == LinkAtPath::Followed ? ReplacementTarget(path) : path.name();
    const ToolPath target = ToolPath::File(target_name);
    const std::size_t slash = target_name.rfind('/');
    const ToolPath dir = ToolPath::File(slash == std::string::npos ? "."
                                        : slash == 0               ? "/"
                                                                   : target_name.substr(0, slash));
    const std::string base =
        slash == std::string::npos ? target_name : target_name.substr(slash + 1);
    if (base.empty() || base == "." || base == "..") {
        throw FileError(path.TextForMessage() + ": not a file name");
    }

    mode_t mode = 0;
    struct stat st;
    const int found = link == LinkAtPath::Followed ? ::stat(target_name.c_str(), &st)
                                                   : ::lstat(target_name.c_str(), &st);
    if (found == 0 && !S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            throw FileError(target.TextForMessage() + ": " + KindOfFile(st.st_mode) +
                            ", not a regular file; nothing was written");
        }
        mode = st.st_mode & 07777;
    } else if (found == 0 || errno == ENOENT) {
        // A new file, or a link replaced by one.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    } else {
        throw FileError(ErrnoMessage(target, errno));
    }

    HeldSignals held;  // declared before the temporary file, so released after it is gone
    std::string name = dir.name() + "/." + base + ".XXXXXX";
    const int fd = calls.MakeTemporary(name);
    if (fd < 0) throw FileError(ErrnoMessage(dir, errno));
    TempFile temp(calls, name, fd);

    // The temporary file is gone by the time the user reads the message, so it names the target.
    const auto unchanged = [&](std::string_view step) {
        return FileError(target.TextForMessage() + ": cannot " + std::string(step) + " (" +
                         std::strerror(errno) + "); it was not changed");
    };
    if (calls.ChangeMode(temp.fd(), mode) != 0) throw unchanged("write the new contents");
    if (!WriteAll(calls, temp.fd(), contents)) throw unchanged("write the new contents");
    // Synced before the rename: otherwise a crash soon after could leave the new name on a file
    // whose contents never reached the disk.
    if (calls.Sync(temp.fd()) != 0) throw unchanged("write the new contents");
    if (!temp.Close()) throw unchanged("write the new contents");
    if (calls.Rename(name.c_str(), target_name.c_str()) != 0) {
        throw unchanged("put the new contents in place");
    }
    temp.Keep();

    // The rename is durable only once the directory is synced.
    const int dfd = calls.OpenDirectory(dir.name().c_str());
    if (dfd < 0) throw FileError(ErrnoMessage(dir, errno) + " (the new file is in place)");
    const bool synced = calls.Sync(dfd) == 0 || errno == EINVAL;  // some file systems cannot
    const int err = errno;
    calls.Close(dfd);
    if (!synced) throw FileError(ErrnoMessage(dir, err) + " (the new file is in place)");
}

}  // namespace gt
