// How every command of gridtip-ratings is run: its files checked before anything is written,
// then the work, with one error path that prints each failure once, escaped, and picks the exit
// status (0 success, 1 a refused input or a failed operation, 2 a usage error).
#pragma once

#include <functional>
#include <iosfwd>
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
};

struct ToolCommand {
    std::string name;  // as typed, for the hint after a usage error
    CommandFiles files;
    // The exit status of the work; throws UsageError, ToolFailure (FileError) or bad_alloc.
    std::function<int(ToolContext&)> run;
};

// Checks the command's files (CheckCommandFiles), runs it, and writes out what it printed: a
// standard output that cannot take it (a closed pipe, a full disk) is a failure too.
int RunToolCommand(const ToolCommand& command, ToolContext& context);

// "gridtip-ratings: PROBLEM" (escaped) and where the help is; returns 2.
int ReportUsageError(std::ostream& err, std::string_view problem, std::string_view command);

}  // namespace gt
