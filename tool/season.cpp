// season: a season file from the games and lines that the public data service exports.
#include <ostream>

#include "engine/season_file.hpp"
#include "engine/source_import.hpp"
#include "ratings/csv.hpp"
#include "ratings/tool_io.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"

namespace gt {
namespace {

// A games export holds every division's games, some fifteen times those of a season file; the
// bound of the season files still leaves room for five times that.
CsvTable ReadExport(const ToolPath& path, std::istream& standard_input) {
    return ReadCsvTable(ReadToolInput(
        path, standard_input, kMaxSeasonCsvBytes,
        "an export of games or lines is at most " + std::to_string(kMaxSeasonCsvBytes) + " bytes"));
}

int MakeSeason(const SeasonCommandOptions& options, ToolContext& context) {
    std::ostream& err = context.err;
    const CsvTable games = ReadExport(options.games, context.in);
    const CsvTable lines = ReadExport(options.lines, context.in);
    const auto refuse = [&] {
        if (!options.season.IsStandardStream()) {
            err << kToolPrefix << options.season << " was not written\n";
        }
        return 1;
    };
    PrintCsvFaults(err, options.games, games.errors, games.header);
    PrintCsvFaults(err, options.lines, lines.errors, lines.header);
    if (!games.errors.empty() || !lines.errors.empty()) return refuse();

    const SourceConversion conversion = ConvertSource(games, lines, options.upcoming);
    PrintCsvFaults(err, options.games, conversion.games_errors, games.header);
    PrintCsvFaults(err, options.lines, conversion.lines_errors, lines.header);
    if (!conversion.Good()) return refuse();
    if (conversion.games.empty()) {
        err << options.games << ": no game between two Division I teams"
            << (options.upcoming ? "" : " with both scores") << "; nothing to write\n";
        return refuse();
    }

    WriteToolOutput(options.season, SourceGamesToCsv(conversion.games), context);
    if (!options.quiet) {
        (options.season.IsStandardStream() ? err : context.out) << SourceReport(conversion) << '\n';
    }
    return 0;
}

}  // namespace

ToolCommand SeasonCommand(SeasonCommandOptions options) {
    CommandFiles files{{options.games, options.lines}, {options.season}, {}};
    return {"season", std::move(files),
            [options](ToolContext& context) { return MakeSeason(options, context); }};
}

}  // namespace gt

namespace gt::cli {
namespace {

constexpr std::string_view kSeasonHelp = R"(
Makes a season file from the games and lines exports of the CollegeFootballData
service, saved as CSV. A team is FBS when a row of GAMES.csv gives it an FBS
conference, else FCS when one gives it an FCS conference; a game is kept when
both teams are one or the other and both scores are there (with --upcoming also
when neither is: a slate to pick). The date is the first ten characters of
start_date; games are in date order, then by game_id. The spread is the median
over the rows of LINES.csv for the game that have one, from the home team's
side; empty when there is none. So are spread_open, total, total_open and the
two money lines written after it (money lines through decimal odds, back as
American odds), leaving out the openers that are errors of the export (10 points
or more from their own close, 15 for a total; a sign flipped against it; a close
more than 3 from the game's median). A game with one score is never kept. Names
are those of the season files (Miami (FL), Hawaii, San Jose State, ...); another
name of more than 24 characters, not ASCII, or beginning with =, +, - or @ is
refused. LINES.csv must be of the same season. Nothing is written unless both
files are good; the report line goes to the standard error when the season goes
to the standard output.)";

}  // namespace

CommandLine DeclareSeason(CLI::App& tool) {
    struct Given {
        std::string games, lines, out;
        bool upcoming = false, quiet = false;
    };
    auto given = std::make_shared<Given>();
    auto* source = tool.add_subcommand("season", "a season file from the usual data source");
    source->add_option("GAMES.csv", given->games, "its games export (-: standard input)")
        ->required();
    source->add_option("LINES.csv", given->lines, "its lines export (-: standard input)")
        ->required();
    auto* out = source
                    ->add_option("-o,--output", given->out,
                                 "season file to write (default, -: standard output)")
                    ->type_name("SEASON.csv");
    source->add_flag("--upcoming", given->upcoming, "keep the games still to play, with no points");
    source->add_flag("-q,--quiet", given->quiet, "no report line");
    source->footer(std::string(kSeasonHelp));
    return {
        source, {"season GAMES.csv LINES.csv [-o SEASON.csv]", "[--upcoming] [-q]"}, [given, out] {
            return SeasonCommand(
                {.games = ToolPath::CsvInput(given->games),
                 .lines = ToolPath::CsvInput(given->lines),
                 .season = *out ? ToolPath::CsvOutput(given->out) : ToolPath::StandardOutput(),
                 .upcoming = given->upcoming,
                 .quiet = given->quiet});
        }};
}

}  // namespace gt::cli
