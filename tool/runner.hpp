// How every command of gridtip-ratings is run: its files checked before anything is written,
// then the work, with one error path that prints each failure once, escaped, and picks the exit
// status (0 success, 1 a refused input or a failed operation, 2 a usage error).
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "ratings/tool_io.hpp"
#include "ratings/tool_path.hpp"

namespace gt {

// What a command is given: the streams, the calls behind the file replace, and what only the
// program around the commands can know.
struct ToolContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    ReplaceCalls& replace = SystemReplaceCalls();
    // The ratings file gridtip itself opens: the user's data directory, seeded from the bundled
    // file on first use. Called only by a command that needs it, since finding it may create
    // it; FileError when there is none.
    std::function<ToolPath()> user_ratings;
    // The calibration shipped with the program, where it can be found.
    std::function<std::optional<ToolPath>()> shipped_calibration;
    std::optional<ToolPath> found_user_ratings = {};  // by ResolvePath, once
};

// The path itself, or for ToolPath::UserRatings() the user's ratings file, found once per
// context, its name followed by the placeholder's suffix. FileError when there is none.
ToolPath ResolvePath(ToolContext& context, const ToolPath& path);

struct ToolCommand {
    std::string name;  // as typed, for the hint after a usage error
    CommandFiles files;
    // The exit status of the work; throws UsageError, ToolFailure (FileError) or bad_alloc.
    std::function<int(ToolContext&)> run;
};

// Puts the user's ratings file in place of ToolPath::UserRatings() among the command's files,
// checks them (CheckCommandFiles), runs the command, and writes out what it printed: a
// standard output that cannot take it (a closed pipe, a full disk) is a failure too.
int RunToolCommand(const ToolCommand& command, ToolContext& context);

// A command's output: contents on the standard output when path is "-", else the file
// replaced with them (ReplaceFileAtomically, through the context's calls).
void WriteToolOutput(const ToolPath& path, std::string_view contents, ToolContext& context);

// "gridtip-ratings: PROBLEM" (escaped) and where the help is; returns 2.
int ReportUsageError(std::ostream& err, std::string_view problem, std::string_view command);

}  // namespace gt
