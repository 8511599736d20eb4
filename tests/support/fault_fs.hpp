// File systems behind the file layer's seam with faults on demand: the real calls with scripted
// failures (unit tests of the ratings file and the screens that use it), and a ratings file held
// in memory (fuzz targets).
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "ratings/team_file.hpp"

namespace gt::test {

class FaultyFileSystem : public FileSystem {
  public:
    // One scripted pwrite outcome; the script is consumed one call at a time, then calls pass
    // through (to `write_errno` and `capacity`, if set).
    struct WriteStep {
        enum Kind { Short, Fail, Zero } kind;
        int value;  // bytes for Short, errno for Fail
    };
    struct WriteCall {
        size_t count;
        off_t offset;
    };

    int refuse_read_write = 0;  // errno for opens of each access mode; 0 lets them through
    int refuse_write_only = 0;
    int refuse_read_only = 0;
    int read_errno = 0;             // every pread fails with it
    int write_errno = 0;            // every unscripted pwrite fails with it
    int size_errno = 0;             // every fstat fails with it
    int lock_errno = 0;             // every flock fails with it
    std::optional<off_t> capacity;  // a full disk: nothing is stored past this many bytes
    std::vector<WriteStep> script;

    std::vector<int> open_flags;
    std::vector<WriteCall> writes;
    std::vector<off_t> read_offsets;
    int opens = 0;  // successful ones
    int reads = 0;
    int closes = 0;

    // Every open fails with `err`, whatever its access mode.
    void RefuseOpens(int err) { refuse_read_write = refuse_write_only = refuse_read_only = err; }

    int Open(const char* path, int flags, mode_t mode) override {
        open_flags.push_back(flags);
        const int acc = flags & O_ACCMODE;
        const int refuse = acc == O_RDWR     ? refuse_read_write
                           : acc == O_WRONLY ? refuse_write_only
                                             : refuse_read_only;
        if (refuse != 0) {
            errno = refuse;
            return -1;
        }
        const int fd = FileSystem::Open(path, flags, mode);
        if (fd >= 0) ++opens;
        return fd;
    }
    ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
        ++reads;
        read_offsets.push_back(offset);
        if (read_errno != 0) {
            errno = read_errno;
            return -1;
        }
        return FileSystem::PRead(fd, buf, count, offset);
    }
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        writes.push_back({count, offset});
        if (!script.empty()) {
            const WriteStep step = script.front();
            script.erase(script.begin());
            switch (step.kind) {
                case WriteStep::Short:
                    return FileSystem::PWrite(fd, buf, std::min(count, size_t(step.value)), offset);
                case WriteStep::Fail:
                    errno = step.value;
                    return -1;
                case WriteStep::Zero:
                    return 0;
            }
        }
        if (write_errno != 0) {
            errno = write_errno;
            return -1;
        }
        if (capacity) {
            if (offset >= *capacity) {
                errno = ENOSPC;
                return -1;
            }
            count = std::min(count, static_cast<size_t>(*capacity - offset));
        }
        return FileSystem::PWrite(fd, buf, count, offset);
    }
    int FileSize(int fd, off_t* size) override {
        if (size_errno != 0) {
            errno = size_errno;
            return -1;
        }
        return FileSystem::FileSize(fd, size);
    }
    int Close(int fd) override {
        ++closes;
        return FileSystem::Close(fd);
    }
    int Lock(int fd, int operation) override {
        if (lock_errno != 0) {
            errno = lock_errno;
            return -1;
        }
        return FileSystem::Lock(fd, operation);
    }
};

// The ratings file as bytes in memory. Only GTPSCF93.DAT exists; the one descriptor is 3. It
// counts every write so that a target can tell when, and where, the file was changed.
class MemoryFileSystem : public FileSystem {
  public:
    static constexpr int kFd = 3;

    std::vector<unsigned char> bytes;
    bool exists = true;
    int opens = 0;     // handles open now
    int writes = 0;    // PWrite calls that changed something
    int max_open = 0;  // most handles open at once

    // One injected fault: the call after `fault_after` more calls (opens, reads, writes, sizes)
    // fails with `fault_errno`; a write that meets it first stores `short_bytes` of its bytes and
    // reports that short count, so that the fault lands on the retry. -1: no fault.
    int fault_after = -1;
    int fault_errno = EIO;
    std::size_t short_bytes = 0;
    bool faulted = false;

