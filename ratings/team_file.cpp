#include "ratings/team_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <limits>
#include <string>

#include "base/errors.hpp"
#include "base/numconv.hpp"

namespace gt {

int FileSystem::Open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

ssize_t FileSystem::PRead(int fd, void* buf, size_t count, off_t offset) {
    return ::pread(fd, buf, count, offset);
}

ssize_t FileSystem::PWrite(int fd, const void* buf, size_t count, off_t offset) {
    return ::pwrite(fd, buf, count, offset);
}

int FileSystem::FileSize(int fd, off_t* size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    *size = st.st_size;
    return 0;
}

int FileSystem::Truncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int FileSystem::Close(int fd) {
    return ::close(fd);
}

int FileSystem::Stat(const char* path, struct stat* st) {
    return ::stat(path, st);
}

int FileSystem::FStat(int fd, struct stat* st) {
    return ::fstat(fd, st);
}

int FileSystem::Lock(int fd, int operation) {
    return ::flock(fd, operation);
}

const char* TeamFileReplaced::what() const noexcept {
    return "the ratings file was replaced or removed while it was open";
}

const char* TeamFileInUse::what() const noexcept {
    return "another program holds the ratings file to change it";
}

namespace {

constexpr int kClosed = -1;

FileSystem& RealFileSystem() {
    static FileSystem real;
    return real;
}

FileSystem* g_installed = nullptr;

struct OpenFile {
    int fd = kClosed;
    bool writable = false;
    bool locked_elsewhere = false;  // LockTeamFileForWriting found another writer
    std::int32_t position = 1;      // next record for ReadNextTeam
};

OpenFile g_team_file;

[[noreturn]] void RaiseErrno(int err) {
    Raise(ErrorFromErrno(err));
}

void CheckRecordNumber(std::int32_t n) {
    if (n < 1 || static_cast<std::size_t>(n) > kMaxTeamRecords) Raise(ErrorCode::BadRecordNumber);
}

// (n - 1) * 36 in 64 bits: n is already checked, so this cannot overflow.
off_t RecordOffset(std::int32_t n) {
    return static_cast<off_t>(static_cast<std::int64_t>(n - 1) *
                              static_cast<std::int64_t>(kTeamRecordLength));
}

// Whether an open failure is about access, so that a narrower mode may still succeed.
bool MayFallBack(int err) {
    return err == EACCES || err == EPERM || err == EROFS || err == ETXTBSY;
}

// Reads up to `count` bytes at `offset`, stopping at the end of the file; returns how many were
// read, or -1 with errno set.
ssize_t ReadFully(FileSystem& fs, int fd, unsigned char* buf, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t r = fs.PRead(fd, buf + done, count - done, offset + static_cast<off_t>(done));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<ssize_t>(done);
}

off_t CurrentLength(FileSystem& fs, int fd) {
    off_t size = 0;
    if (fs.FileSize(fd, &size) != 0) RaiseErrno(errno);
    return size;
}

// Puts back what a failed write changed: the old length and the old bytes of the record's span.
// Best effort: the write's own error is what the user is told about.
void Restore(FileSystem& fs, int fd, off_t offset, off_t old_length, const TeamRecordBytes& old,
             std::size_t old_count) {
    const int saved_errno = errno;
    off_t now = 0;
    if (fs.FileSize(fd, &now) == 0 && now > old_length) (void)fs.Truncate(fd, old_length);
    std::size_t done = 0;
    while (done < old_count) {
        const ssize_t w =
            fs.PWrite(fd, old.data() + done, old_count - done, offset + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    errno = saved_errno;
}

// Raises TeamFileReplaced unless the handle is still the file the name gives: the same device and
// inode, and not unlinked. A name that no longer leads anywhere is a removed file; any other
// failure to look is the file system's own error.
void CheckStillNamed(FileSystem& fs, int fd) {
    struct stat held {};
    if (fs.FStat(fd, &held) != 0) RaiseErrno(errno);
    const std::string name(kTeamFileName);
    struct stat named {};
    if (fs.Stat(name.c_str(), &named) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw TeamFileReplaced{};
        RaiseErrno(errno);
    }
    if (held.st_nlink == 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        throw TeamFileReplaced{};
    }
}

}  // namespace

FileSystem* SetFileSystem(FileSystem* fs) {
    FileSystem* previous = &CurrentFileSystem();
    g_installed = fs;
    return previous;
}

FileSystem& CurrentFileSystem() {
    return g_installed != nullptr ? *g_installed : RealFileSystem();
}

TeamRecord& TeamBuffer() {
    static TeamRecord buffer;
    return buffer;
}

void OpenTeamFile() {
    g_team_file.position = 1;
    if (g_team_file.fd != kClosed) return;  // one handle, shared by whoever opens it

    FileSystem& fs = CurrentFileSystem();
    const std::string name(kTeamFileName);
    constexpr mode_t kMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;  // 0644 less the umask
    const auto opened = [](int fd, bool writable) {
        g_team_file.fd = fd;
        g_team_file.writable = writable;
        g_team_file.locked_elsewhere = false;
    };

    int fd = fs.Open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL creates only where no name is: a symbolic link that leads nowhere is refused
        // rather than followed, which would make the file wherever the link points.
        fd = fs.Open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, kMode);
        // Made meanwhile by another program, or that link: the file as it is now, if any.
        if (fd < 0 && errno == EEXIST) fd = fs.Open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
    }
    if (fd >= 0) {
        opened(fd, true);
        return;
    }
    // The first refusal is the one worth reporting: it names why read-write failed.
    const int first_err = errno;
    if (MayFallBack(first_err)) {
        for (const int flags : {O_WRONLY | O_CLOEXEC, O_RDONLY | O_CLOEXEC}) {
            fd = fs.Open(name.c_str(), flags, 0);
            if (fd >= 0) {
                opened(fd, (flags & O_ACCMODE) == O_WRONLY);
                return;
            }
        }
    }
    RaiseErrno(first_err);
}

std::int32_t TeamFileLength() {
    const off_t length = CurrentLength(CurrentFileSystem(), g_team_file.fd);
    if (length > std::numeric_limits<std::int32_t>::max()) Raise(ErrorCode::Overflow);
    return static_cast<std::int32_t>(length);
}

void ReadTeam(std::int32_t n) {
    CheckRecordNumber(n);
    TeamRecordBytes bytes{};  // what lies beyond the end stays zero
    if (ReadFully(CurrentFileSystem(), g_team_file.fd, bytes.data(), bytes.size(),
                  RecordOffset(n)) < 0) {
        RaiseErrno(errno);
    }
    TeamBuffer() = UnpackTeam(bytes);
    g_team_file.position = n + 1;
}

void ReadNextTeam() {
    ReadTeam(g_team_file.position);
}

void WriteTeam(std::int32_t n) {
    CheckRecordNumber(n);
    if (g_team_file.locked_elsewhere) throw TeamFileInUse{};
    FileSystem& fs = CurrentFileSystem();
    const int fd = g_team_file.fd;
    CheckStillNamed(fs, fd);
    const off_t offset = RecordOffset(n);
    const TeamRecordBytes bytes = PackTeam(TeamBuffer());

    // Keep what the write may overwrite, so that a failure part-way can be undone. A write-only
    // handle cannot read it back; then only the length can be restored.
    const off_t old_length = CurrentLength(fs, fd);
    TeamRecordBytes old{};
    std::size_t old_count = 0;
    if (offset < old_length) {
        const ssize_t r = ReadFully(fs, fd, old.data(), old.size(), offset);
        // Without the old bytes a failed write could not be undone, so the save stops here; a
        // write-only handle cannot read by design and is let through.
        if (r < 0 && errno != EBADF) RaiseErrno(errno);
        if (r > 0) old_count = static_cast<std::size_t>(r);
    }

    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t w = fs.PWrite(fd, bytes.data() + done, bytes.size() - done,
                                    offset + static_cast<off_t>(done));
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // A write that takes nothing more is a full disk.
        const ErrorCode code = w == 0 ? ErrorCode::DiskFull : ErrorFromErrno(errno);
        if (done > 0) Restore(fs, fd, offset, old_length, old, old_count);
        Raise(code);
    }
    g_team_file.position = n + 1;
}

