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
#include <vector>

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
  gridtip-ratings fit SEASON.csv... [-o FILE.DAT] [--through DATE|--before DATE]
                  [--ridge L] [--carry R] [--cap C] [--order FILE.DAT] [-q]
  gridtip-ratings predict FILE.DAT HOME VISITOR [--home-fav PTS | --vis-fav PTS]
  gridtip-ratings slate FILE.DAT GAMES.csv [--week N] [--csv]
  gridtip-ratings backtest SEASON.csv... [--from-week N] [--ridge L] [--carry R]
                  [--cap C] [--csv] [--bets FILE.csv] [--svg FILE.svg]
  gridtip-ratings tune SEASON.csv... --train FIRST-LAST [--from-week N]
                  [--threads N] [--csv]
  gridtip-ratings grade PICKS.csv SEASON.csv... [--csv]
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
picture of it all.)";

constexpr std::string_view kTuneHelp = R"(
Runs the walk-forward of backtest over a grid of 100 settings (ridge 2 to 4,
carry-over 0.65 to 0.85, margin cap none, 45, 55 or 65) on every core, and
prints the margin error from --from-week N (default 4) of each on the training
seasons FIRST to LAST. Seasons before FIRST only start the carry-over. It names
the setting with the least error, then gives that setting's result on the
seasons after LAST, which took no part in the choice: held out.)";

constexpr std::string_view kGradeHelp = R"(
Grades each pick of PICKS.csv against the results: W-L-P, ATS %, the 95% Wilson
interval and units at -110 per week and in total. The header names the columns
home, away (or visitor), spread (the home team's line the pick was taken at, -3
when the home team gives 3, PK for a pick 'em) and side (or bet: a team of the
game, home or away; NO BET or empty rows are skipped), and either date, or
season and week (4, post 1), to find the game; without them, the last meeting
of the two teams in the latest season given. The CSV of slate is such a file. A
pick whose game is not in the results yet is listed as open; one that matches
no game is an error with its line, and nothing is graded.)";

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

std::vector<gt::ToolPath> SeasonPaths(const std::vector<std::string>& names) {
    std::vector<gt::ToolPath> paths;
    for (const std::string& name : names) paths.push_back(gt::ToolPath::CsvInput(name));
    return paths;
}

