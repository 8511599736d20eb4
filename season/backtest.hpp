// The walk-forward backtest: each week is predicted by ratings, a ridge and flags fitted on the
// games played before its first date only, through the same decisions as the Matchups screen,
// and graded against the result at the closing spread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "season/fit.hpp"
#include "season/matchup.hpp"
#include "season/season.hpp"

namespace gt {

// Regular-season weeks as the file numbers them; the postseason, a month under one number, is
// cut into weeks of 7 days from its first game. In order of their first dates.
struct BacktestWeek {
    bool postseason = false;
    int number = 0;  // the regular week, or the postseason's week from 1
    int first_day = 0;
    int last_day = 0;
    std::vector<std::size_t> games;  // indices into the season, in file order

    std::string Label() const;  // "week 4", "post 2"
};
std::vector<BacktestWeek> BacktestWeeks(const std::vector<Game>& season);

// -110: a bet of 1 unit wins 100/110 of a unit.
inline constexpr double kWinAt110 = 100.0 / 110.0;
inline constexpr double kBreakEven = 110.0 / 210.0;
// The first regular week graded unless asked otherwise: before it a team has about two games.
inline constexpr int kDefaultFromWeek = 4;

struct BetRecord {
    int wins = 0;
    int losses = 0;
    int pushes = 0;
    int Bets() const { return wins + losses + pushes; }
    void Add(int result) { (result > 0 ? wins : result < 0 ? losses : pushes)++; }
};

struct Tally {
    int games = 0;  // graded: a line, and both teams with an earlier game
    BetRecord bets;
    std::array<BetRecord, kBetRuleCount> by_rule;
    double margin_error = 0;  // sums of absolute errors
    double spread_error = 0;
    int winners = 0;

    void Add(const Tally& other);
    double Units() const { return bets.wins * kWinAt110 - bets.losses; }
    std::optional<double> AtsShare() const;  // wins / (wins + losses)
    std::optional<std::pair<double, double>> Wilson95() const;
};

struct GradedGame {
    std::size_t game = 0;  // index into the season
    MatchupDecision decision;
    int result = 0;  // of the bet: 1 won, -1 lost, 0 push (or no bet)
};

struct WeekResult {
    BacktestWeek week;
    bool graded = false;         // false before the first week graded
    std::size_t trained_on = 0;  // games before its first date
    double lambda = 0;
    Tally tally;
    std::vector<GradedGame> games;
};

struct BacktestResult {
    std::vector<WeekResult> weeks;
    Tally season;     // the weeks graded, walk-forward
    Tally in_sample;  // the same games, ratings and flags fitted on the whole season
    double in_sample_lambda = 0;
    int from_week = kDefaultFromWeek;
};

// The decision on one game from a fit, as a ratings file written from it would give it on the
// Matchups screen; nothing when a team is not in the fit.
std::optional<MatchupDecision> DecideGame(const SeasonFit& fit, const Centring& centring,
                                          const Game& game);

// The bet's result against the closing spread: 1 won, -1 lost, 0 push.
int Grade(const Game& game, BetPick bet);

BacktestResult RunBacktest(const std::vector<Game>& season, int from_week);

// For people, 80 columns; and the same rows as CSV.
std::string BacktestReport(const BacktestResult& result, const std::string& season_name);
std::string BacktestCsv(const BacktestResult& result);

}  // namespace gt
