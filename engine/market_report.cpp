#include "engine/market_report.hpp"

#include <plplot/plplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/text_wrap.hpp"
#include "engine/chart.hpp"
#include "ratings/csv.hpp"

namespace gt {
namespace {

constexpr double kZ95 = 1.959963984540054;
const std::string kOver = "over", kUnder = "under";
// The picture's colours (colour map 0 as chart.cpp sets it).
constexpr PLINT kBlack = 1, kGrey = 4, kGreen = 5, kLight = 7;

// Two decimals with a sign, never a negative zero: CLV is worth telling apart in hundredths.
std::string SignedHundredths(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.2f", value);
    const std::string text = buf;
    return text == "-0.00" ? "+0.00" : text;
}

std::string Wrapped(const std::string& text) {
    std::string out;
    for (const LineSpan& line : WrapText(text, 78)) {
        out.append(text, line.start, line.length).append("\n");
    }
    return out;
}

std::string Share(int part, int whole) {
    return whole > 0 ? Fixed(100.0 * part / whole, 0) : "-";
}

// The rows of a table: each season that has what it tallies, then all of them, then the held-out
// ones when they are only some of them.
struct Row {
    std::string label;
    const MarketTally* tally;
    bool held = false;  // a held-out season's own row
};
template <typename Has>
std::vector<Row> Rows(const MarketResult& m, Has has) {
    std::vector<Row> rows;
    int with = 0, held = 0;
    for (const MarketSeason& s : m.seasons) {
        if (!has(s.tally)) continue;
        rows.push_back({std::to_string(s.year), &s.tally, s.held});
        ++with;
        held += s.held;
    }
    if (with > 1) rows.push_back({"all", &m.total});
    if (held > 0 && held < with) rows.push_back({"held", &m.held});
    return rows;
}

// Which of the table's seasons are held out, when the model's settings were chosen without some.
std::string HeldNote(const MarketResult& m, const std::vector<Row>& rows) {
    if (!m.held_out_from) return "";
    const std::string from = std::to_string(*m.held_out_from);
    if (std::any_of(rows.begin(), rows.end(), [](const Row& r) { return r.label == "held"; })) {
        return "held: the seasons held out, from " + from + ".\n";
    }
    const bool all_held = std::all_of(rows.begin(), rows.end(),
                                      [](const Row& r) { return r.held || r.label == "all"; });
    return all_held ? "Every season of the table is held out (from " + from + ").\n" : "";
}

constexpr std::string_view kClvHeader =
    "Season  k   Bets    CLV  s.e.  +/0/- %   W-L-P          ATS%  95% Wilson  Units\n";

std::string ClvLine(const std::string& label, int k, const ClvTally& t) {
    const auto mean = t.Mean();
    const auto se = t.StandardError();
    const int n = t.Bets();
    const std::string shares =
        n > 0 ? Share(t.positive, n) + "/" + Share(t.zero, n) + "/" + Share(t.negative, n) : "-";
    return Padded(label, 6, false) + Padded(std::to_string(k), 3, true) +
           Padded(std::to_string(n), 7, true) +
           Padded(mean ? SignedHundredths(*mean) : "-", 7, true) +
           Padded(se ? Fixed(*se, 2) : "-", 6, true) + "  " + Padded(shares, 10, false) +
           Padded(t.record.Text(), 14, false) + Padded(PercentText(t.record.AtsShare()), 5, true) +
           Padded(IntervalText(t.record), 12, true) + Padded(Signed(t.record.Units()), 7, true) +
           "\n";
}

template <typename Get>
std::string ClvTable(const std::vector<Row>& rows, const int* thresholds, std::size_t count,
                     Get get) {
    std::string out(kClvHeader);
    for (const Row& row : rows) {
        for (std::size_t e = 0; e < count; ++e) {
            out += ClvLine(e == 0 ? row.label : "", thresholds[e], get(*row.tally)[e]);
        }
    }
    return out;
}

// In plain words: whether the mean CLV at each edge lies beyond 1.96 standard errors from zero,
// with the figures of the first.
std::string ClvVerdict(const std::string& which, const OpenTally& t) {
    const ClvTally& first = t.edge[0];
    const auto se = first.StandardError();
    if (!se) return which + ": too few bets at the open to tell.";
    const bool away = *first.AwayFromZero();
    std::string out =
        which + ", edge > " + std::to_string(kOpenEdgeThresholds[0]) + ": a mean CLV of " +
        SignedHundredths(*first.Mean()) + " points a bet" +
        (*se > 0 ? ", " + Fixed(std::fabs(*first.Mean()) / *se) + " standard errors from zero"
                 : std::string()) +
        (away ? ": it can be told from zero." : ": it cannot be told from zero.");
    std::vector<std::string> same, other;
    for (std::size_t e = 1; e < kOpenEdgeThresholds.size(); ++e) {
        const auto verdict = t.edge[e].AwayFromZero();
        if (!verdict) continue;
        (*verdict == away ? same : other).push_back(std::to_string(kOpenEdgeThresholds[e]));
    }
    const auto list = [](const std::vector<std::string>& ks) {
        std::string text = "edge > ";
        for (std::size_t i = 0; i < ks.size(); ++i) {
            text += (i == 0 ? "" : i + 1 == ks.size() ? " and " : ", ") + ks[i];
        }
        return text;
    };
    if (!same.empty())
        out += (away ? " So can the means at " : " Nor can those at ") + list(same) + ".";
    if (!other.empty()) {
        out += " The means at " + list(other) + (away ? " cannot." : " can.");
    }
    return out;
}

std::string OpenSection(const MarketResult& m) {
    const auto rows = Rows(m, [](const MarketTally& t) { return t.open.games > 0; });
    if (rows.empty())
        return "Bets at the open: no game graded has an opening spread; nothing to grade.\n";
    std::string out = Wrapped(
        "Bets at the open, every graded week (the first weeks too, where the ratings are "
        "carried): the model's side against the opening spread when "
        "its margin differs from it by more than k points, graded at the opening spread. CLV "
        "(closing-line value): the points the line moved towards that side by the close, a "
        "bet's mean with its standard error, and the shares of bets it was positive, zero and "
        "negative for.");
    const auto open = [](const MarketTally& t) { return t.open.edge; };
    const auto settled = [](const MarketTally& t) { return t.settled.edge; };
    out += ClvTable(rows, kOpenEdgeThresholds.data(), kOpenEdgeThresholds.size(), open);
    out += "\nWithout week 1 and the postseason, whose openers are often summer lines:\n";
    const auto settled_rows = Rows(m, [](const MarketTally& t) { return t.settled.games > 0; });
    if (settled_rows.empty()) {
        out += "no such game has an opening spread.\n";
    } else {
        out +=
            ClvTable(settled_rows, kOpenEdgeThresholds.data(), kOpenEdgeThresholds.size(), settled);
    }
    out += HeldNote(m, rows);
    out +=
        Wrapped("A mean is told from zero when it lies more than 1.96 standard errors away. " +
                ClvVerdict("Every graded week", m.total.open) + " " +
                ClvVerdict("Without week 1 and the postseason", m.total.settled) +
                " A stale opener makes CLV look better than it is: a line posted before the last "
                "results were known moves towards any rating that has seen them.");
    return out;
}

std::string TotalsSection(const MarketResult& m) {
    const auto rows = Rows(m, [](const MarketTally& t) { return t.totals.games > 0; });
    if (rows.empty()) return "Totals: no game graded has a total; nothing to grade.\n";
    std::string out = Wrapped(
        "Totals, every graded week: the model's total of both teams' points against the "
        "market's closing total, mean absolute error in points.");
    out += "Season Games  Model Market    Gap\n";
    for (const Row& row : rows) {
        const TotalTally& t = row.tally->totals;
        const auto gap = t.Gap();
        out += Padded(row.label, 6, false) + Padded(std::to_string(t.games), 6, true) +
               Padded(t.ModelMae() ? Fixed(*t.ModelMae(), 2) : "-", 7, true) +
               Padded(t.MarketMae() ? Fixed(*t.MarketMae(), 2) : "-", 7, true) +
               Padded(gap ? SignedHundredths(*gap) : "-", 7, true) + "\n";
    }
    out += "\n" + Wrapped(
                      "Over or under the closing total when the model's total differs from it "
                      "by more than k points, graded at the closing total (a push when the "
                      "points equal it):");
    out += "Season  k   Bets W-L-P            %   95% Wilson   Units\n";
    for (const Row& row : rows) {
        const TotalTally& t = row.tally->totals;
        for (std::size_t e = 0; e < kTotalEdgeThresholds.size(); ++e) {
            const BetRecord& b = t.close[e];
            out += Padded(e == 0 ? row.label : "", 6, false) +
                   Padded(std::to_string(kTotalEdgeThresholds[e]), 3, true) +
                   Padded(std::to_string(b.Bets()), 7, true) + " " + Padded(b.Text(), 14, false) +
                   Padded(PercentText(b.AtsShare()), 5, true) + Padded(IntervalText(b), 13, true) +
                   Padded(Signed(b.Units()), 8, true) + "\n";
        }
    }
    const auto open_rows = Rows(m, [](const MarketTally& t) { return t.totals.open_games > 0; });
    out += "\n";
    if (open_rows.empty()) {
        out += "No game graded has an opening total.\n";
    } else {
        out += Wrapped(
            "The same against the opening total, taken and graded there; CLV: the points the "
            "total moved towards the side by the close.");
        out += ClvTable(open_rows, kTotalEdgeThresholds.data(), kTotalEdgeThresholds.size(),
                        [](const MarketTally& t) { return t.totals.open; });
    }
    out += HeldNote(m, rows);
    return out;
}

}  // namespace

std::string BacktestMarket(const BacktestResult& result, const BacktestReportStyle&) {
    return MarketReport(result);
}

std::string MarketReport(const BacktestResult& result) {
    const MarketResult m = TallyMarket(result);
    const bool open = m.total.open.games > 0, totals = m.total.totals.games > 0;
    if (!open && !totals) {
        return "\nBets at the open and totals: nothing to grade (no opening spread, no total).\n";
    }
    return "\n" + OpenSection(m) + "\n" + TotalsSection(m);
}

void MarketBetRows(const GradedGame& g, const Game& game,
                   std::initializer_list<std::string_view> lead, std::string& out) {
    const std::vector<MarketBet> bets = MarketBets(g);
    if (bets.empty()) return;
    // The fields every row of the game shares, written once: those before the bet's name, and
    // the lines after its market.
    std::string head = SpreadsheetLine(lead);
    head.back() = ',';
    head += SpreadsheetField(game.spread_text) + "," + Fixed(g.model_margin, 2) + ",";
    const auto number = [](const std::optional<double>& v) { return v ? Shortest(*v) : ""; };
    const std::string lines = "," + number(g.spread_open) + "," + number(g.total) + "," +
                              number(g.total_open) + "," + Fixed(g.model_total, 2) + ",";
    // What follows a bet's name is the same for a game's bets on one market (their side, result
    // and CLV are the edge's, whatever k), so it is written once for each.
    std::string tail;
    const MarketBet* previous = nullptr;
    for (const MarketBet& b : bets) {
        if (!previous || b.market != previous->market || b.side != previous->side ||
            b.total_side != previous->total_side || b.result != previous->result ||
            b.clv != previous->clv) {
            const std::string& side = b.side == BetPick::Home           ? game.home
                                      : b.side == BetPick::Visitor      ? game.away
                                      : b.total_side == TotalPick::Over ? kOver
                                                                        : kUnder;
            tail = "," + SpreadsheetField(side) + "," + ResultText(b.result) + "," +
                   Fixed(ResultUnits(b.result), 4) + "," + b.market + lines +
                   (b.clv ? Fixed(*b.clv, 2) : std::string()) + "\n";
        }
        previous = &b;
        out += head;
        out += b.name;
        out += tail;
    }
}

bool HasClvPanel(const BacktestResult& result) {
    return TallyMarket(result).total.open.games > 0;
}

void ClvPanel(const BacktestResult& r) {
    constexpr std::size_t kBuckets = std::size(kEdgeBuckets);
    std::array<ClvTally, kBuckets> buckets{};
    for (const SeasonResult& s : r.seasons) {
        if (!s.scored) continue;
        for (const WeekResult& w : s.weeks) {
            if (!w.graded) continue;
            for (const GradedGame& g : w.games) {
                if (!g.spread_open) continue;
                const double edge = g.model_margin + *g.spread_open;
                const BetPick side = SpreadSide(edge, 0);
                if (side == BetPick::None) continue;
                std::size_t b = 0;
                while (b + 1 < kBuckets && std::fabs(edge) >= kEdgeBuckets[b]) ++b;
                buckets[b].Add(SpreadClv(side, *g.spread_open, g.spread), 0);
            }
        }
    }
    double lo = -0.5, hi = 0.5;
    for (const ClvTally& b : buckets) {
        const auto mean = b.Mean();
        const auto se = b.StandardError();
        if (!mean || !se) continue;
        lo = std::min(lo, *mean - kZ95 * *se - 0.1);
        hi = std::max(hi, *mean + kZ95 * *se + 0.1);
    }
    pladv(0);
    plvpor(0.09, 0.91, 0.12, 0.88);
    const double n = static_cast<double>(kBuckets);
    plwind(-0.5, n - 0.5, lo, hi);
    plcol0(kLight);
    plbox("", 0, 0, "g", 0, 0);
    plcol0(kBlack);
    plbox("bc", 0, 0, "bcnst", 0, 0);
    const PLFLT zx[] = {-0.5, n - 0.5}, zy[] = {0, 0};
    plcol0(kGrey);
    plline(2, zx, zy);
    for (std::size_t b = 0; b < kBuckets; ++b) {
        const double c = static_cast<double>(b);
        plcol0(kBlack);
        plmtex("b", 1.2, (c + 0.5) / n, 0.5, EdgeBucketLabel(b).c_str());
        const auto mean = buckets[b].Mean();
        const auto se = buckets[b].StandardError();
        if (!mean || !se) continue;
        PLFLT xs[] = {c}, bottom[] = {*mean - kZ95 * *se}, top[] = {*mean + kZ95 * *se},
              ys[] = {*mean};
        plcol0(kGreen);
        plwidth(2);
        plerry(1, xs, bottom, top);
        plwidth(1);
        plpoin(1, xs, ys, 17);
        char label[64];
        std::snprintf(label, sizeof label, "%+.2f of %d", *mean, buckets[b].Bets());
        plcol0(kBlack);
        const bool last = b + 1 == kBuckets;
        plptex(c + (last ? -0.04 : 0.04), top[0] + (hi - lo) * 0.03, 1, 0, last ? 1 : 0, label);
    }
    plcol0(kBlack);
    pllab("", "points",
          "Mean closing-line value of the model's side at the opening spread by its edge there "
          "(points), 95% interval");
}

}  // namespace gt
