// The backtest against the market's other numbers: the model's side taken at the opening spread
// and what the line did by the close (closing-line value, CLV), and the model's total of both
// teams' points against the market's totals, at the close and at the open. Tallied from the
// walk-forward games of a backtest, every graded week.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/backtest.hpp"

namespace gt {

// Bets at the open: the model's side against the opening spread when its margin differs from it
// by more than k points.
inline constexpr std::array<int, 4> kOpenEdgeThresholds = {0, 2, 4, 6};
// Over or under when the model's total differs from the market's by more than k points.
inline constexpr std::array<int, 3> kTotalEdgeThresholds = {0, 3, 6};

enum class TotalPick { None, Over, Under };

// The side an edge picks past k: the edge is the model's number less the line's, from the home
// team's side for a spread (model margin + spread), from the over's for a total.
BetPick SpreadSide(double edge, double k);
TotalPick TotalSide(double edge, double k);

// Closing-line value: the points a line moved by the close towards the side taken at the open,
// from that side's view. A spread is from the home team's side (negative when it gives points).
double SpreadClv(BetPick side, double open, double close);
double TotalClv(TotalPick side, double open, double close);

// A side's result at a line: 1 won, -1 lost, 0 push.
int SpreadResult(int margin, double spread, BetPick side);
int TotalResult(int points, double total, TotalPick side);

// Bets with the line's move by the close, and their record at the line they were taken at.
struct ClvTally {
    BetRecord record;
    int positive = 0;  // the line moved towards the side
    int zero = 0;
    int negative = 0;
    double sum = 0;
    double sum_squares = 0;

    int Bets() const { return positive + zero + negative; }
    void Add(double clv, int result);
    void Add(const ClvTally& other);
    std::optional<double> Mean() const;
    // Of the mean: the bets' standard deviation over the root of their number; none under two.
    std::optional<double> StandardError() const;
    // Whether the mean lies more than 1.96 standard errors from zero; none without an error.
    std::optional<bool> AwayFromZero() const;
};

struct OpenTally {
    int games = 0;  // graded games with an opening spread
    std::array<ClvTally, kOpenEdgeThresholds.size()> edge;
    void Add(const OpenTally& other);
};

struct TotalTally {
    int games = 0;           // graded games with a closing total
    double model_error = 0;  // sums of absolute errors of the model's total and of the market's
    double market_error = 0;
    std::array<BetRecord, kTotalEdgeThresholds.size()> close;  // graded at the closing total
    int open_games = 0;                                        // those with an opening total too
    std::array<ClvTally, kTotalEdgeThresholds.size()> open;    // taken and graded at the opener

    void Add(const TotalTally& other);
    std::optional<double> ModelMae() const;
    std::optional<double> MarketMae() const;
    std::optional<double> Gap() const;  // the model's less the market's
};

struct MarketTally {
    OpenTally open;
    OpenTally settled;  // the same without week 1 and the postseason, whose openers are stale
    TotalTally totals;
    void Add(const MarketTally& other);
};

struct MarketSeason {
    int year = 0;
    bool held = false;  // held out: not seen when the model's settings were chosen
    MarketTally tally;
};

struct MarketResult {
    std::vector<MarketSeason> seasons;  // the scored seasons
    MarketTally total;
    MarketTally held;
    int held_seasons = 0;
    std::optional<int> held_out_from;
};

// The walk-forward games of every graded week of the scored seasons.
MarketResult TallyMarket(const BacktestResult& result);

// One bet of these sections on a graded game, for the bets file.
struct MarketBet {
    std::string market;  // "spread_open", "total" or "total_open": the line it was taken at
    std::string name;    // "open edge > 2", "total edge > 3", "open total edge > 0"
    BetPick side = BetPick::None;            // a spread's
    TotalPick total_side = TotalPick::None;  // a total's
    int result = 0;
    std::optional<double> clv;  // taken at an opener
};
std::vector<MarketBet> MarketBets(const GradedGame& game);

}  // namespace gt
