// The calls behind gridtip-ratings' file replace, recorded in order and failing on demand: the
// real calls otherwise, so that a test sees what a real failure leaves on disk.
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "ratings/tool_io.hpp"

namespace gt::test {

class FaultyReplaceCalls : public ReplaceCalls {
  public:
    // A sync or a close tells the temporary file from the directory by its descriptor.
    enum class Call {
        MakeTemporary,
        ChangeMode,
        Write,
        SyncFile,
        CloseFile,
        Rename,
        OpenDirectory,
        SyncDirectory,
        CloseDirectory,
        Unlink,
    };

    std::optional<Call> fail;  // the first call of this kind fails with fail_errno
    int fail_errno = EIO;
    std::vector<Call> calls;

    int MakeTemporary(std::string& name_template) override {
        if (Fails(Call::MakeTemporary)) return -1;
        file_ = ReplaceCalls::MakeTemporary(name_template);
        return file_;
    }
    int ChangeMode(int fd, mode_t mode) override {
        return Fails(Call::ChangeMode) ? -1 : ReplaceCalls::ChangeMode(fd, mode);
    }
    ssize_t Write(int fd, const void* data, std::size_t count) override {
        return Fails(Call::Write) ? -1 : ReplaceCalls::Write(fd, data, count);
    }
    int Sync(int fd) override {
        return Fails(fd == file_ ? Call::SyncFile : Call::SyncDirectory) ? -1
                                                                         : ReplaceCalls::Sync(fd);
    }
    int Close(int fd) override {
        const bool failing = Fails(fd == file_ ? Call::CloseFile : Call::CloseDirectory);
        ReplaceCalls::Close(fd);  // a close that reports an error still frees the descriptor
        if (fd == file_) file_ = -1;
        return failing ? -1 : 0;
    }
    int Rename(const char* from, const char* to) override {
        return Fails(Call::Rename) ? -1 : ReplaceCalls::Rename(from, to);
    }
    int OpenDirectory(const char* path) override {
        return Fails(Call::OpenDirectory) ? -1 : ReplaceCalls::OpenDirectory(path);
    }
    int Unlink(const char* path) override {
        return Fails(Call::Unlink) ? -1 : ReplaceCalls::Unlink(path);
    }

  private:
    bool Fails(Call call) {
        calls.push_back(call);
        if (fail != call) return false;
        fail.reset();
        errno = fail_errno;
        return true;
    }
    int file_ = -1;
};

}  // namespace gt::test
