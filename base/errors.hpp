// Run-time errors: one exception type carrying a fixed error code. Only the event dispatcher
// (and the two selection traps of the Matchups screen) catches it.
#pragma once

#include <exception>
#include <string_view>

namespace gt {

enum class ErrorCode {
    OutOfMemory,
    IllegalFunctionCall,
    Overflow,
    TypeMismatch,
    DeviceUnavailable,
    DeviceTimeout,
    DeviceFault,
    OutOfPaper,
    BadRecordNumber,
    DiskFull,
    DeviceIOError,
    DiskNotReady,
    DiskMediaError,
    PermissionDenied,
    PathFileAccessError,
    PathNotFound,
    TooManyFiles,
    BadFileName,
};

// The fixed message text of a code, e.g. "Bad record number".
std::string_view ErrorMessage(ErrorCode code);

class RuntimeError : public std::exception {
  public:
    explicit RuntimeError(ErrorCode code) : code_(code) {}
    ErrorCode code() const { return code_; }
    const char* what() const noexcept override;

  private:
    ErrorCode code_;
};

[[noreturn]] void Raise(ErrorCode code);

// Maps an errno value of a failed file-system call to the run-time error a user sees.
ErrorCode ErrorFromErrno(int err);

}  // namespace gt
