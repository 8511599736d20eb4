// season: a season file from the games and lines that the public data service exports.
#include <ostream>

#include "ratings/csv.hpp"
#include "ratings/tool_io.hpp"
#include "tool/commands.hpp"
#include "engine/season_file.hpp"
#include "engine/source_import.hpp"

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
