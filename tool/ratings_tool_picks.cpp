// The command lines of predict and slate: the picks of the Matchups screen from the shell.
#include <memory>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "tool/calibration_file.hpp"
#include "tool/commands.hpp"
#include "tool/ratings_tool.hpp"

namespace gt::cli {
namespace {

constexpr std::string_view kPredictHelp = R"(
Shows what the Matchups screen shows for HOME against VISITOR, then why: both
edges and margins, the rule that gave the bet or why none did, and the flip
spreads, the ranges of spread over which the pick is each team or no bet. Team
names match ignoring case, exactly or by a unique beginning, among the 195
teams the screen lists.

S is the home team's line as a sportsbook writes it: -3 means that the home
team gives 3 points, +3 that it gets 3, 0 or PK a pick 'em. --home-fav and
--vis-fav take what the screen takes under "Points Favored" on the favourite's
side instead. Without any of the three, the game is a pick 'em.

Then the chances, from a calibration fitted on the backtest's training seasons
(the shipped one unless --calibration FILE): each team's chance to win, the
model's and the line's, and the money lines' without the bookmaker's margin
with --moneyline HOME/AWAY (American odds, -150/+130); the chance of a push at
the spread; the chance that each side covers, as far as the record supports
it; and at --price ODDS (default -110) the break-even and the value of a
1-unit bet on each side, and on each money line at the model's chance.)";

constexpr std::string_view kSlateHelp = R"(
A pick sheet for every game of GAMES.csv, whose header names the columns home,
away (or visitor) and spread: the home team's line as a sportsbook writes it,
negative when it gives points, PK for a pick 'em, empty for no line. Other
columns are ignored, so a season file works: --week N takes its regular-season
week N (columns week and season_type), --week post1, post2 ... the postseason's
weeks of 7 days from its first game, as the backtest counts them (date and
season_type), --from and --to the games between two dates, both included
(date).

The bets come first, by the rule that gave them and then by edge, the predicted
margin against the spread; a key under the sheet says what each rule means.
Team names match as predict matches them. A game with a team that is not in
the ratings file is skipped, and the skipped games are listed once, by team,
on the standard error. Where the file has home_points and away_points, a game
already played gets its score and the bet's result in the CSV.

The exit status is 0 when every game was picked or skipped for a team not in
the ratings file (with --strict, 1 when any was skipped), 1 when a row is
refused.)";

// --home-fav and --vis-fav: the points typed on the screen's side of a favourite, never negative.
CLI::Option* AddFavoured(CLI::App* command, const std::string& name, std::string& text,
                         const std::string& help) {
    return command->add_option(name, text, help)
        ->type_name("PTS")
        ->check(CLI::Validator(
            [name](std::string& value) {
                std::string problem;
                const auto points = ParseOptionNumber(value, kPointsOption, problem);
                if (points && *points < 0) {
                    return QuoteForMessage(value) + " is negative; " + name +
                           " takes the points a favourite gives, 0 or more. For the home "
                           "team's line as a sportsbook writes it, use --spread (-3: the home "
                           "team gives 3 points, +3: it gets 3)";
                }
                return problem;
            },
            ""));
}

// --calibration FILE and --price ODDS, for predict and slate.
void AddPricing(CLI::App* command, std::optional<std::string>& calibration, int& price) {
    command
        ->add_option("--calibration", calibration,
                     "the probabilities' calibration (default: the one shipped)")
        ->type_name("FILE");
    command->add_option("--price", "the price of a bet on the spread, American odds (-110)")
        ->type_name("ODDS")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                ParseAmericanOdds(text, problem);
                return problem;
            },
            ""))
        ->each([&price](const std::string& text) {
            std::string problem;
            price = *ParseAmericanOdds(text, problem);
        });
}

std::optional<ToolPath> CalibrationPath(const std::optional<std::string>& file) {
    return file ? std::optional(ToolPath::CsvInput(*file)) : std::nullopt;
}

}  // namespace

