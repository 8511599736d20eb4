// What the fuzz targets share: a ratings file held in memory behind the file layer's seam, a
// printer that keeps nothing, a check that stops the run with a message, and a reader of fuzz
// bytes.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/team_file.hpp"
#include "toolkit/cp437.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/grid.hpp"

namespace gt::fuzz {

// A failed property: print it and abort, which libFuzzer reports as a crash with the input.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property failed: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void Check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) Fail(what, detail);
}

// Takes bytes off the front of the fuzz input; zeros once it is used up.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    // A value in 0..n-1.
    unsigned Below(unsigned n) { return n == 0 ? 0 : Byte() % n; }
    std::string_view Rest() {
        const std::size_t at = std::min(pos_, size_);
        pos_ = size_;
        return {reinterpret_cast<const char*>(data_) + at, size_ - at};
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The ratings file as bytes in memory. Only GTPSCF93.DAT exists; the one descriptor is 3. It
// counts every write so that a target can tell when, and where, the file was changed.
class MemoryFileSystem : public FileSystem {
  public:
    static constexpr int kFd = 3;

    std::vector<unsigned char> bytes;
    bool exists = true;
    int opens = 0;    // handles open now
    int writes = 0;   // PWrite calls that changed something
    int maxOpen = 0;  // most handles open at once

    // One injected fault: the call after `faultAfter` more calls (opens, reads, writes, sizes)
    // fails with `faultErrno`; a write that meets it first stores `shortBytes` of its bytes and
    // reports that short count, so that the fault lands on the retry. -1: no fault.
    int faultAfter = -1;
    int faultErrno = EIO;
    std::size_t shortBytes = 0;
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
        }
        ++opens;
        maxOpen = std::max(maxOpen, opens);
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
        if (faultAfter == 0 && shortBytes > 0 && shortBytes < count && Valid(fd)) {
            count = shortBytes;  // a short write; the retry meets the fault
            shortBytes = 0;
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
    // the seeds' fault positions keep their meaning.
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

  private:
    bool Fault() {
        if (faultAfter < 0) return false;
        if (faultAfter-- > 0) return false;
        faulted = true;
        errno = faultErrno;
        return true;
    }
    bool Valid(int fd) const { return fd == kFd && opens > 0; }
    void Identity(struct stat* st) const {
        *st = {};
        st->st_dev = 1;
        st->st_ino = 1;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(bytes.size());
    }
    int access_ = O_RDWR;  // of the open handle
    static ssize_t Bad() {
        errno = EBADF;
        return -1;
    }
};

// Installs a file system for the life of the object and leaves the file closed afterwards, so
// that one input's handle never carries over into the next.
class UseFileSystem {
  public:
    explicit UseFileSystem(FileSystem& fs) { SetFileSystem(&fs); }
    ~UseFileSystem() {
        CloseTeamFile();
        SetFileSystem(nullptr);
    }
    UseFileSystem(const UseFileSystem&) = delete;
    UseFileSystem& operator=(const UseFileSystem&) = delete;
};

class NullPrinter : public Printer {
  public:
    void PrintLine(std::string_view) override { ++lines; }
    int lines = 0;
};

// A glyph that a terminal would take as a control code (C0, DEL or C1).
inline bool IsControlGlyph(char32_t g) {
    return g < 0x20 || (g >= 0x7F && g <= 0x9F);
}

// Every cell of a drawn grid holds a printable glyph.
inline void CheckPrintable(const Grid& grid) {
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const char32_t g = grid.at(r, c).glyph;
            if (IsControlGlyph(g)) {
                Fail("control character drawn", "U+" + std::to_string(static_cast<unsigned>(g)) +
                                                    " at row " + std::to_string(r) + " col " +
                                                    std::to_string(c));
            }
        }
    }
}

}  // namespace gt::fuzz
