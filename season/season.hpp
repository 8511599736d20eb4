// A season of results as CSV: every game with its date, teams, score and closing spread, read
// strictly so that a fault is reported with its line and field rather than guessed at. Also the
// general table reader that the slate's games file goes through.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/ratings_csv.hpp"

namespace gt {

// ---- CSV tables with a header line ----

struct CsvTableRow {
    std::size_t line = 0;  // the line the row begins on
    std::vector<std::string> fields;
};

struct CsvTable {
    std::vector<std::string> header;
    std::vector<CsvTableRow> rows;
    std::vector<CsvError> errors;  // malformed quoting, empty lines, wrong field counts
};

// Splits a CSV text (RFC 4180 quoting, LF or CR LF, a UTF-8 byte order mark skipped) into its
// header and rows. A row with another number of fields than the header is an error; so is an
// empty line.
// Reading stops after kMaxTableFaults faults, with one more that says so: a file that is not a
// table at all would otherwise keep a fault for each of its lines.
CsvTable ReadCsvTable(std::string_view text);
inline constexpr std::size_t kMaxTableFaults = 1000;

// A season or games file is read whole, at most this long: fifty times a season of every
// Division I game.
inline constexpr std::size_t kMaxSeasonCsvBytes = std::size_t{8} << 20;
std::string ReadSeasonCsvText(const std::string& path);

// The column of a header named name (ignoring case), if any.
std::optional<std::size_t> FindColumn(const std::vector<std::string>& header,
                                      std::string_view name);

// "line 3, field 2 (week): ..." or "line 3: ...", the column named from the header, in the form
// the import of a ratings file uses.
std::string DescribeTableError(const CsvError& error, const std::vector<std::string>& header);

// Prints at most 20 errors, each as "path: line ..., field ...: ...", then how many more.
void PrintTableErrors(std::ostream& err, const std::string& path,
                      const std::vector<CsvError>& errors, const std::vector<std::string>& header);

// A text from a file or the command line made safe for a message: control bytes as \xNN, cut
// after 40 characters.
std::string Escaped(std::string_view text);

// ---- Numbers as the season file writes them ----

// A spread or a count as plain decimal digits, an optional sign and an optional fraction; no
// blanks, no exponent. Empty optional (and a reason) when the text is anything else.
std::optional<double> ParseDecimal(std::string_view text, std::string& problem);

// ---- Dates ----

// Days since 1970-01-01 of a YYYY-MM-DD text, if it is a real date.
std::optional<int> ParseDate(std::string_view text);
std::string DateText(int day);

// A number for a report: `decimals` places; Signed: one place with its sign, +0.0 for zero.
std::string Fixed(double value, int decimals = 1);
std::string Signed(double value);

// ---- The season ----

enum class Division { Fbs, Fcs };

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
    int home_points = 0;
    int away_points = 0;
    // The closing spread from the home team's side, negative when it is favoured, and its text
    // as written; none when the game had no line.
    std::optional<double> spread;
    std::string spread_text;

    int Margin() const { return home_points - away_points; }
};

struct SeasonRead {
    std::vector<Game> games;       // meaningful only when errors is empty
    std::vector<CsvError> errors;  // in the order of the text
    std::vector<std::string> header;
};

// The columns of a season file, in the order the bundled file has them; others are ignored.
inline constexpr std::string_view kSeasonColumns[] = {
    "date", "week",          "season_type", "neutral",     "home",  "home_division",
    "away", "away_division", "home_points", "away_points", "spread"};

// Reads a season: the header names the columns (any order, any letter case); date is a real
// YYYY-MM-DD date, week a whole number from 1, season_type regular or postseason, neutral 0 or 1,
// names non-empty with at most 24 characters, divisions fbs or fcs (the same for a team
// throughout), points whole numbers from 0, spread empty or a decimal number below 100 points.
// A team cannot play itself.
SeasonRead SeasonFromCsv(std::string_view text);

// Reads and checks a season file; prints the faults to err and returns nothing when there are
// any. FileError when it cannot be read.
std::optional<std::vector<Game>> ReadSeasonFile(const std::string& path, std::ostream& err);

}  // namespace gt