CommandLine DeclarePredict(CLI::App& tool) {
    struct Given {
        std::string home, visitor, home_fav, vis_fav;
        std::optional<std::string> ratings, spread, calibration;
        int price = -110;
        std::optional<MoneyLines> moneyline;
    };
    auto given = std::make_shared<Given>();
    auto* pred =
        tool.add_subcommand("predict", "a matchup as the Matchups screen shows it, and why");
    pred->add_option("HOME", given->home, "home team")->required();
    pred->add_option("VISITOR", given->visitor, "visiting team")->required();
    AddRatings(pred, given->ratings);
    auto* spread = AddSpread(pred, given->spread);
    auto* home_fav = AddFavoured(pred, "--home-fav", given->home_fav,
                                 "points the home team is favoured by, as on the screen");
    auto* vis_fav = AddFavoured(pred, "--vis-fav", given->vis_fav,
                                "points the visitor is favoured by, as on the screen");
    AddPricing(pred, given->calibration, given->price);
    pred->add_option("--moneyline", "the money lines on offer, American odds")
        ->type_name("HOME/AWAY")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                ParseMoneyLines(text, problem);
                return problem;
            },
            ""))
        ->each([given](const std::string& text) {
            std::string problem;
            given->moneyline = ParseMoneyLines(text, problem);
        });
    pred->footer(std::string(kPredictHelp));
    return {
        pred,
        {"predict HOME VISITOR [--ratings FILE]", "[--spread S | --home-fav PTS | --vis-fav PTS]",
         "[--price ODDS] [--moneyline HOME/AWAY]", "[--calibration FILE]"},
        [given, spread, home_fav, vis_fav] {
            if ((*spread ? 1 : 0) + (*home_fav ? 1 : 0) + (*vis_fav ? 1 : 0) > 1) {
                throw UsageError(
                    "give the spread once: --spread, --home-fav or --vis-fav, not two of them");
            }
            SpreadTexts typed;
            if (given->spread) typed = SpreadFields(*given->spread);
            if (*home_fav) typed.homeFav = given->home_fav;
            if (*vis_fav) typed.visFav = given->vis_fav;
            return PredictCommand({.dat = RatingsPath(given->ratings),
                                   .home = given->home,
                                   .visitor = given->visitor,
                                   .spread = typed,
                                   .calibration = CalibrationPath(given->calibration),
                                   .price = given->price,
                                   .moneyline = given->moneyline});
        },
        "predict takes HOME VISITOR, and a ratings file other than yours as --ratings FILE"};
}

CommandLine DeclareSlate(CLI::App& tool) {
    struct Given {
        std::string games;
        std::optional<std::string> ratings;
        SlateChoice choice;
        bool bets_only = false, strict = false, csv = false;
    };
    auto given = std::make_shared<Given>();
    auto* slate = tool.add_subcommand("slate", "a pick sheet for a week's games, the bets first");
    slate->add_option("GAMES.csv", given->games, "games: home, away, spread (-: standard input)")
        ->required();
    AddRatings(slate, given->ratings);
    AddWeek(slate, given->choice.week);
    AddDate(slate, "--from", given->choice.from, "games on this date or later");
    AddDate(slate, "--to", given->choice.to, "games on this date or earlier");
    slate->add_flag("--bets-only", given->bets_only, "only the games with a bet");
    slate->add_flag("--strict", given->strict, "exit 1 when a game is skipped");
    slate->add_flag("--csv", given->csv, "CSV rows for a spreadsheet");
    slate->footer(std::string(kSlateHelp));
    return {
        slate,
        {"slate GAMES.csv [--ratings FILE]", "[--week N | --week postN] [--from DATE] [--to DATE]",
         "[--bets-only] [--strict] [--csv]"},
        [given] {
            const SlateChoice& c = given->choice;
            if (c.from && c.to && *c.from > *c.to) {
                throw UsageError("--from " + DateText(*c.from) + " is after --to " +
                                 DateText(*c.to));
            }
            return SlateCommand({.dat = RatingsPath(given->ratings),
                                 .games = ToolPath::CsvInput(given->games),
                                 .choice = c,
                                 .bets_only = given->bets_only,
                                 .strict = given->strict,
                                 .csv = given->csv});
        },
        "slate takes GAMES.csv, and a ratings file other than yours as --ratings FILE"};
}

}  // namespace gt::cli
