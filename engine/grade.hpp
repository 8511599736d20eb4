// A user's own picks graded against the results: any CSV with home, away (or visitor), the
// spread the pick was taken at and the side, the game found by its date (or the day before it,
// since the files date a game by its start in UTC), or its season and week, or else as the
// meeting of the two teams in the latest season given. The slate's CSV is such a file. A pick
// may carry its price (American odds) and stake (units), and be a money-line pick (market
// moneyline), graded on the winner.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/season_set.hpp"
#include "engine/weeks.hpp"
#include "ratings/csv.hpp"

namespace gt {

// The price of a pick when the file gives none: -110, a bet of 1 unit.
inline constexpr int kDefaultPrice = -110;

// What a stake of 1 unit wins at American odds: 100/110 at -110, 1.5 at +150.
double WinningsAt(int price);

struct GradedPick {
    std::size_t line = 0;  // in the picks file
    std::string home, away, side;
    std::string spread_text;
    double spread = 0;       // the home team's line, negative when it gives points
    bool moneyline = false;  // graded on the winner, not against a spread
    bool on_home = false;    // the side picked
    int price = kDefaultPrice;
    double stake = 1;
    bool priced = false;    // the file gave this pick a price or a stake of its own
    bool open = false;      // its game is not in the results yet, or not played yet
    int result = 0;         // 1 won, -1 lost, 0 push
    int season = 0;         // of the game graded
    WeekChoice which_week;  // and its week
    std::string week;       // that week's label: "week 4", "post 1"
    int day = 0;
    std::optional<double> close;  // the game's closing spread, from the home side

    // The units won or lost at the pick's price and stake.
    double Units() const;
    // Points gained against the close, from the side picked: +2 for a home pick at -3 that
    // closed at -5. None for an open pick, a money-line pick or a game without a closing line.
    std::optional<double> ClosingLineValue() const;
};

struct PicksGraded {
    std::vector<GradedPick> picks;  // every pick, in file order
    std::vector<CsvError> errors;
    std::vector<std::string> header;
    std::size_t no_bet = 0;  // rows whose side is no bet
};

PicksGraded GradePicks(std::string_view picks_csv, const std::vector<SeasonFile>& seasons);

}  // namespace gt
