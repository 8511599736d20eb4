// The backtest's reports: for people (80 columns), the same rows as CSV, and every graded bet as
// CSV. The report for people is a list of sections, each a function of the result returning its
// text; a new section is one more entry in that list (see BacktestSections).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/season_set.hpp"

namespace gt {

struct Calibration;
struct HeldOutProbabilities;

// What every section of the report may need besides the result.
struct BacktestReportStyle {
    bool unicode = true;  // the chart in block characters, else in ASCII
    // The probabilities' calibration and how the seasons after its training fared on it, when
    // the report is to show them (calibration_report.hpp).
    const Calibration* calibration = nullptr;
    const HeldOutProbabilities* probabilities = nullptr;
};

// One section of the report for people: its text, ending in a newline, or empty to leave it out.
using BacktestSection = std::string (*)(const BacktestResult&, const BacktestReportStyle&);

// The sections, in the order the report shows them.
std::string BacktestTitle(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestIntro(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestWeeklyTable(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestMarginErrors(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestSeasonBets(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestTotals(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestRuleLegend(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestEarlyWeeks(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestSignificance(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestInSampleNote(const BacktestResult& result, const BacktestReportStyle& style);
std::span<const BacktestSection> BacktestSections();

// The whole report: the title and, when a week was graded, every section in turn; else the
// title and why nothing was graded.
std::string BacktestReport(const BacktestResult& result, bool unicode = true);
std::string BacktestReport(const BacktestResult& result, const BacktestReportStyle& style);
std::string BacktestCsv(const BacktestResult& result);
std::string BetsCsv(const BacktestResult& result, const std::vector<SeasonFile>& seasons);

// Cumulative units of the rules' bets by week, one character a week, on a common scale.
std::string UnitsChart(const SeasonResult& season, double low, double high, bool unicode);

}  // namespace gt
