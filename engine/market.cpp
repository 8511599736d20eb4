#include "engine/market.hpp"

#include <cmath>

namespace gt {

BetPick SpreadSide(double edge, double k) {
    return edge > k ? BetPick::Home : edge < -k ? BetPick::Visitor : BetPick::None;
}

TotalPick TotalSide(double edge, double k) {
    return edge > k ? TotalPick::Over : edge < -k ? TotalPick::Under : TotalPick::None;
}

// A home side gains when the home team gives more points at the close than at the open.
double SpreadClv(BetPick side, double open, double close) {
    if (side == BetPick::None) return 0;
    return side == BetPick::Home ? open - close : close - open;
}

double TotalClv(TotalPick side, double open, double close) {
    if (side == TotalPick::None) return 0;
    return side == TotalPick::Over ? close - open : open - close;
}

int SpreadResult(int margin, double spread, BetPick side) {
    if (side == BetPick::None) return 0;
    const int home = CoverResult(margin, spread);
    return side == BetPick::Home ? home : -home;
}

int TotalResult(int points, double total, TotalPick side) {
    if (side == TotalPick::None) return 0;
    const int over = points > total ? 1 : points < total ? -1 : 0;
    return side == TotalPick::Over ? over : -over;
}

void ClvTally::Add(double clv, int result) {
    record.Add(result);
    (clv > 0 ? positive : clv < 0 ? negative : zero)++;
    sum += clv;
    sum_squares += clv * clv;
}

void ClvTally::Add(const ClvTally& o) {
    record.Add(o.record);
    positive += o.positive;
    zero += o.zero;
    negative += o.negative;
    sum += o.sum;
    sum_squares += o.sum_squares;
}

std::optional<double> ClvTally::Mean() const {
    const int n = Bets();
    return n > 0 ? std::optional(sum / n) : std::nullopt;
}

std::optional<double> ClvTally::StandardError() const {
    const int n = Bets();
    if (n < 2) return std::nullopt;
    const double mean = sum / n;
    const double variance = std::max(0.0, (sum_squares - n * mean * mean) / (n - 1));
    return std::sqrt(variance / n);
}

std::optional<bool> ClvTally::AwayFromZero() const {
    const auto se = StandardError();
    if (!se) return std::nullopt;
    constexpr double z = 1.959963984540054;
    return std::fabs(*Mean()) > z * *se;
}

void OpenTally::Add(const OpenTally& o) {
    games += o.games;
    for (std::size_t e = 0; e < edge.size(); ++e) edge[e].Add(o.edge[e]);
}

void TotalTally::Add(const TotalTally& o) {
    games += o.games;
    model_error += o.model_error;
    market_error += o.market_error;
    for (std::size_t e = 0; e < close.size(); ++e) close[e].Add(o.close[e]);
    open_games += o.open_games;
    for (std::size_t e = 0; e < open.size(); ++e) open[e].Add(o.open[e]);
}

std::optional<double> TotalTally::ModelMae() const {
    return games > 0 ? std::optional(model_error / games) : std::nullopt;
}
std::optional<double> TotalTally::MarketMae() const {
    return games > 0 ? std::optional(market_error / games) : std::nullopt;
}
std::optional<double> TotalTally::Gap() const {
    return games > 0 ? std::optional((model_error - market_error) / games) : std::nullopt;
}

void MarketTally::Add(const MarketTally& o) {
    open.Add(o.open);
    settled.Add(o.settled);
    totals.Add(o.totals);
}

namespace {

void AddOpen(const GradedGame& g, OpenTally& t) {
    if (!g.spread_open) return;
    ++t.games;
    const double edge = g.model_margin + *g.spread_open;
    for (std::size_t e = 0; e < kOpenEdgeThresholds.size(); ++e) {
        const BetPick side = SpreadSide(edge, kOpenEdgeThresholds[e]);
        if (side == BetPick::None) continue;
        t.edge[e].Add(SpreadClv(side, *g.spread_open, g.spread),
                      SpreadResult(g.margin, *g.spread_open, side));
    }
}

void AddTotals(const GradedGame& g, TotalTally& t) {
    if (!g.total) return;
    ++t.games;
    t.model_error += std::fabs(g.model_total - g.points);
    t.market_error += std::fabs(*g.total - g.points);
    for (std::size_t e = 0; e < kTotalEdgeThresholds.size(); ++e) {
        const TotalPick side = TotalSide(g.model_total - *g.total, kTotalEdgeThresholds[e]);
        if (side != TotalPick::None) t.close[e].Add(TotalResult(g.points, *g.total, side));
    }
    if (!g.total_open) return;
    ++t.open_games;
    for (std::size_t e = 0; e < kTotalEdgeThresholds.size(); ++e) {
        const TotalPick side = TotalSide(g.model_total - *g.total_open, kTotalEdgeThresholds[e]);
        if (side == TotalPick::None) continue;
        t.open[e].Add(TotalClv(side, *g.total_open, *g.total),
                      TotalResult(g.points, *g.total_open, side));
    }
}

}  // namespace

MarketResult TallyMarket(const BacktestResult& r) {
    MarketResult m;
    m.held_out_from = r.options.held_out_from;
    for (const SeasonResult& s : r.seasons) {
        if (!s.scored) continue;
        MarketSeason season;
        season.year = s.year;
        season.held = r.options.held_out_from && s.year >= *r.options.held_out_from;
        for (const WeekResult& w : s.weeks) {
            if (!w.graded) continue;
            const bool settled = !w.week.postseason && w.week.number != 1;
            for (const GradedGame& g : w.games) {
                AddOpen(g, season.tally.open);
                if (settled) AddOpen(g, season.tally.settled);
                AddTotals(g, season.tally.totals);
            }
        }
        m.total.Add(season.tally);
        if (season.held) {
            m.held.Add(season.tally);
            ++m.held_seasons;
        }
        m.seasons.push_back(season);
    }
    return m;
}

std::vector<MarketBet> MarketBets(const GradedGame& g) {
    std::vector<MarketBet> bets;
    if (g.spread_open) {
        const double edge = g.model_margin + *g.spread_open;
        for (const int k : kOpenEdgeThresholds) {
            MarketBet b;
            b.side = SpreadSide(edge, k);
            if (b.side == BetPick::None) continue;
            b.market = "spread_open";
            b.name = "open edge > " + std::to_string(k);
            b.result = SpreadResult(g.margin, *g.spread_open, b.side);
            b.clv = SpreadClv(b.side, *g.spread_open, g.spread);
            bets.push_back(b);
        }
    }
    const auto totals = [&](const std::optional<double>& line, bool open) {
        // An opening total is graded only with the close it moved to.
        if (!line || (open && !g.total)) return;
        for (const int k : kTotalEdgeThresholds) {
            MarketBet b;
            b.total_side = TotalSide(g.model_total - *line, k);
            if (b.total_side == TotalPick::None) continue;
            b.market = open ? "total_open" : "total";
            b.name = (open ? "open total edge > " : "total edge > ") + std::to_string(k);
            b.result = TotalResult(g.points, *line, b.total_side);
            if (open && g.total) b.clv = TotalClv(b.total_side, *line, *g.total);
            bets.push_back(b);
        }
    };
    totals(g.total, false);
    totals(g.total_open, true);
    return bets;
}

}  // namespace gt