// "2016-2020": the first and last training seasons.
std::optional<std::pair<int, int>> TrainingRange(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash != 4 || text.size() != 9) return std::nullopt;
    const std::string_view a = text.substr(0, 4), b = text.substr(5);
    if (a.find_first_not_of("0123456789") != std::string_view::npos ||
        b.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const int first = std::stoi(std::string(a)), last = std::stoi(std::string(b));
    if (first > last) return std::nullopt;
    return std::pair{first, last};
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

    std::vector<std::string> seasons;
    std::string through, before, order, out_dat, picks;
    std::optional<double> ridge, carry, cap;
    bool quiet = false;
    const auto model_options = [&](CLI::App* command) {
        AddNumber(command, "--ridge", ridge, gt::kRidgeOption, "the ridge lambda", "L");
        AddNumber(command, "--carry", carry, gt::kCarryOption, "carry-over from season to season",
                  "R");
        AddNumber(command, "--cap", cap, gt::kCapOption,
                  "margins capped at C for fitting (0: none)", "C");
    };
    auto* fit = app.add_subcommand("fit", "ratings fitted from the results of seasons");
    fit->add_option("SEASON.csv", seasons, "season results, any number (-: standard input)")
        ->required();
    auto* fit_out = fit->add_option("-o,--output", out_dat,
                                    "ratings file to write (default: "
                                    "gridtip's own)")
                        ->type_name("FILE.DAT");
    auto* fit_through = fit->add_option("--through", through, "only games up to this date")
                            ->type_name("DATE")
                            ->check(CLI::Validator(CheckDate, "YYYY-MM-DD"));
    auto* fit_before = fit->add_option("--before", before, "only games before this date")
                           ->type_name("DATE")
                           ->check(CLI::Validator(CheckDate, "YYYY-MM-DD"));
    model_options(fit);
    auto* fit_order = fit->add_option("--order", order, "keep this file's records and order")
                          ->type_name("FILE.DAT");
    fit->add_flag("-q,--quiet", quiet, "no report, only warnings and faults");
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

    std::optional<double> from_week, threads;
    bool backtest_csv = false;
    std::string bets, svg, train;
    auto* back = app.add_subcommand("backtest", "an honest walk-forward test of the bet rules");
    back->add_option("SEASON.csv", seasons, "season results, any number (-: standard input)")
        ->required();
    AddNumber(back, "--from-week", from_week, gt::kWeekOption, "first regular-season week graded",
              "N");
    model_options(back);
    back->add_flag("--csv", backtest_csv, "CSV rows for a spreadsheet");
    auto* back_bets =
        back->add_option("--bets", bets, "every graded bet as CSV")->type_name("FILE.csv");
    auto* back_svg = back->add_option("--svg", svg, "the picture as SVG")->type_name("FILE.svg");
    back->footer(std::string(kBacktestHelp));

    auto* tune = app.add_subcommand("tune", "the model's settings chosen on training seasons");
    tune->add_option("SEASON.csv", seasons, "season results, any number (-: standard input)")
        ->required();
    tune->add_option("--train", train, "the training seasons")
        ->type_name("FIRST-LAST")
        ->required()
        ->check(CLI::Validator(
            [](const std::string& text) {
                return TrainingRange(text) ? std::string()
                                           : gt::QuoteForMessage(text) +
                                                 " is not two years FIRST-LAST, FIRST <= LAST";
            },
            "FIRST-LAST"));
    AddNumber(tune, "--from-week", from_week, gt::kWeekOption, "first regular-season week scored",
              "N");
    AddNumber(tune, "--threads", threads, gt::kThreadsOption, "threads (default: every core)", "N");
    tune->add_flag("--csv", backtest_csv, "CSV rows for a spreadsheet");
    tune->footer(std::string(kTuneHelp));

    auto* grade = app.add_subcommand("grade", "a file of picks graded against the results");
    grade->add_option("PICKS.csv", picks, "picks (-: standard input)")->required();
    grade->add_option("SEASON.csv", seasons, "season results, any number")->required();
    grade->add_flag("--csv", backtest_csv, "CSV rows for a spreadsheet");
    grade->footer(std::string(kGradeHelp));

    std::string games_export, lines_export, season_out;
    bool upcoming = false;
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
        if (*fit_through && *fit_before) {
            return Usage("--through and --before both say where to stop; give one", "fit");
        }
        std::optional<int> until;
        if (*fit_through) until = *gt::ParseDate(through) + 1;
        if (*fit_before) until = gt::ParseDate(before);
        command = gt::FitCommand(
            {.seasons = SeasonPaths(seasons),
             .dat = *fit_out ? std::optional(ToolPath::File(out_dat)) : std::nullopt,
             .before = until,
             .model = {ridge, carry, cap},
             .order = *fit_order ? std::optional(ToolPath::File(order)) : std::nullopt,
             .quiet = quiet});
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
        command = gt::BacktestCommand(
            {.seasons = SeasonPaths(seasons),
             .from_week = Whole(from_week),
             .model = {ridge, carry, cap},
             .csv = backtest_csv,
             .bets = *back_bets ? std::optional(ToolPath::CsvOutput(bets)) : std::nullopt,
             .svg = *back_svg ? std::optional(ToolPath::CsvOutput(svg)) : std::nullopt});
    } else if (*tune) {
        const auto range = *TrainingRange(train);
        command = gt::TuneCommand({.seasons = SeasonPaths(seasons),
                                   .first = range.first,
                                   .last = range.second,
                                   .from_week = Whole(from_week),
                                   .threads = threads ? static_cast<unsigned>(*threads) : 0u,
                                   .csv = backtest_csv});
    } else if (*grade) {
        command = gt::GradeCommand({.picks = ToolPath::CsvInput(picks),
                                    .seasons = SeasonPaths(seasons),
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
