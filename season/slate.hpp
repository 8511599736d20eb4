// A pick sheet: every game of a CSV file (home, away and spread columns) predicted from a ratings
// file as the Matchups screen would, sorted by edge.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/ratings_csv.hpp"
#include "ratings/team_record.hpp"
#include "season/matchup.hpp"

namespace gt {

struct SlateGame {
    std::size_t line = 0;
    std::string home;  // as the ratings file names them
    std::string away;
    std::optional<double> spread;  // from the home side; none when the game has no line
    MatchupDecision decision;
    // The predicted margin against the spread, from the home side: margin + spread. Positive
    // when the ratings like the home team better than the line does.
    double edge = 0;
};

struct Slate {
    std::vector<SlateGame> games;  // sorted: biggest edge first, games without a line last
    std::vector<CsvError> errors;  // refused rows; the others are still picked
    std::vector<std::string> header;
    bool fatal = false;  // the file as a whole cannot be read as games
};

// Names match a record among the 195 listed, ignoring case. week picks the regular-season week
// of a file with week and season_type columns.
Slate BuildSlate(const std::vector<TeamRecord>& records, std::string_view games_csv,
                 std::optional<int> week);

std::string SlateSheet(const Slate& slate, const std::string& title);  // 80 columns
std::string SlateCsv(const Slate& slate);

}  // namespace gt
