// tune: the walk-forward of backtest over a grid of settings on the training seasons, and the
// best one's result on the seasons after them; its command line, then its work.
#include "engine/tune.hpp"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "base/message_text.hpp"
#include "engine/backtest.hpp"
#include "engine/tune_report.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/season_read.hpp"

namespace gt {
namespace {

int Tune(const TuneCommandOptions& options, ToolContext& context) {
    const auto seasons = ReadSeasons(options.seasons, context.in, context.err);
    if (!seasons) return 1;
    context.err << SkippedToPlayNote(*seasons);
    int in_range = 0;
    for (const SeasonFile& s : *seasons)
        in_range += s.year >= options.first && s.year <= options.last;
    if (in_range == 0) {
        throw UsageError("no season given is in the training range " +
                         std::to_string(options.first) + "-" + std::to_string(options.last));
    }
    const int from_week = options.from_week.value_or(kDefaultFromWeek);
    const TuneResult result = WithRatingsInRange([&] {
        return Tune(*seasons, options.first, options.last, DefaultGrid(), from_week,
                    options.threads);
    });
    if (const auto why = NothingToChooseOn(result, *seasons, from_week)) throw ToolFailure(*why);
    context.out << (options.csv ? TuneCsv(result) : TuneReport(result, from_week));
    return 0;
}

}  // namespace

ToolCommand TuneCommand(TuneCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    return {"tune", std::move(files), [options = std::move(options)](ToolContext& context) {
                return Tune(options, context);
            }};
}

}  // namespace gt

namespace gt::cli {
namespace {

constexpr std::string_view kTuneHelp = R"(
Runs the walk-forward of backtest over a grid of 100 settings (ridge 2 to 4,
carry-over 0.65 to 0.85, margin cap none, 45, 55 or 65) on every core, and
prints the margin error from --from-week N (default 4) of each on the training
seasons FIRST to LAST. Seasons before FIRST only start the carry-over. It names
the setting with the least error, then gives that setting's result on the
seasons after LAST, which took no part in the choice: held out.)";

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

}  // namespace gt::cli
