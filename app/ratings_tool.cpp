// gridtip-ratings: the ratings file to and from CSV, its check, and the season commands: ratings
// fitted from results, a pick explained, a week's slate and a walk-forward backtest. This file is
// only the command line and what the program around the commands knows; the commands are in
// season/.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "app/build_config.hpp"
#include "app/data_dir.hpp"
#include "base/message_text.hpp"
#include "season/commands.hpp"
#include "season/options.hpp"
#include "season/season.hpp"

namespace {

constexpr std::string_view kSynopsis = R"(Usage:
  gridtip-ratings export FILE.DAT [OUT.csv]
  gridtip-ratings import [--allow-empty] IN.csv FILE.DAT
  gridtip-ratings check FILE.DAT
  gridtip-ratings fit SEASON.csv OUT.DAT [--through DATE] [--ridge L] [--order FILE.DAT]
  gridtip-ratings predict FILE.DAT HOME VISITOR [--home-fav PTS | --vis-fav PTS]
  gridtip-ratings slate FILE.DAT GAMES.csv [--week N] [--csv]
  gridtip-ratings backtest SEASON.csv [--from-week N] [--csv]
  gridtip-ratings season GAMES.csv LINES.csv [-o SEASON.csv] [--upcoming] [-q]
  gridtip-ratings [COMMAND] --help

A file name beginning with - can be given after --. Where a CSV file is read or
written, - is the standard input or output (./- is a file of that name). No
output may be one of the inputs; numbers are written in decimal.
)";

constexpr std::string_view kExportHelp = R"(
Writes every record as CSV, to OUT.csv or to the standard output. The header is
name,offense,defense,hf,hd,rd,rf; one line per record in record order. Names are
UTF-8 (code page 437 characters as their Unicode glyphs), without their trailing
blanks and trailing NULs, and quoted when they hold a comma, a quote, a line
break, or begin with a blank. Bytes after the last whole record are not
exported; a warning says so.)";

constexpr std::string_view kImportHelp = R"(
Replaces FILE.DAT with the records of IN.csv, in row order. The header is
required; every row has exactly 7 fields; a name has at most 24 code page 437
characters and no control characters; a rating is a whole number in
-32768..32767 written as digits with an optional sign (no blanks, no decimal
point). Names are padded with blanks, so a name that ended in NULs in the file
comes back ending in blanks. Nothing is written unless every row is good: each
fault is reported with its line and field and FILE.DAT is left as it was. A
CSV of the header alone is refused, as it would empty FILE.DAT, unless
--allow-empty is given. The file is replaced in one step (a temporary file
beside it, synced, then renamed over it) and keeps its permissions; when
FILE.DAT is a symbolic link, the file it points to is replaced and the link
stays.)";

constexpr std::string_view kCheckHelp = R"(
Reports the record count and whatever would surprise a user: a length that is
not whole records, a count other than the 195 teams the lists show, empty or
NUL names, control characters in names, duplicate names, HF/HD/RD/RF other than
0 or 1, and offense or defense outside 0..99.

Only regular files are read (no FIFOs, devices or directories): a ratings file of
at most 1179647 bytes (32767 records and part of one more), a CSV of at most
8388608 bytes.)";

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

constexpr std::string_view kSeasonHelp = R"(
Makes a season file from the games and lines exports of the CollegeFootballData
service, saved as CSV. A team is FBS when a row of GAMES.csv gives it an FBS
conference, else FCS when one gives it an FCS conference; a game is kept when
both teams are one or the other and both scores are there (with --upcoming also
when neither is: a slate to pick). The date is the first ten characters of
start_date; games are in date order, then by game_id. The spread is the median
over the rows of LINES.csv for the game that have one, from the home team's
side; empty when there is none. Names are those of the season files (Miami (FL),
Hawaii, San Jose State, ...); another name of more than 24 characters or not
ASCII is refused. LINES.csv must be of the same season. Nothing is written
unless both files are good; the report line goes to the standard error when the
season goes to the standard output.)";

int Usage(std::string_view problem, std::string_view command) {
    return gt::ReportUsageError(std::cerr, problem, command);
}

// A numeric option, checked in our own words as every other: finite, in range, in decimal.
CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::optional<double>& value,
                       const gt::NumberOption& kind, const std::string& help,
                       const std::string& type) {
    return command->add_option(name, help)
        ->type_name(type)
        ->check(CLI::Validator(
            [kind](std::string& text) {
                std::string problem;
                gt::ParseOptionNumber(text, kind, problem);
                return problem;
            },
            type))
        ->each([&value, kind](const std::string& text) {
            std::string problem;
            value = gt::ParseOptionNumber(text, kind, problem);
        });
}

