// grade: a file of the user's picks graded against the results of seasons.
#include <ostream>

#include "engine/grade.hpp"
#include "engine/grade_report.hpp"
#include "engine/season_file.hpp"
#include "ratings/tool_io.hpp"
#include "tool/commands.hpp"

namespace gt {

ToolCommand GradeCommand(GradeCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    files.inputs.push_back(options.picks);
    return {"grade", std::move(files), [options](ToolContext& context) {
                const auto seasons = ReadSeasons(options.seasons, context.in, context.err);
                if (!seasons) return 1;
                const std::string text = ReadToolInput(
                    options.picks, context.in, kMaxSeasonCsvBytes,
                    "a picks file is at most " + std::to_string(kMaxSeasonCsvBytes) + " bytes");
                const PicksGraded graded = GradePicks(text, *seasons);
                if (!graded.errors.empty()) {
                    PrintCsvFaults(context.err, options.picks, graded.errors, graded.header);
                    return 1;
                }
                context.out << (options.csv ? GradeCsv(graded) : GradeReport(graded));
                return 0;
            }};
}

}  // namespace gt
