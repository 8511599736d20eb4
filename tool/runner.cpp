#include "tool/runner.hpp"

#include <new>
#include <ostream>

#include "base/message_text.hpp"

namespace gt {

int ReportUsageError(std::ostream& err, std::string_view problem, std::string_view command) {
    err << kToolPrefix << EscapeForMessage(problem) << "\n"
        << "Try '" << kToolName << " --help'";
    if (!command.empty()) err << " or '" << kToolName << " " << command << " --help'";
    err << ".\n";
    err.flush();
    return 2;
}

ToolPath ResolvePath(ToolContext& context, const ToolPath& path) {
    if (!path.IsUserRatings()) return path;
    if (!context.found_user_ratings) {
        if (!context.user_ratings)
            throw FileError("no ratings file is named, and gridtip has none");
        context.found_user_ratings = context.user_ratings();
    }
    const ToolPath& found = *context.found_user_ratings;
    return path.suffix().empty() ? found : ToolPath::File(found.name() + path.suffix());
}

void WriteToolOutput(const ToolPath& path, std::string_view contents, ToolContext& context) {
    if (path.IsStandardStream()) {
        context.out << contents;
    } else {
        ReplaceFileAtomically(path, contents, context.replace);
    }
}

int RunToolCommand(const ToolCommand& command, ToolContext& context) {
    int status = 1;
    try {
        CommandFiles files = command.files;
        for (auto* list : {&files.inputs, &files.outputs, &files.updated, &files.backups}) {
            for (ToolPath& path : *list) path = ResolvePath(context, path);
        }
        CheckCommandFiles(files);
        status = command.run(context);
        context.out.flush();
        if (!context.out) {
            context.err << kToolPrefix << "cannot write to the standard output\n";
            status = 1;
        }
    } catch (const UsageError& e) {
        return ReportUsageError(context.err, e.what(), command.name);
    } catch (const ToolFailure& e) {
        context.err << kToolPrefix << EscapeForMessage(e.what()) << '\n';
        status = 1;
    } catch (const std::bad_alloc&) {
        // Fixed text: building a message could itself need memory.
        context.err << kToolPrefix << "out of memory\n";
        status = 1;
    }
    context.err.flush();
    return status;
}

}  // namespace gt