std::optional<int> Whole(const std::optional<double>& value) {
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

std::string CheckDate(const std::string& text) {
    return gt::ParseDate(text) ? std::string()
                               : gt::QuoteForMessage(text) + " is not a date YYYY-MM-DD";
}

}  // namespace

static int Run(int argc, char** argv) {
    CLI::App app(
        "Converts, checks and fits the Gridtip ratings file (GTPSCF93.DAT: 36-byte\n"
        "records of a 24-character name and six 16-bit ratings), and explains, lists\n"
        "and backtests its picks.",
        "gridtip-ratings");
    app.require_subcommand(1);
    app.footer(std::string(kSynopsis) +
               "\nExit status: 0 success (check: no problems), 1 failure (check: problems found\n"
               "or the file cannot be read; an input fault is reported with its line and\n"
               "field), 2 wrong usage. Export, import and check:\n" +
               std::string(kExportHelp) + "\n" + std::string(kImportHelp) + "\n" +
               std::string(kCheckHelp));

    std::string dat, csv_path, out_path, season, home, visitor, games;

    auto* exp = app.add_subcommand("export", "the ratings file as CSV");
    exp->add_option("FILE.DAT", dat, "ratings file")->required();
    auto* exp_out = exp->add_option("OUT.csv", csv_path, "CSV file (default: standard output)");
    exp->footer(std::string(kExportHelp));

    auto* imp = app.add_subcommand("import", "a ratings file from CSV");
    imp->add_option("IN.csv", csv_path, "CSV file (-: standard input)")->required();
    imp->add_option("FILE.DAT", dat, "ratings file to replace")->required();
    bool allow_empty = false;
    imp->add_flag("--allow-empty", allow_empty, "a CSV of the header alone empties FILE.DAT");
    imp->footer(std::string(kImportHelp));

    auto* chk = app.add_subcommand("check", "what in a ratings file would surprise a user");
    chk->add_option("FILE.DAT", dat, "ratings file")->required();
    chk->footer(std::string(kCheckHelp));

    std::string through, order;
    std::optional<double> ridge;
    auto* fit = app.add_subcommand("fit", "ratings fitted from a season's results");
    fit->add_option("SEASON.csv", season, "season results (-: standard input)")->required();
    fit->add_option("OUT.DAT", out_path, "ratings file to write")->required();
    auto* fit_through = fit->add_option("--through", through, "only games before this date")
                            ->type_name("DATE")
                            ->check(CLI::Validator(CheckDate, "YYYY-MM-DD"));
    AddNumber(fit, "--ridge", ridge, gt::kRidgeOption, "the ridge lambda (default: by CV)", "L");
    auto* fit_order = fit->add_option("--order", order, "keep this file's records and order")
                          ->type_name("FILE.DAT");
    fit->footer(std::string(kFitHelp));

    std::string home_fav, vis_fav;
    std::optional<double> home_points, vis_points;  // checked; the text goes on as typed
    auto* pred =
        app.add_subcommand("predict", "a matchup as the Matchups screen shows it, and why");
    pred->add_option("FILE.DAT", dat, "ratings file")->required();
    pred->add_option("HOME", home, "home team")->required();
    pred->add_option("VISITOR", visitor, "visiting team")->required();
    auto* pred_home = AddNumber(pred, "--home-fav", home_points, gt::kPointsOption,
                                "points the home team is favoured by", "PTS")
                          ->each([&home_fav](const std::string& text) { home_fav = text; });
    auto* pred_vis = AddNumber(pred, "--vis-fav", vis_points, gt::kPointsOption,
                               "points the visitor is favoured by", "PTS")
                         ->each([&vis_fav](const std::string& text) { vis_fav = text; });
    pred_home->excludes(pred_vis);
    pred->footer(std::string(kPredictHelp));

    std::optional<double> week;
    bool slate_csv = false;
    auto* slate = app.add_subcommand("slate", "a pick sheet for a file of games");
    slate->add_option("FILE.DAT", dat, "ratings file")->required();
    slate->add_option("GAMES.csv", games, "games: home, away, spread columns (-: standard input)")
        ->required();
    AddNumber(slate, "--week", week, gt::kWeekOption, "regular-season week N only", "N");
    slate->add_flag("--csv", slate_csv, "CSV rows for a spreadsheet");
    slate->footer(std::string(kSlateHelp));

    std::optional<double> from_week;
    bool backtest_csv = false;
    auto* back = app.add_subcommand("backtest", "an honest walk-forward test of the bet rules");
    back->add_option("SEASON.csv", season, "season results (-: standard input)")->required();
    AddNumber(back, "--from-week", from_week, gt::kWeekOption, "first regular-season week graded",
              "N");
    back->add_flag("--csv", backtest_csv, "CSV rows for a spreadsheet");
    back->footer(std::string(kBacktestHelp));

    std::string games_export, lines_export, season_out;
    bool upcoming = false, quiet = false;
    auto* source = app.add_subcommand("season", "a season file from the usual data source");
    source->add_option("GAMES.csv", games_export, "its games export (-: standard input)")
        ->required();
    source->add_option("LINES.csv", lines_export, "its lines export (-: standard input)")
        ->required();
    auto* source_out = source
                           ->add_option("-o,--output", season_out,
                                        "season file to write (default, -: standard output)")
                           ->type_name("SEASON.csv");
    source->add_flag("--upcoming", upcoming, "keep the games still to play, with no points");
    source->add_flag("-q,--quiet", quiet, "no report line");
    source->footer(std::string(kSeasonHelp));

    // CLI11 says only that a command is missing; a mistyped one is named, escaped.
    if (argc > 1) {
        const std::string_view first = argv[1];
        if (first.starts_with("-") && first != "--" && first != "--help" && first != "-h") {
            return Usage("unknown option " + gt::QuoteForMessage(first), "");
        }
        const auto& commands = app.get_subcommands([](const CLI::App*) { return true; });
        const bool known = std::any_of(commands.begin(), commands.end(),
                                       [&](const CLI::App* c) { return c->get_name() == first; });
        if (!first.starts_with("-") && !known) {
            return Usage("unknown command " + gt::QuoteForMessage(first), "");
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        std::string command;
        for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
        return Usage(e.what(), command);
    }

    using gt::ToolPath;
    std::optional<gt::ToolCommand> command;
    if (*exp) {
        command = gt::ExportCommand(
            {.dat = ToolPath::File(dat),
             .csv = *exp_out ? ToolPath::CsvOutput(csv_path) : ToolPath::StandardOutput()});
    } else if (*imp) {
        command = gt::ImportCommand({.csv = ToolPath::CsvInput(csv_path),
                                     .dat = ToolPath::File(dat),
                                     .allow_empty = allow_empty});
    } else if (*chk) {
        command = gt::CheckCommand({.dat = ToolPath::File(dat)});
    } else if (*fit) {
        command = gt::FitCommand(
            {.season = ToolPath::CsvInput(season),
             .dat = ToolPath::File(out_path),
             .through = *fit_through ? gt::ParseDate(through) : std::nullopt,
             .ridge = ridge,
             .order = *fit_order ? std::optional(ToolPath::File(order)) : std::nullopt});
    } else if (*pred) {
        command = gt::PredictCommand(
            {.dat = ToolPath::File(dat),
             .home = home,
             .visitor = visitor,
             .home_fav = *pred_home ? std::optional<std::string>(home_fav) : std::nullopt,
             .vis_fav = *pred_vis ? std::optional<std::string>(vis_fav) : std::nullopt});
    } else if (*slate) {
        command = gt::SlateCommand({.dat = ToolPath::File(dat),
                                    .games = ToolPath::CsvInput(games),
                                    .week = Whole(week),
                                    .csv = slate_csv});
    } else if (*back) {
        command = gt::BacktestCommand({.season = ToolPath::CsvInput(season),
                                       .from_week = Whole(from_week),
                                       .csv = backtest_csv});
    } else if (*source) {
        command = gt::SeasonCommand(
            {.games = ToolPath::CsvInput(games_export),
             .lines = ToolPath::CsvInput(lines_export),
             .season = *source_out ? ToolPath::CsvOutput(season_out) : ToolPath::StandardOutput(),
             .upcoming = upcoming,
             .quiet = quiet});
    }
    if (!command) return Usage("a command is required", "");

    gt::ToolContext context{std::cin, std::cout, std::cerr};
    // Only the program knows where it was installed, and so where its bundled file lies.
    context.user_ratings = [argv0 = argv[0]] {
        std::string error;
        const auto path = gt::UserRatingsFile(argv0, GRIDTIP_DATA_FROM_BIN, error);
        if (!path) throw gt::FileError(error);
        return ToolPath::File(path->string());
    };
    return gt::RunToolCommand(*command, context);
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "gridtip-ratings: out of memory\n";
        return 1;
    }
}
