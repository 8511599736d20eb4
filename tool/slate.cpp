// slate: a pick sheet for a file of games.
#include "engine/slate.hpp"

#include <ostream>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "engine/slate_sheet.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/calibration_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/season_read.hpp"

namespace gt {
namespace {

std::string Title(const SlateCommandOptions& options) {
    std::string title = options.games.BaseNameForMessage();
    const SlateChoice& c = options.choice;
    if (c.week) {
        title += (c.week->postseason ? ", postseason week " : ", regular-season week ") +
                 std::to_string(c.week->number);
    }
    if (c.from && c.to) {
        title += ", " + DateText(*c.from) + " to " + DateText(*c.to);
    } else if (c.from || c.to) {
        title += (c.from ? ", from " : ", to ") + DateText(c.from ? *c.from : *c.to);
    }
    return title;
}

int PrintSlate(const SlateCommandOptions& options, ToolContext& context) {
    const ToolPath dat = ResolvePath(context, options.dat);
    const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(dat));
    const CalibrationLoad load = LoadCalibration(context, options.calibration);
    if (load.failed) return 1;
    const Slate slate =
        BuildSlate(records, ReadSeasonCsvText(options.games, context.in), options.choice);
    PrintCsvFaults(context.err, options.games, slate.errors, slate.header);
    if (slate.fatal) return 1;
    const SlatePricing pricing{load.calibration ? &*load.calibration : nullptr, options.price};
    context.out << (options.csv ? SlateCsv(slate, options.bets_only, pricing)
                                : SlateSheet(slate, Title(options), options.bets_only, pricing));
    if (slate.skipped > 0) {
        context.err << kToolPrefix << options.games << ": "
                    << UnknownTeamsReport(slate, dat.TextForMessage());
    }
    if (!slate.errors.empty()) {
        context.err << kToolPrefix << Counted(slate.errors.size(), "fault") << " in "
                    << options.games << "; the other games are picked above\n";
    }
    return !slate.errors.empty() || (options.strict && slate.skipped > 0) ? 1 : 0;
}

}  // namespace

ToolCommand SlateCommand(SlateCommandOptions options) {
    CommandFiles files{{options.dat, options.games}, {ToolPath::StandardOutput()}, {}};
    if (options.calibration) files.inputs.push_back(*options.calibration);
    return {"slate", std::move(files),
            [options](ToolContext& context) { return PrintSlate(options, context); }};
}

}  // namespace gt

namespace gt::cli {
namespace {

constexpr std::string_view kSlateHelp = R"(
A pick sheet for every game of GAMES.csv, whose header names the columns home,
away (or visitor) and spread: the home team's line as a sportsbook writes it,
negative when it gives points, PK for a pick 'em, empty for no line. Other
columns are ignored, so a season file works: --week N takes its regular-season
week N (columns week and season_type), --week post1 (or "post 1"), post2 ...
the postseason's weeks of 7 days from its first game, as the backtest counts
them (date and season_type), --from and --to the games between two dates, both
included (date).

The bets come first, by the rule that gave them and then by edge, the predicted
margin against the spread; a key under the sheet says what each rule means.
Team names match as predict matches them. A game with a team that is not in
the ratings file is skipped, and the skipped games are counted on the standard
error, each such team named once. Where the file has home_points and
away_points, a game already played gets its score and the bet's result in the
CSV, and the sheet says that a ratings file may have seen those results. The
CSV carries each game's date, season and week where the file gives them, so
that grade finds the very game.

The exit status is 0 when every game was picked or skipped for a team not in
the ratings file (with --strict, 1 when any was skipped), 1 when a row is
refused.

With a calibration (the shipped one, or --calibration FILE) each game gets the
chances predict shows: to win, the model's and the line's, to cover and to
push, and the value of a bet on each side at --price ODDS (default -110);
where the file has home_moneyline and away_moneyline, their chance without the
vig and the value of each at the model's chance; where it has spread_open, the
value of the side the ratings like at the open beside the same side at the
close. A neutral column (1 at a neutral site) leaves out the home edge. The
CSV takes them as columns after bet_result.)";

}  // namespace

CommandLine DeclareSlate(CLI::App& tool) {
    struct Given {
        std::string games;
        std::optional<std::string> ratings;
        SlateChoice choice;
        bool bets_only = false, strict = false, csv = false;
        std::optional<std::string> calibration;
        int price = -110;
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
    AddPricing(slate, given->calibration, given->price);
    slate->footer(std::string(kSlateHelp));
    return {
        slate,
        {"slate GAMES.csv [--ratings FILE]", "[--week N | --week postN] [--from DATE] [--to DATE]",
         "[--bets-only] [--strict] [--csv]", "[--price ODDS] [--calibration FILE]"},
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
                                 .csv = given->csv,
                                 .calibration = CalibrationPath(given->calibration),
                                 .price = given->price});
        },
        "slate takes GAMES.csv, and a ratings file other than yours as --ratings FILE"};
}

}  // namespace gt::cli
