// backtest: the walk-forward test of the bet rules over seasons, with its bets and its picture
// on request; its command line, then its work.
#include "engine/backtest.hpp"

#include <langinfo.h>

#include <clocale>
#include <ostream>

#include "engine/backtest_report.hpp"
#include "engine/calibration.hpp"
#include "engine/calibration_report.hpp"
#include "engine/chart.hpp"
#include "engine/season_set.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/season_read.hpp"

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
    context.err << SkippedToPlayNote(*seasons);
    BacktestOptions run;
    run.from_week = options.from_week.value_or(kDefaultFromWeek);
    run.params = ParamsOf(options.model, seasons->size());
    // Only the defaults were chosen without the later seasons.
    const bool defaults = !options.model.ridge && !options.model.carry && !options.model.cap;
    if (defaults && seasons->size() > 1) run.held_out_from = kTunedLast + 1;
    const BacktestResult result = WithRatingsInRange([&] { return RunBacktest(*seasons, run); });
    const auto [first, last] = options.train.value_or(std::pair{kTunedFirst, kTunedLast});
    const std::vector<CalibrationGame> games = CalibrationGames(result, *seasons);
    const std::optional<Calibration> calibration = FitCalibration(games, first, last);
    if (!calibration && (options.train || options.calibration)) {
        throw UsageError("no game of the training seasons " + std::to_string(first) + "-" +
                         std::to_string(last) + " was graded: there is nothing to calibrate on");
    }
    const auto held = calibration ? ScoreHeldOut(games, *calibration, last + 1) : std::nullopt;
    if (options.bets) WriteToolOutput(*options.bets, BetsCsv(result, *seasons), context);
    if (options.svg) {
        WriteToolOutput(*options.svg, BacktestSvg(result, held ? &*held : nullptr), context);
    }
    if (options.calibration) {
        WriteToolOutput(*options.calibration, CalibrationCsv(*calibration), context);
    }
    if (options.csv) {
        context.out << BacktestCsv(result);
        return 0;
    }
    BacktestReportStyle style{Utf8Locale()};
    if (held) {
        style.calibration = &*calibration;
        style.probabilities = &*held;
    }
    context.out << BacktestReport(result, style);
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

}  // namespace gt

namespace gt::cli {
namespace {

constexpr std::string_view kBacktestHelp = R"(
Walk-forward: each week in date order is predicted from what was known before
its first date alone: the season's earlier games, and with several seasons the
ratings carried over from the season before (as fit does; the first season
only starts the carry-over and is not graded). The flags come from the covers
before the week, and the six bet rules are applied at the closing spread and
graded against the result; so is "edge > k", the side the model favours when
its margin differs from the line by more than k = 0, 3, 6 points. The postseason
is cut into weeks of 7 days. Weeks before --from-week N (default 4) are graded
apart, from the carried ratings alone. Per season: games, the margin error of
the model, the screen and the line, the bets, a chart of units by week; then
totals, those of the seasons after 2020 apart (held out: the defaults were
chosen on 2016-2020), and beside them the in-sample record, fitted on the whole
season, which looks ahead. --bets writes every graded bet as CSV, --svg the
picture of it all, each to a file: not to -, since the report is on the
standard output. The probabilities are calibrated on the walk-forward of the
--train seasons (default 2016-2020): the spread of the screen margin's error
and of the line's, push rates at whole-number spreads, and the chance of
covering by the model's edge; the seasons after them are scored on it (Brier
score, log loss, reliability). --calibration writes it, as predict and slate
read it.)";

}  // namespace

CommandLine DeclareBacktest(CLI::App& tool) {
    struct Given {
        std::vector<std::string> seasons;
        std::optional<double> from_week;
        ModelGiven model;
        bool csv = false;
        std::string bets, svg, train, calibration;
    };
    auto given = std::make_shared<Given>();
    auto* back = tool.add_subcommand("backtest", "an honest walk-forward test of the bet rules");
    back->add_option("SEASON.csv", given->seasons, "season results, any number (-: standard input)")
        ->required();
    AddNumber(back, "--from-week", given->from_week, kWeekOption,
              "first regular-season week graded", "N");
    AddModel(back, given->model);
    back->add_flag("--csv", given->csv, "CSV rows for a spreadsheet");
    auto* bets =
        back->add_option("--bets", given->bets, "every graded bet as CSV")->type_name("FILE.csv");
    auto* svg = back->add_option("--svg", given->svg, "the picture as SVG")->type_name("FILE.svg");
    auto* train = AddTraining(back, given->train);
    auto* calibration =
        back->add_option("--calibration", given->calibration, "the probabilities' calibration")
            ->type_name("OUT.csv");
    back->footer(std::string(kBacktestHelp));
    return {back,
            {"backtest SEASON.csv... [--from-week N]", "[--ridge L] [--carry R] [--cap C]",
             "[--csv] [--bets FILE.csv] [--svg FILE.svg]",
             "[--train FIRST-LAST] [--calibration OUT.csv]"},
            [given, bets, svg, train, calibration] {
                return BacktestCommand(
                    {.seasons = SeasonPaths(given->seasons),
                     .from_week = Whole(given->from_week),
                     .model = {given->model.ridge, given->model.carry, given->model.cap},
                     .csv = given->csv,
                     .bets = *bets ? std::optional(ToolPath::CsvOutput(given->bets)) : std::nullopt,
                     .svg = *svg ? std::optional(ToolPath::CsvOutput(given->svg)) : std::nullopt,
                     .train = *train ? TrainingRange(given->train) : std::nullopt,
                     .calibration = *calibration
                                        ? std::optional(ToolPath::CsvOutput(given->calibration))
                                        : std::nullopt});
            }};
}

}  // namespace gt::cli