    int Open(const char* path, int flags, mode_t) override {
        if (Fault()) return -1;
        if (std::string_view(path) != kTeamFileName) {
            errno = ENOENT;
            return -1;
        }
        if (!exists) {
            if ((flags & O_CREAT) == 0) {
                errno = ENOENT;
                return -1;
            }
            exists = true;
        } else if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
            errno = EEXIST;
            return -1;
        }
        ++opens;
        max_open = std::max(max_open, opens);
        access_ = flags & O_ACCMODE;
        return kFd;
    }
    ssize_t PRead(int fd, void* buf, size_t count, off_t offset) override {
        if (Fault()) return -1;
        if (!Valid(fd) || offset < 0 || access_ == O_WRONLY) return Bad();
        const auto at = static_cast<std::size_t>(offset);
        if (at >= bytes.size()) return 0;
        const std::size_t n = std::min(count, bytes.size() - at);
        std::memcpy(buf, bytes.data() + at, n);
        return static_cast<ssize_t>(n);
    }
    ssize_t PWrite(int fd, const void* buf, size_t count, off_t offset) override {
        if (fault_after == 0 && short_bytes > 0 && short_bytes < count && Valid(fd)) {
            count = short_bytes;  // a short write; the retry meets the fault
            short_bytes = 0;
        } else if (Fault()) {
            return -1;
        }
        if (!Valid(fd) || offset < 0 || access_ == O_RDONLY) return Bad();
        const auto at = static_cast<std::size_t>(offset);
        if (at + count > bytes.size()) bytes.resize(at + count, 0);
        std::memcpy(bytes.data() + at, buf, count);
        ++writes;
        return static_cast<ssize_t>(count);
    }
    int FileSize(int fd, off_t* size) override {
        if (Fault()) return -1;
        if (!Valid(fd)) return static_cast<int>(Bad());
        *size = static_cast<off_t>(bytes.size());
        return 0;
    }
    int Truncate(int fd, off_t length) override {
        if (!Valid(fd) || length < 0 || access_ == O_RDONLY) return static_cast<int>(Bad());
        bytes.resize(static_cast<std::size_t>(length), 0);
        ++writes;
        return 0;
    }
    int Close(int fd) override {
        if (!Valid(fd)) return static_cast<int>(Bad());
        --opens;
        return 0;
    }
    // The one file, never replaced: the handle and the name agree. No fault lands here, so that
    // the fuzz seeds' fault positions keep their meaning.
    int Stat(const char* path, struct stat* st) override {
        if (std::string_view(path) != kTeamFileName || !exists) {
            errno = ENOENT;
            return -1;
        }
        Identity(st);
        return 0;
    }
    int FStat(int fd, struct stat* st) override {
        if (!Valid(fd)) return static_cast<int>(Bad());
        Identity(st);
        return 0;
    }
    // One program: the writer's lock is always ours.
    int Lock(int fd, int) override { return Valid(fd) ? 0 : static_cast<int>(Bad()); }

  private:
    void Identity(struct stat* st) const {
        *st = {};
        st->st_dev = 1;
        st->st_ino = 1;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(bytes.size());
    }
    bool Fault() {
        if (fault_after < 0) return false;
        if (fault_after-- > 0) return false;
        faulted = true;
        errno = fault_errno;
        return true;
    }
    bool Valid(int fd) const { return fd == kFd && opens > 0; }
    int access_ = O_RDWR;  // of the open handle
    static ssize_t Bad() {
        errno = EBADF;
        return -1;
    }
};

// Installs a file system for the life of the object, then closes the ratings file (so that no
// handle of one file system is used with the next) and puts the previous one back.
class InstalledFileSystem {
  public:
    explicit InstalledFileSystem(FileSystem* fs) : previous_(SetFileSystem(fs)) {}
    explicit InstalledFileSystem(FileSystem& fs) : InstalledFileSystem(&fs) {}
    ~InstalledFileSystem() {
        CloseTeamFile();
        SetFileSystem(previous_);
    }
    InstalledFileSystem(const InstalledFileSystem&) = delete;
    InstalledFileSystem& operator=(const InstalledFileSystem&) = delete;

  private:
    FileSystem* previous_;
};

}  // namespace gt::test
