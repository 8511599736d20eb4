// What every command of gridtip-ratings shares: reading a whole file within a bound, replacing a
// file in one step, and turning any failure into one message and exit status 1.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gt {

// Every message of the tool begins with this.
inline constexpr std::string_view kToolPrefix = "gridtip-ratings: ";

// A file that cannot be read or written; the message names the path (escaped for a terminal)
// and says why.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole contents of the regular file at path (symbolic links followed), at most max_bytes
// long. Anything else is refused without being read: a directory, a device or a socket, and a
// FIFO, which is never opened for reading, so that nothing waits for a writer. A longer file is
// refused with a message that ends in limit, the caller's reason for the bound ("a ratings
// file is at most ..."). FileError in every case.
std::string ReadRegularFile(const std::string& path, std::size_t max_bytes, std::string_view limit);

// Replaces (or creates) path with contents so that the path holds either its old contents or
// the new ones, never a part: a temporary file in the same directory, written in full and
// synced, renamed over the target, then the directory synced. A path that is a symbolic link
// stays one: the file at the end of its chain of links is replaced, in that file's directory.
// A link to nothing is refused (nothing is created at the end of a link that may point to a
// disk not mounted or a file moved away). The target's permission bits are kept; a new file
// gets 0666 less the umask. On failure the temporary file is removed and FileError is thrown.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT are held back while the temporary file exists, so an
// interrupt takes effect once the file is either in place or gone.
void ReplaceFileAtomically(const std::string& path, std::string_view contents);

// Runs a command and returns its exit status; a FileError or an allocation failure becomes one
// line on err ("gridtip-ratings: ...", escaped) and status 1.
int RunToolCommand(std::ostream& err, const std::function<int()>& command);

}  // namespace gt
