// The command lines of tune and grade: the model's settings chosen on training seasons, and a
// file of picks graded against the results.
#include <memory>
#include <vector>

#include "base/message_text.hpp"
#include "tool/commands.hpp"
#include "tool/ratings_tool.hpp"

namespace gt::cli {
namespace {

constexpr std::string_view kTuneHelp = R"(
Runs the walk-forward of backtest over a grid of 100 settings (ridge 2 to 4,
carry-over 0.65 to 0.85, margin cap none, 45, 55 or 65) on every core, and
prints the margin error from --from-week N (default 4) of each on the training
seasons FIRST to LAST. Seasons before FIRST only start the carry-over. It names
the setting with the least error, then gives that setting's result on the
seasons after LAST, which took no part in the choice: held out.)";

constexpr std::string_view kGradeHelp = R"(
Grades each pick of PICKS.csv against the results: W-L-P, ATS %, the 95% Wilson
interval and units at -110 per week and in total. The header names the columns
home, away (or visitor), spread (the home team's line the pick was taken at, -3
when the home team gives 3, PK for a pick 'em) and side (or bet: a team of the
game, home or away; NO BET or empty rows are skipped), and either date, or
season and week (4, post 1), to find the game; without them, the last meeting
of the two teams in the latest season given. The CSV of slate is such a file. A
pick whose game is not in the results yet is listed as open; one that matches
no game is an error with its line, and nothing is graded.)";

}  // namespace

CommandLine DeclareTune(CLI::App& tool) {
    struct Given {
        std::vector<std::string> seasons;
        std::string train;
        std::optional<double> from_week, threads;
        bool csv = false;
    };
    auto given = std::make_shared<Given>();
    auto* tune = tool.add_subcommand("tune", "the model's settings chosen on training seasons");
    tune->add_option("SEASON.csv", given->seasons, "season results, any number (-: standard input)")
        ->required();
    AddTraining(tune, given->train)->required();
    AddNumber(tune, "--from-week", given->from_week, kWeekOption,
              "first regular-season week scored", "N");
    AddNumber(tune, "--threads", given->threads, kThreadsOption, "threads (default: every core)",
              "N");
    tune->add_flag("--csv", given->csv, "CSV rows for a spreadsheet");
    tune->footer(std::string(kTuneHelp));
    return {tune,
            {"tune SEASON.csv... --train FIRST-LAST [--from-week N]", "[--threads N] [--csv]"},
            [given] {
                const auto range = *TrainingRange(given->train);
                return TuneCommand(
                    {.seasons = SeasonPaths(given->seasons),
                     .first = range.first,
                     .last = range.second,
                     .from_week = Whole(given->from_week),
                     .threads = given->threads ? static_cast<unsigned>(*given->threads) : 0u,
                     .csv = given->csv});
            }};
}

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
