// A pick sheet: the games of a CSV file (home, away and spread columns) predicted from a ratings
// file as the Matchups screen would, the bets first.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/matchup.hpp"
#include "engine/weeks.hpp"
#include "ratings/csv.hpp"
#include "ratings/ratings_csv.hpp"
#include "ratings/team_record.hpp"

namespace gt {

// Which games of the file to take: a week (regular weeks need week and season_type columns,
// postseason weeks date and season_type), and the dates from and to, both included (a date
// column). Nothing chosen: every game.
struct SlateChoice {
    std::optional<WeekChoice> week;
    std::optional<int> from;  // days since 1970-01-01
    std::optional<int> to;
};

struct SlateGame {
    std::size_t line = 0;
    std::string home;  // as the ratings file names them
    std::string away;
    std::optional<double> spread;  // from the home side; none when the game has no line
    MatchupDecision decision;
    // The predicted margin against the spread, from the home side: margin + spread. Positive
    // when the ratings like the home team better than the line does.
    double edge = 0;
    // The score, when the file has home_points and away_points and the game has been played.
    std::optional<int> home_points;
    std::optional<int> away_points;
    // When it is played, where the file says: its date (days since 1970-01-01), the season's year
    // and the week's label ("week 4", "post 1"), so that grade finds this very game.
    std::optional<int> day;
    std::optional<int> season;
    std::string week;
    // Where the file has them: a neutral site (neutral 1), the opening spread (from the home
    // side) and the money lines, American odds.
    bool neutral = false;
    std::optional<double> spread_open;
    std::optional<int> home_moneyline;
    std::optional<int> away_moneyline;

    bool Played() const { return home_points && away_points; }
    // The bet's result against the spread: 1 won, -1 lost, 0 a push; nothing when there is no
    // bet or no score.
    std::optional<int> BetResult() const;
};

// A team of the file that is not among the listed teams of the ratings file.
struct UnknownTeam {
    std::string name;  // as the file writes it the first time
    std::size_t games = 0;
    std::size_t first_line = 0;
    std::vector<std::string> similar;  // listed names like it, best first
};

struct Slate {
    // Sorted: the bets first, by the rule that gave them and then by the size of the edge; then
    // the other games with a line, by the size of the edge; then the games without one.
    std::vector<SlateGame> games;
    std::vector<CsvError> errors;  // refused rows; the others are still picked
    std::vector<std::string> header;
    // Games skipped because a team is not in the ratings file, and those teams, most games
    // first.
    std::size_t skipped = 0;
    std::vector<UnknownTeam> unknown;
    bool fatal = false;  // the file as a whole cannot be read as games
};

// Names match a listed record as predict matches them (FindTeam), every team the file names
// standing for itself. A game's season is the file's season column where it has one, else the
// year the file's earliest date falls in, as a season file's.
Slate BuildSlate(const std::vector<TeamRecord>& records, std::string_view games_csv,
                 const SlateChoice& choice);

struct Calibration;
// The chances and values shown beside the picks, when there is a calibration: each team's chance
// to win and to cover, the push, and the value of a bet at the price of a spread bet (American
// odds), on the money lines and at the opening spread where the file has them.
struct SlatePricing {
    const Calibration* calibration = nullptr;
    int price = -110;
};

}  // namespace gt
