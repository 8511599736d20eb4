// The walk-forward backtest: each week is predicted by ratings and flags fitted on the games
// played before its first date only, starting from the ratings carried from the season before,
// through the same decisions as the Matchups screen, and graded against the result at the
// closing spread.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/fit.hpp"
#include "engine/matchup.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "engine/weeks.hpp"

namespace gt {

// Regular-season weeks as the file numbers them; the postseason, a month under one number, is
// cut into weeks of 7 days from its first game. In order of their first dates.
struct BacktestWeek {
    bool postseason = false;
    int number = 0;  // the regular week, or the postseason's week from 1
    int first_day = 0;
    int last_day = 0;
    std::vector<std::size_t> games;  // indices into the season, in file order

    WeekChoice Week() const { return {postseason, number}; }
    std::string Label() const { return Week().Label(); }  // "week 4", "post 2"
};
std::vector<BacktestWeek> BacktestWeeks(const std::vector<Game>& season);

// -110: a bet of 1 unit wins 100/110 of a unit.
inline constexpr double kWinAt110 = 100.0 / 110.0;
inline constexpr double kBreakEven = 110.0 / 210.0;
// The first regular week graded as "week N on" unless asked otherwise: before it a team has
// about two games, and those weeks are graded apart, from the carried ratings alone.
inline constexpr int kDefaultFromWeek = 4;
// Bets on the model's side of the line when its margin differs from the line by more than k.
inline constexpr std::array<int, 3> kEdgeThresholds = {0, 3, 6};

struct BetRecord {
    int wins = 0;
    int losses = 0;
    int pushes = 0;
    int Bets() const { return wins + losses + pushes; }
    void Add(int result) { (result > 0 ? wins : result < 0 ? losses : pushes)++; }
    void Add(const BetRecord& o);
    double Units() const { return wins * kWinAt110 - losses; }
    std::optional<double> AtsShare() const;  // wins / (wins + losses)
    std::optional<std::pair<double, double>> Wilson95() const;
    std::string Text() const;  // "W-L-P"
};

// A bet's result (1 won, -1 lost, 0 push) as the CSVs write it, and the units it makes at -110.
std::string ResultText(int result);
double ResultUnits(int result);
// For reports: a share in percent with one decimal, and a record's 95% Wilson interval as
// "low-high" in percent; "-" when there is none.
std::string PercentText(std::optional<double> share);
std::string IntervalText(const BetRecord& record);

struct Tally {
    int games = 0;   // graded: a line, and both teams rated
    BetRecord bets;  // the six rules
    std::array<BetRecord, kBetRuleCount> by_rule;
    std::array<BetRecord, kEdgeThresholds.size()> edge;
    double model_error = 0;   // sums of absolute errors: the model's margin, home edge included
    double margin_error = 0;  // the screen's whole-number margin
    double spread_error = 0;  // the closing spread
    int winners = 0;

    void Add(const Tally& other);
    // Mean absolute errors over the games, and the model's less the line's; none without games.
    std::optional<double> ModelMae() const { return PerGame(model_error); }
    std::optional<double> ScreenMae() const { return PerGame(margin_error); }
    std::optional<double> LineMae() const { return PerGame(spread_error); }
    std::optional<double> Gap() const { return PerGame(model_error - spread_error); }
    double Units() const { return bets.Units(); }
    std::optional<double> AtsShare() const { return bets.AtsShare(); }
    std::optional<std::pair<double, double>> Wilson95() const { return bets.Wilson95(); }

