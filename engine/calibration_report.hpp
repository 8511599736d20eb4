// How the calibrated probabilities fared on seasons they were not fitted on: Brier score, log
// loss and reliability by equal groups, for the win probabilities of the model, the line and
// the money lines, the calibrated cover probability and the push rates.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/backtest_report.hpp"
#include "engine/calibration.hpp"

namespace gt {

// One group of a reliability table: the predictions sorted, cut into groups of equal count.
struct ReliabilityGroup {
    int games = 0;
    double predicted = 0;      // the mean predicted probability
    double observed = 0;       // the share of the games where it happened
    double low = 0, high = 0;  // the 95% Wilson interval of observed
    bool Inside() const { return predicted >= low && predicted <= high; }
};

struct ProbabilityScore {
    int games = 0;
    double brier = 0;
    double log_loss = 0;
    std::vector<ReliabilityGroup> groups;
    double LargestGap() const;
    int Inside() const;
};

// Each pair is a predicted probability and whether the event happened.
ProbabilityScore ScoreProbabilities(std::vector<std::pair<double, bool>> predictions, int groups);

// The games of the seasons from held_from on, scored on the calibration.
struct HeldOutProbabilities {
    int first = 0, last = 0;                             // the held-out seasons present
    ProbabilityScore model, line;                        // every game with a line
    ProbabilityScore model_priced, line_priced, no_vig;  // the games with both money lines
    ProbabilityScore cover;        // the model's side, calibrated, games that did not push
    ProbabilityScore naive_cover;  // the same side from the margin's normal error alone
    std::array<int, kKeyNumbers.size() + 1> push_games{};
    std::array<int, kKeyNumbers.size() + 1> pushes{};
};
std::optional<HeldOutProbabilities> ScoreHeldOut(const std::vector<CalibrationGame>& games,
                                                 const Calibration& c, int held_from);

// The section of the backtest's report, 80 columns.
std::string ProbabilityReport(const HeldOutProbabilities& h, const Calibration& c);

// The backtest's section of them, when its style carries them: a blank line, then the report.
std::string BacktestProbabilities(const BacktestResult& result, const BacktestReportStyle& style);

// The chances and values of one game for predict, 80 columns; spread_text is the home team's
// line as a sportsbook writes it ("-7.5"), empty when there is none.
std::string ChancesText(const MatchupChances& m, const Calibration& c,
                        const std::string& spread_text);

// The expected value of a bet as a share of its stake, with its sign: "+12.5%", "-4.5%".
std::string StakeShare(double value);
// American odds as written: "-110", "+150".
std::string OddsText(int odds);

}  // namespace gt
