/*
 * Supplies the message texts for error codes, throws the exception that carries a code, and
 * translates errno values into codes. A failed system call's errno goes through ErrorFromErrno to
 * a code, which Raise can throw as a RuntimeError; what() then looks the text up from the stored
 * code. Several errno values share one code, so the original cause cannot be recovered from it.
 */
#include "base/errors.hpp"

#include <cerrno>

namespace gt {

std::string_view ErrorMessage(ErrorCode code) {
    // There is no default label, so a compiler that checks enum switches can report a code added
    // without a text.
    switch (code) {
        case ErrorCode::OutOfMemory:
            return "Out of memory";
        case ErrorCode::IllegalFunctionCall:
            return "Illegal function call";
        case ErrorCode::Overflow:
            return "Overflow";
        case ErrorCode::TypeMismatch:
            return "Type mismatch";
        case ErrorCode::DeviceUnavailable:
            return "Device unavailable";
        case ErrorCode::DeviceTimeout:
            return "Device timeout";
        case ErrorCode::DeviceFault:
            return "Device fault";
        case ErrorCode::OutOfPaper:
            return "Out of paper";
        case ErrorCode::BadRecordNumber:
            return "Bad record number";
        case ErrorCode::DiskFull:
            return "Disk full";
        case ErrorCode::DeviceIOError:
            return "Device I/O error";
        case ErrorCode::DiskNotReady:
            return "Disk not ready";
        case ErrorCode::DiskMediaError:
            return "Disk-media error";
        case ErrorCode::PermissionDenied:
            return "Permission denied";
        case ErrorCode::PathFileAccessError:
            return "Path/File access error";
        case ErrorCode::PathNotFound:
            return "Path not found";
        case ErrorCode::TooManyFiles:
            return "Too many files";
        case ErrorCode::BadFileName:
            return "Bad file name";
    }
    // Reached only by a value that matches no enumerator.
    return "Internal error";
}

const char* RuntimeError::what() const noexcept {
    // Returning data() as a C string works because ErrorMessage gives views of whole string
    // literals, which end in NUL and live as long as the program. A view of part of a string would
    // break this.
    return ErrorMessage(code_).data();
}

void Raise(ErrorCode code) {
    throw RuntimeError(code);
}

ErrorCode ErrorFromErrno(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return ErrorCode::DiskFull;
        case EACCES:
        case EPERM:
            return ErrorCode::PermissionDenied;
        case EROFS:
        case EISDIR:
        case ETXTBSY:
        case EEXIST:
        case EBUSY:
        case EBADF:
            return ErrorCode::PathFileAccessError;
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
            return ErrorCode::PathNotFound;
        case ENAMETOOLONG:
            return ErrorCode::BadFileName;
        case EMFILE:
        case ENFILE:
            return ErrorCode::TooManyFiles;
        case ENOMEM:
            return ErrorCode::OutOfMemory;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
            return ErrorCode::DiskNotReady;
        case EMEDIUMTYPE:
            return ErrorCode::DiskMediaError;
        // An errno not listed above, zero included, is reported as a device I/O error.
        case EIO:
        default:
            return ErrorCode::DeviceIOError;
    }
}

}  // namespace gt
