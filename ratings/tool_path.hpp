// The files that gridtip-ratings is given: a path that escapes itself whenever it is shown, so
// that no message can forget to, and the check that no output is one of a command's inputs.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gt {

// Every message of the tool begins with this.
inline constexpr std::string_view kToolPrefix = "gridtip-ratings: ";
// The tool's name, as its usage lines spell it.
inline constexpr std::string_view kToolName = kToolPrefix.substr(0, kToolPrefix.find(':'));

// An operation that failed; the message says what and why. Exit status 1.
class ToolFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be read or written; the message names the path (escaped for a terminal)
// and says why.
class FileError : public ToolFailure {
  public:
    using ToolFailure::ToolFailure;
};

// A command line that asks for something the tool will not do; the message says what, in our
// own words. Exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file named on the command line. Where a CSV is read or written, "-" names the standard
// input or output (a file of that name is ./-); a ratings file is binary and is always named.
class ToolPath {
  public:
    enum class Kind { File, CsvInput, CsvOutput };

    static ToolPath File(std::string name) { return ToolPath(Kind::File, std::move(name)); }
    static ToolPath CsvInput(std::string name) { return ToolPath(Kind::CsvInput, std::move(name)); }
    static ToolPath CsvOutput(std::string name) {
        return ToolPath(Kind::CsvOutput, std::move(name));
    }
    static ToolPath StandardOutput() { return CsvOutput("-"); }
    // The ratings file gridtip itself opens, for a command not told of another; with a suffix,
    // the file beside it whose name is that file's and the suffix (".bak"). The runner puts the
    // path in its place before the command's files are checked (ResolvePath).
    static ToolPath UserRatings(std::string suffix = "") {
        ToolPath path(Kind::File, "");
        path.user_ratings_ = true;
        path.suffix_ = std::move(suffix);
        return path;
    }

    Kind kind() const { return kind_; }
    bool IsStandardStream() const { return kind_ != Kind::File && name_ == "-"; }
    bool IsUserRatings() const { return user_ratings_; }
    // What UserRatings() adds to the name of the user's file.
    const std::string& suffix() const { return suffix_; }
    // The name as given, for the system calls; a message shows the path itself.
    const std::string& name() const { return name_; }
    // Escaped for a terminal; "(standard input)" or "(standard output)" for a stream.
    std::string TextForMessage() const;
    // The last part of the name, escaped and cut to 40 characters: a report's title.
    std::string BaseNameForMessage() const;

  private:
    ToolPath(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}
    Kind kind_;
    std::string name_;
    bool user_ratings_ = false;
    std::string suffix_;
};

std::ostream& operator<<(std::ostream& out, const ToolPath& path);

// The files of one command, checked before anything is written.
struct CommandFiles {
    std::vector<ToolPath> inputs;
    std::vector<ToolPath> outputs;
    // Inputs that a file output may replace: read whole before anything is written, and
    // replacing them is the point (a refit that keeps a ratings file's own order, in place).
    // The standard output is never allowed to be one.
    std::vector<ToolPath> updated;
    // Outputs written at their own name, never through a link there (a backup): a link or a
    // hard link at the name is replaced, and what it led to is left alone.
    std::vector<ToolPath> backups = {};
};

// UsageError unless every output is a file apart from every input, compared by device and
// inode after following links (so ./x, a symbolic link and a hard link are each the same file
// as x); a missing output is apart from everything, and so is a stream that is not a regular
// file. No two outputs may be one file either, whether it exists or not (two names of a new
// file are compared by the path they lead to). Also refused: "-" where a ratings file is named,
// and "-" for two inputs, since the standard input is read once. A backup is compared by the
// path of its name with every file named (after their links), and as a file with the standard
// streams.
void CheckCommandFiles(const CommandFiles& files);

}  // namespace gt
