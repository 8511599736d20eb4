// grade: a file of the user's picks graded against the results of seasons.
#include "engine/grade.hpp"

#include <ostream>

#include "engine/grade_report.hpp"
#include "engine/season_file.hpp"
#include "ratings/tool_io.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/season_read.hpp"

namespace gt {

ToolCommand GradeCommand(GradeCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    files.inputs.push_back(options.picks);
    return {"grade", std::move(files), [options = std::move(options)](ToolContext& context) {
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

namespace gt::cli {
namespace {

constexpr std::string_view kGradeHelp = R"(
Grades each pick of PICKS.csv against the results: W-L-P, ATS %, the 95% Wilson
interval and units per week and in total, then the points the picks gained
against the close (the season file's spread), in all, per pick and the share
that beat it. The header names the columns home, away (or visitor), spread
(the home team's line the pick was taken at, -3 when the home team gives 3, PK
for a pick 'em) and side (or bet: a team of the game, home or away; NO BET or
empty rows are skipped), and either date, or season and week (4, post 1), to
find the game. A pick dated the day before its game is taken when that is the
one game it can be (the files date a game by its start in UTC). Without a date
or week, the two teams' game in the latest season given, which must be one.
The CSV of slate is such a file.

Optional columns: price (American odds, -110 or +150) and stake (units), else
1 unit at -110; market, spread or moneyline: a money-line pick is graded on the
winner at its price, and needs one. A pick whose game is not in the results
yet, or not played yet, is listed as open; one that matches no game is an
error with its line, and nothing is graded.)";

}  // namespace

CommandLine DeclareGrade(CLI::App& tool) {
    struct Given {
        std::string picks;
        std::vector<std::string> seasons;
        bool csv = false;
    };
    auto given = std::make_shared<Given>();
    auto* grade = tool.add_subcommand("grade", "a file of picks graded against the results");
    grade->add_option("PICKS.csv", given->picks, "picks (-: standard input)")->required();
    grade->add_option("SEASON.csv", given->seasons, "season results, any number")->required();
    grade->add_flag("--csv", given->csv, "CSV rows for a spreadsheet");
    grade->footer(std::string(kGradeHelp));
    return {grade, {"grade PICKS.csv SEASON.csv... [--csv]"}, [given] {
                return GradeCommand({.picks = ToolPath::CsvInput(given->picks),
                                     .seasons = SeasonPaths(given->seasons),
                                     .csv = given->csv});
            }};
}

}  // namespace gt::cli
