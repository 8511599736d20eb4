// The command lines of predict and slate: the picks of the Matchups screen from the shell.
#include <memory>

#include "app/ratings_tool.hpp"
#include "season/commands.hpp"

namespace gt::cli {
namespace {

constexpr std::string_view kPredictHelp = R"(
Shows what the Matchups screen shows for HOME and VISITOR of FILE.DAT with PTS
typed under "Points Favored" on one side (none: a pick 'em), then why: both
edges and margins, the rule that gave the bet or why none did, and the flip
spreads, the ranges of spread over which the pick is each team or no bet.
Names match ignoring case, exactly or by a unique beginning, among the 195
teams the screen lists.)";

constexpr std::string_view kSlateHelp = R"(
A pick sheet for every game of GAMES.csv, whose header names the columns home,
away and spread (the spread from the home team's side, negative when it is
favoured, empty for no line; other columns are ignored, so a season file
works). --week N takes the regular-season week N of a file with week and
season_type columns. Rows are sorted by edge, the predicted margin against the
spread, biggest first. Team names must be those of FILE.DAT (ignoring case); a
game with a team the file lacks is reported by its line, the others are still
picked, and the exit status is then 1.)";

}  // namespace

CommandLine DeclarePredict(CLI::App& tool) {
    struct Given {
        std::string dat, home, visitor, home_fav, vis_fav;
        std::optional<double> home_points, vis_points;  // checked; the text goes on as typed
    };
    auto given = std::make_shared<Given>();
    auto* pred =
        tool.add_subcommand("predict", "a matchup as the Matchups screen shows it, and why");
    pred->add_option("FILE.DAT", given->dat, "ratings file")->required();
    pred->add_option("HOME", given->home, "home team")->required();
    pred->add_option("VISITOR", given->visitor, "visiting team")->required();
    auto* home_fav = AddNumber(pred, "--home-fav", given->home_points, kPointsOption,
                               "points the home team is favoured by", "PTS")
                         ->each([given](const std::string& text) { given->home_fav = text; });
    auto* vis_fav = AddNumber(pred, "--vis-fav", given->vis_points, kPointsOption,
                              "points the visitor is favoured by", "PTS")
                        ->each([given](const std::string& text) { given->vis_fav = text; });
    home_fav->excludes(vis_fav);
    pred->footer(std::string(kPredictHelp));
    return {pred,
            {"predict FILE.DAT HOME VISITOR [--home-fav PTS | --vis-fav PTS]"},
            [given, home_fav, vis_fav] {
                return PredictCommand(
                    {.dat = ToolPath::File(given->dat),
                     .home = given->home,
                     .visitor = given->visitor,
                     .home_fav = *home_fav ? std::optional(given->home_fav) : std::nullopt,
                     .vis_fav = *vis_fav ? std::optional(given->vis_fav) : std::nullopt});
            }};
}

CommandLine DeclareSlate(CLI::App& tool) {
    struct Given {
        std::string dat, games;
        std::optional<double> week;
        bool csv = false;
    };
    auto given = std::make_shared<Given>();
    auto* slate = tool.add_subcommand("slate", "a pick sheet for a file of games");
    slate->add_option("FILE.DAT", given->dat, "ratings file")->required();
    slate
        ->add_option("GAMES.csv", given->games,
                     "games: home, away, spread columns (-: standard input)")
        ->required();
    AddNumber(slate, "--week", given->week, kWeekOption, "regular-season week N only", "N");
    slate->add_flag("--csv", given->csv, "CSV rows for a spreadsheet");
    slate->footer(std::string(kSlateHelp));
    return {slate, {"slate FILE.DAT GAMES.csv [--week N] [--csv]"}, [given] {
                return SlateCommand({.dat = ToolPath::File(given->dat),
                                     .games = ToolPath::CsvInput(given->games),
                                     .week = Whole(given->week),
                                     .csv = given->csv});
            }};
}

}  // namespace gt::cli
