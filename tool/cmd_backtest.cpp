// backtest: the walk-forward test of the bet rules over seasons, with its bets and its picture
// on request; tune: the same walk over a grid of settings.
#include <langinfo.h>

#include <clocale>
#include <ostream>

#include "engine/backtest.hpp"
#include "engine/calibration.hpp"
#include "engine/calibration_report.hpp"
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
    RefuseStandardOutput(options.calibration, "--calibration", "the calibration");
    const auto seasons = ReadSeasons(options.seasons, context.in, context.err);
    if (!seasons) return 1;
    BacktestOptions run;
    run.from_week = options.from_week.value_or(kDefaultFromWeek);
    run.params = ParamsOf(options.model, seasons->size());
    // Only the defaults were chosen without the later seasons.
    const bool defaults = !options.model.ridge && !options.model.carry && !options.model.cap;
    if (defaults && seasons->size() > 1) run.held_out_from = kTunedLast + 1;
    const BacktestResult result = RunBacktest(*seasons, run);
    const auto [first, last] = options.train.value_or(std::pair{kTunedFirst, kTunedLast});
    const std::vector<CalibrationGame> games = CalibrationGames(result, *seasons);
    const std::optional<Calibration> calibration = FitCalibration(games, first, last);
    if (!calibration && (options.train || options.calibration)) {
        throw UsageError("no game of the training seasons " + std::to_string(first) + "-" +
                         std::to_string(last) + " was graded: there is nothing to calibrate on");
    }
    if (options.bets) WriteToolOutput(*options.bets, BetsCsv(result, *seasons), context);
    if (options.svg) WriteToolOutput(*options.svg, BacktestSvg(result), context);
    if (options.calibration) {
        WriteToolOutput(*options.calibration, CalibrationCsv(*calibration), context);
    }
    if (options.csv) {
        context.out << BacktestCsv(result);
        return 0;
    }
    context.out << BacktestReport(result, Utf8Locale());
    const auto held = calibration ? ScoreHeldOut(games, *calibration, last + 1) : std::nullopt;
    if (held) context.out << "\n" << ProbabilityReport(*held, *calibration);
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
    const TuneResult result =
        Tune(*seasons, options.first, options.last, DefaultGrid(), from_week, options.threads);
    context.out << (options.csv ? TuneCsv(result) : TuneReport(result, from_week));
    return 0;
}

}  // namespace

ToolCommand BacktestCommand(BacktestCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    if (options.bets) files.outputs.push_back(*options.bets);
    if (options.svg) files.outputs.push_back(*options.svg);
    if (options.calibration) files.outputs.push_back(*options.calibration);
    return {"backtest", std::move(files),
            [options](ToolContext& context) { return Backtest(options, context); }};
}

ToolCommand TuneCommand(TuneCommandOptions options) {
    CommandFiles files{options.seasons, {ToolPath::StandardOutput()}, {}};
    return {"tune", std::move(files),
            [options](ToolContext& context) { return Tune(options, context); }};
}

}  // namespace gt
