// The backtest's sections on the market for people (80 columns), its rows of the bets file, and
// its panel of the picture.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/backtest_report.hpp"
#include "engine/market.hpp"

namespace gt {

// Bets at the open and totals; one line when the season files have neither an opening spread nor
// a total. BacktestMarket is the same as a section of the backtest's report.
std::string MarketReport(const BacktestResult& result);
std::string BacktestMarket(const BacktestResult& result, const BacktestReportStyle& style);

// The bets file's columns after the rules' and edges' own, and their fields on those rows: the
// market they were graded at, the rest empty.
inline constexpr std::string_view kMarketBetColumns =
    "market,spread_open,total,total_open,model_total,clv";
inline constexpr std::string_view kClosingSpreadBetFields = ",spread,,,,,";

// Appends to out the rows of a graded game's bets at the open and on totals. lead: the fields
// before the spread (date, season, week, home, away).
void MarketBetRows(const GradedGame& graded, const Game& game,
                   std::initializer_list<std::string_view> lead, std::string& out);

// Whether the picture has the panel of CLV: when some game graded has an opening spread.
bool HasClvPanel(const BacktestResult& result);
// The panel in the current PLplot subpage: mean CLV of the bets at the open (k = 0) by their edge
// there, with its 95% interval.
void ClvPanel(const BacktestResult& result);

}  // namespace gt
