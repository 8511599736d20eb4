// How gridtip-ratings reads and writes whole files: a file or the standard input read within a
// bound, and a file replaced in one step.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "ratings/tool_path.hpp"

namespace gt {

// The whole contents of the regular file at path (symbolic links followed), at most max_bytes
// long. Anything else is refused without being read: a directory, a device or a socket, and a
// FIFO, which is never opened for reading, so that nothing waits for a writer. A longer file is
// refused with a message that ends in limit, the caller's reason for the bound ("a ratings
// file is at most ..."). FileError in every case.
std::string ReadRegularFile(const ToolPath& path, std::size_t max_bytes, std::string_view limit);

// The same for a CSV input, which may be the standard input: that is read to its end, within
// the same bound.
std::string ReadToolInput(const ToolPath& path, std::istream& standard_input, std::size_t max_bytes,
                          std::string_view limit);

// The calls that replacing a file makes once the target is known, so that a test can fail any
// of them and see the order they come in. Each returns what the POSIX call returns and leaves
// errno set on failure.
class ReplaceCalls {
  public:
    virtual ~ReplaceCalls() = default;
    virtual int MakeTemporary(std::string& name_template);  // mkstemp
    virtual int ChangeMode(int fd, mode_t mode);            // fchmod
    virtual ssize_t Write(int fd, const void* data, std::size_t count);
    virtual int Sync(int fd);  // fsync, of the file or of the directory
    virtual int Close(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int OpenDirectory(const char* path);
    virtual int Unlink(const char* path);
};

// The real calls.
ReplaceCalls& SystemReplaceCalls();

// Replaces (or creates) path with contents so that the path holds either its old contents or
// the new ones, never a part: a temporary file in the same directory, written in full and
// synced, renamed over the target, then the directory synced. A path that is a symbolic link
// stays one: the file at the end of its chain of links is replaced, in that file's directory.
// A link to nothing is refused (nothing is created at the end of a link that may point to a
// disk not mounted or a file moved away). The target's permission bits are kept; a new file
// gets 0666 less the umask. On failure the temporary file is removed and FileError is thrown;
// up to the rename the target is as it was, and when only the directory sync fails the message
// says that the new file is in place. SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back while
// the temporary file exists, so an interrupt takes effect once the file is either in place or
// gone. A standard stream ("-") is no file to replace: FileError, and nothing is written.
// With LinkAtPath::Replaced a symbolic link at path is itself replaced by the new file, and
// whatever it pointed to is left alone (a backup, which must never land on another file).
enum class LinkAtPath { Followed, Replaced };
void ReplaceFileAtomically(const ToolPath& path, std::string_view contents,
                           ReplaceCalls& calls = SystemReplaceCalls(),
                           LinkAtPath link = LinkAtPath::Followed);

}  // namespace gt
