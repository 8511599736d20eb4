// The conversion of the data service's games and lines exports on any bytes: it never crashes;
// it refuses with faults that name real lines of the right file, or what it writes is a season
// file (or, with games still to play, a games file) that reads back with the same games.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/season_file.hpp"
#include "engine/source_import.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gt;
    using namespace gt::fuzz;
    Bytes bytes(data, size);
    const bool upcoming = bytes.Byte() & 1;
    const std::string_view rest = bytes.Rest();
    // The games before the first NUL, the lines after it.
    const std::size_t nul = rest.find('\0');
    const std::string_view games_text = rest.substr(0, nul);
    const std::string_view lines_text =
        nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    // Most inputs lack the headers; with them prepended the rows are read too.
    const std::string games_with_header =
        "game_id,season,week,season_type,start_date,neutral_site,home_team,home_conference,"
        "home_points,away_team,away_conference,away_points\n" +
        std::string(games_text);
    const std::string lines_with_header =
        "game_id,season,spread,spread_open,over_under,over_under_open,home_moneyline,"
        "away_moneyline\n" +
        std::string(lines_text);
    for (const auto& [games_input, lines_input] :
         {std::pair{games_text, lines_text},
          std::pair{std::string_view(games_with_header), std::string_view(lines_with_header)}}) {
        const CsvTable games = ReadCsvTable(games_input);
        const CsvTable lines = ReadCsvTable(lines_input);
        const SourceConversion c = ConvertSource(games, lines, upcoming);
        CheckFaults(games_input, c.games_errors);
        CheckFaults(lines_input, c.lines_errors);
        if (!c.Good()) {
            Check(c.games.empty(), "a refused conversion gives no games");
            continue;
        }
        Check(c.games.size() + c.not_division_one + c.unplayed == games.rows.size(),
              "every row is kept or counted as skipped");
        Check(upcoming || c.to_play == 0, "unscored games only for the week to come");
        for (std::size_t i = 1; i < c.games.size(); ++i) {
            const SourceGame& a = c.games[i - 1];
            const SourceGame& b = c.games[i];
            Check(a.date < b.date || (a.date == b.date && a.game_id < b.game_id),
                  "games by date, then game_id");
        }
        const std::string written = SourceGamesToCsv(c.games);
        const CsvTable back = ReadCsvTable(written);
        Check(back.errors.empty() && back.rows.size() == c.games.size(),
              "what is written is a table of the games");
        for (const SourceGame& g : c.games) {
            Check(g.home_points.has_value() == g.away_points.has_value(),
                  "a game kept has both scores or neither");
        }
        if (!c.games.empty()) {
            const SeasonRead season = SeasonFromCsv(written);
            Check(season.errors.empty(), "what is written is a season file",
                  season.errors.empty() ? "" : season.errors[0].message);
            Check(season.games.size() == c.games.size(), "the season has every game");
        }
    }
    return 0;
}
