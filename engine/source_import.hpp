// The games and betting lines that hobbyists download from the public college football data
// service (its `games` and `lines` exports, as CSV tables) turned into a season file: the games
// between two Division I teams, under the names of our files, with the consensus spread and the
// market's other numbers (opening spread, totals, money lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/season_file.hpp"
#include "ratings/csv.hpp"

namespace gt {

// The columns each export needs; the lines export's market columns (spread_open, over_under,
// over_under_open, home_moneyline, away_moneyline) are read where it has them, the others
// ignored.
inline constexpr std::string_view kSourceGamesColumns[] = {
    "game_id",   "season",      "week",      "season_type", "start_date",      "neutral_site",
    "home_team", "home_points", "away_team", "away_points", "home_conference", "away_conference"};
inline constexpr std::string_view kSourceLinesColumns[] = {"game_id", "season", "spread"};

struct SourceGame {
    std::size_t line = 0;  // its row in the games export
    std::uint64_t game_id = 0;
    std::string date;  // YYYY-MM-DD
    std::string week;
    std::string season_type;
    bool neutral = false;
    std::string home;
    std::string away;
    Division home_division = Division::Fbs;
    Division away_division = Division::Fbs;
    // Both or neither: a game still to be played has none.
    std::optional<int> home_points;
    std::optional<int> away_points;
    // The median of the sportsbooks' spreads in its shortest decimal form; empty for no line.
    std::string spread;
    // The market's other numbers, each the median over the books that have it, written as the
    // season file's columns of the same names; empty where no book has one.
    std::string spread_open;
    std::string total;
    std::string total_open;
    std::string home_moneyline;
    std::string away_moneyline;
};

// One sportsbook's numbers for a game, as a row of the lines export gives them: spreads and
// totals in thousandths of a point, money lines in American odds.
struct BookLine {
    std::optional<std::int64_t> spread;
    std::optional<std::int64_t> spread_open;
    std::optional<std::int64_t> total;
    std::optional<std::int64_t> total_open;
    std::optional<int> home_moneyline;
    std::optional<int> away_moneyline;
};

struct SourceConversion {
    std::vector<SourceGame> games;  // by date, then game_id; meaningful only without faults
    std::vector<CsvError> games_errors;
    std::vector<CsvError> lines_errors;
    std::size_t not_division_one = 0;  // rows of a game with a team outside Division I
    std::size_t unplayed = 0;          // games between two Division I teams left out, unscored
    std::size_t to_play = 0;           // unscored games kept (upcoming)
    std::size_t with_line = 0;
    // Left out of the medians as errors of the export (SummariseBooks): opening spreads and
    // totals far from or flipped against their book's close, and totals not above 0 or above 300.
    std::size_t openers_left_out = 0;
    std::size_t total_openers_left_out = 0;
    std::size_t totals_out_of_range = 0;

    bool Good() const { return games_errors.empty() && lines_errors.empty(); }
};

// Converts the two exports, already split into rows (their own faults are the caller's). A
// team is FBS when a row of the games export gives it an FBS conference, else FCS when one gives
// it an FCS conference; a game is kept when both teams are one or the other and it has both
// scores, or with upcoming also when it has neither. Names are mapped to those of our files; a
// name that is then longer than 24 characters, not printable ASCII, or begins or ends with a
// blank, or begins with =, +, -, @, a tab or a carriage return (a formula to a spreadsheet), is
// refused. A game with one score and not the other is not kept, upcoming or not, and is counted
// as unscored. The lines export must be of the same season as the games (its season column, and
// at least one game_id in common); its market columns (spread_open, over_under,
// over_under_open, home_moneyline, away_moneyline) are read where it has them.
SourceConversion ConvertSource(const CsvTable& games, const CsvTable& lines, bool upcoming);

// The season file's header (its columns, then the market's) and one line for each game, each
// ended by LF.
std::string SourceGamesToCsv(const std::vector<SourceGame>& games);

// One line for people: how many games were kept, how many with a line, how many skipped and why.
std::string SourceReport(const SourceConversion& conversion);

// The name our files use for a team as the source spells it.
std::string_view OurTeamName(std::string_view source_name);

// A source spread in thousandths of a point, if it is a decimal number of at most three places.
std::optional<std::int64_t> ParseSourceSpread(std::string_view text);

// The median of spreads in thousandths, written as short as it goes: "-3.5", "7", "0".
std::string MedianSpreadText(std::vector<std::int64_t> thousandths);

// The median of money lines in American odds, taken in decimal odds (so that -105 and +105 sit
// side by side, as they do in price) and written back as American odds rounded to the nearest
// whole number, halves away from zero, as books quote them; +100 for even money. Empty for none.
std::string MedianMoneylineText(const std::vector<int>& american);

// How far an opener may be from its own book's close (10 points for a spread, 15 for a total),
// and how far that close may be from the game's median close, before the opener is taken for an
// error of the export.
inline constexpr std::int64_t kSpreadOpenerReach = 10'000;  // thousandths
inline constexpr std::int64_t kTotalOpenerReach = 15'000;
inline constexpr std::int64_t kBookCloseReach = 3'000;

// Fills a game's market columns from its books: each the median over the books that have it.
// An opener is left out, and counted in the conversion, when it is kSpreadOpenerReach
// (kTotalOpenerReach) or more from its own book's close, when its sign is flipped against that
// close with both at least 3 points from zero, or when that book's close is more than
// kBookCloseReach from the game's median close. A rule whose numbers the book lacks does not
// apply.
void SummariseBooks(const std::vector<BookLine>& books, SourceGame& game,
                    SourceConversion& conversion);

}  // namespace gt
