// backtest: the walk-forward test of the bet rules over seasons, with its bets and its picture
// on request; tune: the same walk over a grid of settings.
#include <langinfo.h>

#include <clocale>
#include <ostream>

#include "base/errors.hpp"
#include "engine/backtest.hpp"
#include "engine/backtest_report.hpp"
#include "engine/chart.hpp"
#include "engine/season_set.hpp"
#include "engine/tune.hpp"
#include "tool/commands.hpp"

namespace gt {
namespace {

// Block characters for the chart where the terminal's locale can show them.
bool Utf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const std::string codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

// A rating of a fit outside the 16 bits of a ratings file ends the command as it ends fit;
// nothing has been written by then.
template <typename Work>
auto RatingsInRange(Work work) {
    try {
        return work();
    } catch (const RuntimeError& e) {
        throw ToolFailure(std::string("a rating does not fit in 16 bits (") + e.what() + ")");
    }
}

// The report is always on the standard output, so the bets and the picture each need a file.
void RefuseStandardOutput(const std::optional<ToolPath>& path, std::string_view option,
                          std::string_view what) {
    if (path && path->IsStandardStream()) {
        throw UsageError("\"-\" for " + std::string(option) + " is refused: " + std::string(what) +
                         " would be mixed with the report on the standard output; name a file "
                         "(./- for one called -)");
    }
}

int Backtest(const BacktestCommandOptions& options, ToolContext& context) {
    RefuseStandardOutput(options.bets, "--bets", "the bets");
    RefuseStandardOutput(options.svg, "--svg", "the picture");
    const auto seasons = ReadSeasons(options.seasons, context.in, context.err);
    if (!seasons) return 1;
    BacktestOptions run;
    run.from_week = options.from_week.value_or(kDefaultFromWeek);
    run.params = ParamsOf(options.model, seasons->size());
    // Only the defaults were chosen without the later seasons.
    const bool defaults = !options.model.ridge && !options.model.carry && !options.model.cap;
    if (defaults && seasons->size() > 1) run.held_out_from = kTunedLast + 1;
    const BacktestResult result = RatingsInRange([&] { return RunBacktest(*seasons, run); });
    if (options.bets) WriteToolOutput(*options.bets, BetsCsv(result, *seasons), context);
    if (options.svg) WriteToolOutput(*options.svg, BacktestSvg(result), context);
    context.out << (options.csv ? BacktestCsv(result) : BacktestReport(result, Utf8Locale()));
    return 0;
}

int Tune(const TuneCommandOptions& options, ToolContext& context) {
    const auto seasons = ReadSeasons(options.seasons, context.in, context.err);
    if (!seasons) return 1;
    int in_range = 0;
    for (const SeasonFile& s : *seasons)
        in_range += s.year >= options.first && s.year <= options.last;
    if (in_range == 0) {
        throw UsageError("no season given is in the training range " +
                         std::to_string(options.first) + "-" + std::to_string(options.last));
    }
    const int from_week = options.from_week.value_or(kDefaultFromWeek);
    const TuneResult result = RatingsInRange([&] {
        return Tune(*seasons, options.first, options.last, DefaultGrid(), from_week,
                    options.threads);
    });
    if (const auto why = NothingToChooseOn(result, *seasons, from_week)) throw ToolFailure(*why);
    context.out << (options.csv ? TuneCsv(result) : TuneReport(result, from_week));
    return 0;
}

}  // namespace

ToolCommand BacktestCommand(BacktestCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    if (options.bets) files.outputs.push_back(*options.bets);
    if (options.svg) files.outputs.push_back(*options.svg);
    return {"backtest", std::move(files),
            [options](ToolContext& context) { return Backtest(options, context); }};
}

ToolCommand TuneCommand(TuneCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    return {"tune", std::move(files),
            [options](ToolContext& context) { return Tune(options, context); }};
}

}  // namespace gt
