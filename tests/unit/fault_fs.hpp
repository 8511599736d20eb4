// The real file calls with faults on demand, for the tests of the ratings file and the screens
// that use it.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "ratings/team_file.hpp"

namespace gt::test {

class FaultyFileSystem : public FileSystem {
  public:
    // One scripted pwrite outcome; the script is consumed one call at a time, then calls pass
    // through (to `writeErrno` and `capacity`, if set).
    struct WriteStep {
        enum Kind { Short, Fail, Zero } kind;
        int value;  // bytes for Short, errno for Fail
    };
    struct WriteCall {
        size_t count;
        off_t offset;
    };

    int refuseReadWrite = 0;  // errno for opens of each access mode; 0 lets them through
    int refuseWriteOnly = 0;
    int refuseReadOnly = 0;
    int readErrno = 0;              // every pread fails with it
    int writeErrno = 0;             // every unscripted pwrite fails with it
    int sizeErrno = 0;              // every fstat fails with it
    std::optional<off_t> capacity;  // a full disk: nothing is stored past this many bytes
    std::vector<WriteStep> script;

    std::vector<int> openFlags;
    std::vector<WriteCall> writes;
    int opens = 0;  // successful ones
    int reads = 0;
    int closes = 0;

    // Every open fails with `err`, whatever its access mode.
    void RefuseOpens(int err) { refuseReadWrite = refuseWriteOnly = refuseReadOnly = err; }

    int Open(const char* path, int flags, mode_t mode) override {
        openFlags.push_back(flags);
        const int acc = flags & O_ACCMODE;
        const int refuse = acc == O_RDWR     ? refuseReadWrite
                           : acc == O_WRONLY ? refuseWriteOnly
                                             : refuseReadOnly;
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
        if (readErrno != 0) {
            errno = readErrno;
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
        if (writeErrno != 0) {
            errno = writeErrno;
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
        if (sizeErrno != 0) {
            errno = sizeErrno;
            return -1;
        }
        return FileSystem::FileSize(fd, size);
    }
    int Close(int fd) override {
        ++closes;
        return FileSystem::Close(fd);
    }
};

// Installs a file system for the life of the object, then puts the previous one back.
class InstalledFileSystem {
  public:
    explicit InstalledFileSystem(FileSystem* fs) : previous_(SetFileSystem(fs)) {}
    ~InstalledFileSystem() { SetFileSystem(previous_); }
    InstalledFileSystem(const InstalledFileSystem&) = delete;
    InstalledFileSystem& operator=(const InstalledFileSystem&) = delete;

  private:
    FileSystem* previous_;
};

}  // namespace gt::test
