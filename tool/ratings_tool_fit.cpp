// The command lines of fit and backtest: ratings from the results of seasons, and the honest
// record of their bets.
#include <memory>
#include <vector>

#include "tool/commands.hpp"
#include "tool/ratings_tool.hpp"

namespace gt::cli {
namespace {

constexpr std::string_view kFitHelp = R"(
Fits offense and defense from every score of the seasons by least squares,
points(A against B) = mu + h * (A at home) + offense[A] - defense[B]. With one
season each team is shrunk towards its division's mean by a ridge L (unless
given, chosen from 0.25, 0.5, 1, 2, 3, 5, 8 by 5-fold cross-validation, game k
of the file in fold k mod 5). With several, in any order, each season starts
from the last one's final ratings drawn towards their division's mean by the
carry-over R, and the ridge pulls towards those (defaults L 3, R 0.75, margins
capped at C 55 points for fitting; --cap 0 for none). The ratings written are
those of the last season, centred to average 25 and rounded. HF, HD, RD, RF are
1 where the team covered the closing spread of that season in at least 3 games
of the situation (no neutral sites, no pick 'ems) and in more than half of the
decided ones. The file holds every FBS team and the FCS teams with the most
games, 195 in all, sorted by name; with --order, the records of FILE.DAT in
their order, the teams of the season refitted and the rest kept as they were.
It is replaced in one step: FILE.DAT of -o, or else the ratings file gridtip
opens, the old one kept beside it as GTPSCF93.DAT.bak. --through DATE takes
the games up to and including DATE, --before DATE those before it.)";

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

std::vector<ToolPath> SeasonPaths(const std::vector<std::string>& names) {
    std::vector<ToolPath> paths;
    for (const std::string& name : names) paths.push_back(ToolPath::CsvInput(name));
    return paths;
}

void AddModel(CLI::App* command, ModelGiven& model) {
    AddNumber(command, "--ridge", model.ridge, kRidgeOption, "the ridge lambda", "L");
    AddNumber(command, "--carry", model.carry, kCarryOption, "carry-over from season to season",
              "R");
    AddNumber(command, "--cap", model.cap, kCapOption, "margins capped at C for fitting (0: none)",
              "C");
}

CommandLine DeclareFit(CLI::App& tool) {
    struct Given {
        std::vector<std::string> seasons;
        std::string out, order;
        std::optional<int> through, before;
        ModelGiven model;
        bool quiet = false;
    };
    auto given = std::make_shared<Given>();
    auto* fit = tool.add_subcommand("fit", "ratings fitted from the results of seasons");
    fit->add_option("SEASON.csv", given->seasons, "season results, any number (-: standard input)")
        ->required();
    auto* out = fit->add_option("-o,--output", given->out,
                                "ratings file to write (default: yours, the one gridtip opens)")
                    ->type_name("FILE.DAT");
    AddDate(fit, "--through", given->through, "only games up to this date");
    AddDate(fit, "--before", given->before, "only games before this date");
    AddModel(fit, given->model);
    auto* order = fit->add_option("--order", given->order, "keep this file's records and order")
                      ->type_name("FILE.DAT");
    fit->add_flag("-q,--quiet", given->quiet, "no report, only warnings and faults");
    fit->footer(std::string(kFitHelp));
    return {fit,
            {"fit SEASON.csv... [-o FILE.DAT] [-q]", "[--through DATE | --before DATE]",
             "[--ridge L] [--carry R] [--cap C] [--order FILE.DAT]"},
            [given, out, order] {
                if (given->through && given->before) {
                    throw UsageError("--through and --before both say where to stop; give one");
                }
                std::optional<int> until = given->before;
                if (given->through) until = *given->through + 1;
                return FitCommand(
                    {.seasons = SeasonPaths(given->seasons),
                     .dat = *out ? ToolPath::File(given->out) : ToolPath::UserRatings(),
                     .before = until,
                     .model = {given->model.ridge, given->model.carry, given->model.cap},
                     .order = *order ? std::optional(ToolPath::File(given->order)) : std::nullopt,
                     .quiet = given->quiet});
            }};
}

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