void CloseTeamFile() {
    if (g_team_file.fd == kClosed) return;
    const int fd = g_team_file.fd;
    g_team_file.fd = kClosed;
    g_team_file.locked_elsewhere = false;
    // Every write already reached the file with pwrite; a failing close loses nothing of ours.
    (void)CurrentFileSystem().Close(fd);
}

bool TeamFileIsOpen() {
    return g_team_file.fd != kClosed;
}

WriterLock LockTeamFileForWriting() {
    // A handle that cannot write has nothing to protect, and must not keep out one that can.
    if (g_team_file.fd == kClosed || !g_team_file.writable) return WriterLock::NotTaken;
    if (CurrentFileSystem().Lock(g_team_file.fd, LOCK_EX | LOCK_NB) == 0) {
        g_team_file.locked_elsewhere = false;
        return WriterLock::Held;
    }
    if (errno == EWOULDBLOCK) {
        g_team_file.locked_elsewhere = true;
        return WriterLock::InUse;
    }
    // No locks here (ENOLCK, EOPNOTSUPP): refusing every save would lock the user out of the
    // file, so the screen works as it did before locks.
    return WriterLock::NotTaken;
}

bool IsOpenTeamFile(dev_t dev, ino_t ino) {
    if (g_team_file.fd == kClosed) return false;
    struct stat held {};
    if (CurrentFileSystem().FStat(g_team_file.fd, &held) != 0) return true;
    return held.st_dev == dev && held.st_ino == ino;
}

std::int16_t TeamRecordCount() {
    return RoundToInt(static_cast<double>(TeamFileLength()) / 36.0);
}

std::int16_t RatingFromText(std::string_view text) {
    return RoundToInt(TextToNumber(text));
}

}  // namespace gt
