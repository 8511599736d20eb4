// What the walk-forward record says a prediction is worth as a probability: the spread of the
// screen margin's error and of the closing line's (win probabilities), how often a whole-number
// spread is pushed, and how the chance of covering moves with the model's edge against the line.
// Fitted on training seasons only, kept as a small CSV file, and turned into chances and the
// value of a bet at American odds.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backtest.hpp"
#include "ratings/csv.hpp"

namespace gt {

// Whole-number spreads whose push rate is kept apart; every other whole number is pooled.
inline constexpr std::array<int, 4> kKeyNumbers = {3, 7, 10, 14};

struct Calibration {
    int first = 0;  // the training seasons
    int last = 0;
    int games = 0;  // graded games with a line that it was fitted on
    // The screen's margin misses the result by home_edge on average at a home ground; what is
    // left is taken as normal with this spread.
    double home_edge = 0;
    double model_sigma = 0;
    double line_sigma = 0;  // the same for the closing line, which needs no home edge
    // Shares of the games at each key spread (either side's), then at the other whole numbers,
    // that ended exactly on it; with the games each was counted on.
    std::array<double, kKeyNumbers.size() + 1> push{};
    std::array<int, kKeyNumbers.size() + 1> push_games{};
    // P(home covers | no push) = 1 / (1 + exp(-(intercept + slope * edge))), edge the model's
    // margin (home edge included) plus the spread; with the standard errors of the fit.
    double cover_intercept = 0;
    double cover_slope = 0;
    double cover_intercept_se = 0;
    double cover_slope_se = 0;
    int cover_games = 0;  // the games that did not push

    // Whether the fitted slope, and the home side's lean, can be told from none: their 95%
    // intervals leave out zero. A figure that cannot is not used.
    bool EdgeMatters() const;
    bool HomeMatters() const;
};

// ---- Probabilities ----

double NormalCdf(double x);
// The chance that the home team wins on a predicted margin (home edge included).
double WinProbability(double margin, double sigma);
// The row of the push table for a spread: an index of kKeyNumbers, kKeyNumbers.size() for the
// other whole numbers, nothing for a half point or a pick 'em, which cannot push (a game is
// never tied).
std::optional<std::size_t> PushRow(double spread);
double PushProbability(const Calibration& c, double spread);
// The model's margin for the calibration: the screen's margin and, at a home ground, the edge.
double CalibratedMargin(const Calibration& c, double screen_margin, bool neutral);
// The calibrated chance that the home team covers, and that the visitor does, at a spread: the
// logistic fit on the model's edge, of the figures the record supports, times the chance of no
// push. With neither supported it is even, whatever the model says.
std::pair<double, double> CoverProbabilities(const Calibration& c, double margin, double spread);

// American odds: -150 risks 150 to win 100, +130 risks 100 to win 130. Valid from 100 up either
// way; -100 and +100 are even money.
bool ValidAmericanOdds(int odds);
// The units a 1-unit bet wins at the odds.
double WinPayout(int odds);
// The chance of winning at which a bet at the odds breaks even (no push).
double BreakEven(int odds);
// The expected units of a 1-unit bet at the odds that wins with p_win and pushes with p_push.
double ExpectedValue(int odds, double p_win, double p_push = 0);
// The money lines' chance that the home team wins, the bookmaker's margin taken out in
// proportion: each side's break-even over their sum.
double NoVigHome(int home_odds, int away_odds);

// ---- One game ----

// Money lines as given: the home team's and the away team's, American odds.
struct MoneyLines {
    int home = 0;
    int away = 0;
};

// Every chance and value shown for a game: the home team's side first.
struct MatchupChances {
    double margin = 0;  // the model's, home edge included where there is one
    double model_win = 0;
    std::optional<double> line_win;    // when there is a spread
    std::optional<double> no_vig_win;  // when there are money lines
    double push = 0;
    double home_cover = 0, visitor_cover = 0;
    int price = 0;  // of a bet on the spread
    double home_value = 0, visitor_value = 0;
    std::optional<MoneyLines> money;
    double home_money_value = 0, away_money_value = 0;  // at the model's chance of winning
    double home_money_market_value = 0, away_money_market_value = 0;  // at the no-vig chance
};
// spread: from the home team's side; none without a line, which is then taken as a pick 'em.
MatchupChances ChancesOf(const Calibration& c, double screen_margin, bool neutral,
                         std::optional<double> spread, int price, std::optional<MoneyLines> money);

// ---- Fitting and checking on the walk-forward ----

// One graded game as the calibration sees it.
struct CalibrationGame {
    int year = 0;
    bool neutral = false;
    int margin = 0;  // the result, home minus visitor
    double spread = 0;
    double screen_margin = 0;  // what the screen would have said, before the week was played
    std::optional<int> home_moneyline, away_moneyline;
    // Predicted walk-forward from the first graded week on. The others (earlier weeks, a team
    // the fit lacks) count only for the pushes, which are the line's and the result's alone.
    bool graded = true;
};

// The games with a line of the scored seasons, in order; graded as said above.
std::vector<CalibrationGame> CalibrationGames(const BacktestResult& result,
                                              const std::vector<SeasonFile>& seasons);

// Fitted on the games of the seasons first to last; nothing when none was graded.
std::optional<Calibration> FitCalibration(const std::vector<CalibrationGame>& games, int first,
                                          int last);

// ---- The file ----

// The CSV text: a header "name,value,standard_error,games" and one row for each figure.
std::string CalibrationCsv(const Calibration& c);
struct CalibrationRead {
    std::optional<Calibration> calibration;  // when errors is empty
    std::vector<CsvError> errors;
    std::vector<std::string> header;
};
CalibrationRead CalibrationFromCsv(std::string_view text);

// The name of the shipped file, beside the ratings file in the data directory.
inline constexpr std::string_view kCalibrationFileName = "calibration.csv";

}  // namespace gt
