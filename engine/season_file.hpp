// A season of results as CSV: every game with its date, teams, score and closing spread, read
// strictly so that a fault is reported with its line and field rather than guessed at.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/ratings_csv.hpp"

namespace gt {

// A season or games file is read whole, at most this long: fifty times a season of every
// Division I game.
inline constexpr std::size_t kMaxSeasonCsvBytes = std::size_t{8} << 20;

// ---- Numbers as the season file writes them ----

// A spread or a count as plain decimal digits, an optional sign and an optional fraction; no
// blanks, no exponent. Empty optional (and a reason) when the text is anything else.
std::optional<double> ParseDecimal(std::string_view text, std::string& problem);

// A spread from the home team's side as a sportsbook writes it: negative when the home team gives
// points, positive when it gets them, 0 or PK (any letter case) for a pick 'em; below 100 points
// either way. Empty optional (and a reason) otherwise.
std::optional<double> ParseSpread(std::string_view text, std::string& problem);
bool IsPickEm(std::string_view text);

// American odds go no further than this either way: +100000 wins a thousand times the stake.
inline constexpr int kMaxAmericanOdds = 100000;
// A money line as whole American odds, -100000 to -100 or 100 to 100000. Empty optional (and a
// reason) otherwise.
std::optional<int> ParseMoneyLine(std::string_view text, std::string& problem);

// A count as plain decimal digits, at most six of them, from lowest; no sign, no blanks. Empty
// optional (and a reason) otherwise.
std::optional<int> ParseCount(std::string_view text, int lowest, std::string& problem);

// ---- Dates ----

// The years a date of a season file may have: from the first college game to well past any
// season to come.
inline constexpr int kFirstYear = 1869;
inline constexpr int kLastYear = 2200;

// Days since 1970-01-01 of a YYYY-MM-DD text, if it is a real date from kFirstYear to kLastYear.
std::optional<int> ParseDate(std::string_view text);
std::string DateText(int day);

// A number for a report: `decimals` places; Signed: one place with its sign, +0.0 for zero.
// Neither shows a negative zero.
std::string Fixed(double value, int decimals = 1);
std::string Signed(double value);
// A setting in its shortest form ("3", "0.75"), as the user would type it.
std::string Shortest(double value);
// The text padded with blanks to width, on the left when right-aligned.
std::string Padded(const std::string& text, std::size_t width, bool right);

// ---- The season ----

enum class Division { Fbs, Fcs };

// No college game has scored more; a larger number in a season file is a fault, not data.
inline constexpr int kMaxPoints = 300;

struct Game {
    std::size_t line = 0;  // where it is in the file
    int day = 0;           // days since 1970-01-01
    int week = 0;
    bool postseason = false;
    bool neutral = false;
    std::string home;
    std::string away;
    Division home_division = Division::Fbs;
    Division away_division = Division::Fbs;
    // Both scores, or false played and both 0 for a game not yet played (a file made with
    // `season --upcoming` leaves both empty): fit, backtest and grade take only played games.
    bool played = true;
    int home_points = 0;
    int away_points = 0;
    // The closing spread from the home team's side, negative when it is favoured, and its text
    // as written (PK for a pick 'em, too); none when the game had no line.
    std::optional<double> spread;
    std::string spread_text;
    // The market's other numbers, where the file has them (older files have no such columns): the
    // opening spread (same sign as spread), the closing and opening totals of both teams' points,
    // and each team's money line in American odds (-150, +130).
    std::optional<double> spread_open;
    std::optional<double> total;
    std::optional<double> total_open;
    std::optional<int> home_moneyline;
    std::optional<int> away_moneyline;

    int Margin() const { return home_points - away_points; }
};

// Whether the home team covered a spread from its side, having won by margin: 1 it covered, -1 it
// fell short, 0 a push.
int CoverResult(int margin, double spread);

struct SeasonRead {
    std::vector<Game> games;       // meaningful only when errors is empty
    std::vector<CsvError> errors;  // in the order of the text
    std::vector<std::string> header;
};

// The columns of a season file, in the order the bundled file has them; others are ignored.
inline constexpr std::string_view kSeasonColumns[] = {
    "date", "week",          "season_type", "neutral",     "home",  "home_division",
    "away", "away_division", "home_points", "away_points", "spread"};
// The market's columns after spread, each optional: a file without one reads as before.
inline constexpr std::string_view kMarketColumns[] = {"spread_open", "total", "total_open",
                                                      "home_moneyline", "away_moneyline"};

// Reads a season: the header names the columns (any order, any letter case); date is a real
// YYYY-MM-DD date, week a whole number from 1, season_type regular or postseason, neutral 0 or 1,
// names non-empty with at most 24 characters, divisions fbs or fcs (the same for a team
// throughout), points whole numbers from 0 to kMaxPoints (both empty for a game not yet played),
// spread empty or as ParseSpread reads it. The market's columns, where the header has them, may
// be empty: spreads as ParseSpread reads them, totals from 0 to 300 points, money lines whole
// American odds of at least 100 either way. Columns named visitor, visitor_division and
// visitor_points do for the away ones (ReadColumns); a header naming a column twice is refused.
// A team cannot play itself.
SeasonRead SeasonFromCsv(std::string_view text);

}  // namespace gt