  private:
    std::optional<double> PerGame(double sum) const {
        return games > 0 ? std::optional(sum / games) : std::nullopt;
    }
};

struct GradedGame {
    std::size_t game = 0;  // index into the season
    MatchupDecision decision;
    int result = 0;  // of the rules' bet: 1 won, -1 lost, 0 push (or no bet)
    double model_margin = 0;
    double edge = 0;  // model margin + spread: > 0 when the model likes the home team better
    std::array<BetPick, kEdgeThresholds.size()> edge_bet{};
    std::array<int, kEdgeThresholds.size()> edge_result{};
    // Both teams' points as the fit predicts them, and the game's numbers that the sections on
    // the market grade against: the result and the market's lines, where the file has them.
    double model_total = 0;
    int margin = 0;
    int points = 0;
    double spread = 0;  // the closing spread
    std::optional<double> spread_open;
    std::optional<double> total;
    std::optional<double> total_open;
};

struct WeekResult {
    BacktestWeek week;
    bool graded = false;         // predicted and graded
    bool early = false;          // before the first week of "week N on", from the carried ratings
    std::size_t trained_on = 0;  // games of the season before its first date
    double lambda = 0;
    Tally tally;
    std::vector<GradedGame> games;
    Tally in_sample;                          // the same games on the whole season's fit
    std::vector<GradedGame> in_sample_games;  // kept only when the options ask for them
};

struct SeasonResult {
    int year = 0;
    std::string name;
    bool carried = false;  // started from the season before
    bool scored = true;    // false for the first of several: it only starts the carry-over
    int lined = 0;         // games with a closing spread
    std::vector<WeekResult> weeks;
    Tally early, season;  // walk-forward: weeks before from_week, and from it on
    Tally early_in_sample, in_sample;
    double in_sample_lambda = 0;
};

struct BacktestOptions {
    int from_week = kDefaultFromWeek;
    FitSolver solver = FitSolver::Iterative;  // each week's, from the week before
    ModelParams params;
    // Seasons from this one on were not seen when the parameters were chosen.
    std::optional<int> held_out_from;
    // Each in-sample graded game, beside its tally: no report reads them, and they are half
    // of what a backtest keeps.
    bool keep_in_sample_games = false;
};

struct BacktestResult {
    std::vector<SeasonResult> seasons;
    BacktestOptions options;
    Tally total, total_in_sample;  // every scored season from from_week
    Tally held, held_in_sample;    // the held-out seasons among them
    Tally early, early_in_sample;  // the weeks before from_week
    int held_seasons = 0;
};

// The decision on one game from a fit, as a ratings file written from it would give it on the
// Matchups screen; nothing when a team is not in the fit.
std::optional<MatchupDecision> DecideGame(const SeasonFit& fit, const Centring& centring,
                                          const Game& game);

// The margin the fit predicts for a game, home edge included; nothing when a team is not in it.
std::optional<double> ModelMargin(const SeasonFit& fit, const Game& game);

// Both teams' points the fit predicts for a game; nothing when a team is not in it.
std::optional<double> ModelTotal(const SeasonFit& fit, const Game& game);

// The bet's result against the closing spread: 1 won, -1 lost, 0 push.
int Grade(const Game& game, BetPick bet);

// The teams of a season by index, resolved once for every walk over the seasons (a tune walks
// them a hundred times): the teams in the order of their first games, then those carried into
// the season that do not play in it, as the season's whole fit has them.
struct SeasonTeams {
    TeamIndex teams;
    std::vector<int> carried_from;            // each team's index in the season before's
    std::vector<std::array<int, 2>> of_game;  // home, visitor of each game
    std::vector<int> name_rank;               // by name ignoring case, then exactly
    std::vector<int> by_name;                 // the teams in that order
    // Of each game, homeFav and visFav as the screen reads its spread typed into its fields.
    std::vector<std::array<double, 2>> spread_read;
    std::vector<BacktestWeek> weeks;
    bool carried = false;  // a season before it had games
};
// Of seasons whose games are in date order (as MakeSeason leaves them), in the order of the
// seasons.
std::vector<SeasonTeams> IndexSeasons(const std::vector<SeasonFile>& seasons);
// Whether each season's games are in date order, and putting them so (the file's order kept
// within a day).
bool GamesInDateOrder(const std::vector<SeasonFile>& seasons);
void PutGamesInDateOrder(std::vector<SeasonFile>& seasons);

// Every week of every season predicted from what was known before it: that season's earlier
// games and the ratings carried from the season before.
BacktestResult RunBacktest(const std::vector<SeasonFile>& seasons, const BacktestOptions& options);
// The same on seasons in date order indexed by IndexSeasons, which may be shared by any number of
// walks at once.
BacktestResult RunBacktest(const std::vector<SeasonFile>& seasons,
                           const std::vector<SeasonTeams>& index, const BacktestOptions& options);
// One season alone, the ridge chosen each week by cross-validation.
BacktestResult RunBacktest(const std::vector<Game>& season, int from_week);

}  // namespace gt
