// The command lines of fit and backtest.
#include <memory>

#include "app/ratings_tool.hpp"
#include "season/commands.hpp"

namespace gt::cli {
namespace {

constexpr std::string_view kFitHelp = R"(
Fits offense and defense from every score of SEASON.csv by least squares,
points(A against B) = mu + h * (A at home) + offense[A] - defense[B], each team
shrunk towards its division's mean by a ridge L (unless given, chosen from
0.25, 0.5, 1, 2, 3, 5, 8 by 5-fold cross-validation on game margins, game k of
the file held out in fold k mod 5). The ratings are centred so that those
written average 25 and rounded. HF, HD, RD, RF are 1 where the team covered the
closing spread in at least 3 games of that situation (home favourite, home
underdog, road underdog, road favourite; no neutral sites, no pick 'ems) and in
more than half of the decided ones. Without --order, OUT.DAT holds every FBS
team and the FCS teams with the most games, 195 in all, sorted by name; with
it, the records of FILE.DAT in their order, each team of the season refitted
and every other record kept as it was. OUT.DAT is replaced in one step.)";

constexpr std::string_view kBacktestHelp = R"(
Walk-forward: for each week in date order the ratings are fitted afresh on the
games played before its first date (the ridge chosen on those games alone), the
flags taken from the covers before it, and the six bet rules applied at the
closing spread and graded against the result. The regular-season weeks are the
file's; the postseason is cut into weeks of 7 days from its first game. Weeks
before --from-week N (default 4) are not graded: after three weeks a team has
two or three games. A game is graded only when both teams have an earlier game.
Beside the season's figures stands the in-sample record, ratings and flags
fitted on the whole season as the bundled file is: it looks ahead.)";

}  // namespace

CommandLine DeclareFit(CLI::App& tool) {
    struct Given {
        std::string season, out, order;
        std::optional<int> through;
        std::optional<double> ridge;
    };
    auto given = std::make_shared<Given>();
    auto* fit = tool.add_subcommand("fit", "ratings fitted from a season's results");
    fit->add_option("SEASON.csv", given->season, "season results (-: standard input)")->required();
    fit->add_option("OUT.DAT", given->out, "ratings file to write")->required();
    AddDate(fit, "--through", given->through, "only games before this date");
    AddNumber(fit, "--ridge", given->ridge, kRidgeOption, "the ridge lambda (default: by CV)", "L");
    auto* order = fit->add_option("--order", given->order, "keep this file's records and order")
                      ->type_name("FILE.DAT");
    fit->footer(std::string(kFitHelp));
    return {fit,
            {"fit SEASON.csv OUT.DAT [--through DATE]", "[--ridge L] [--order FILE.DAT]"},
            [given, order] {
                return FitCommand(
                    {.season = ToolPath::CsvInput(given->season),
                     .dat = ToolPath::File(given->out),
                     .through = given->through,
                     .ridge = given->ridge,
                     .order = *order ? std::optional(ToolPath::File(given->order)) : std::nullopt});
            }};
}

CommandLine DeclareBacktest(CLI::App& tool) {
    struct Given {
        std::string season;
        std::optional<double> from_week;
        bool csv = false;
    };
    auto given = std::make_shared<Given>();
    auto* back = tool.add_subcommand("backtest", "an honest walk-forward test of the bet rules");
    back->add_option("SEASON.csv", given->season, "season results (-: standard input)")->required();
    AddNumber(back, "--from-week", given->from_week, kWeekOption,
              "first regular-season week graded", "N");
    back->add_flag("--csv", given->csv, "CSV rows for a spreadsheet");
    back->footer(std::string(kBacktestHelp));
    return {back, {"backtest SEASON.csv [--from-week N] [--csv]"}, [given] {
                return BacktestCommand({.season = ToolPath::CsvInput(given->season),
                                        .from_week = Whole(given->from_week),
                                        .csv = given->csv});
            }};
}

}  // namespace gt::cli
