#include "engine/chart.hpp"

#include <plplot/plplot.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "engine/calibration_report.hpp"
#include "engine/market_report.hpp"

namespace gt {
namespace {

// PLplot keeps its state in globals: one picture at a time.
std::mutex plplot_lock;

// Colour map 0 as the picture uses it.
enum Colour { kWhite, kBlack, kBlue, kOrange, kGrey, kGreen, kRed, kLight };

void Palette() {
    const int rgb[][3] = {{255, 255, 255}, {0, 0, 0},     {31, 119, 180}, {230, 120, 20},
                          {150, 150, 150}, {44, 160, 44}, {214, 39, 40},  {225, 225, 225}};
    plscmap0n(static_cast<PLINT>(std::size(rgb)));
    for (std::size_t i = 0; i < std::size(rgb); ++i) {
        plscol0(static_cast<PLINT>(i), rgb[i][0], rgb[i][1], rgb[i][2]);
    }
}

// The window, a light grid under everything, and the frame with its labelled axes.
void Frame(double x0, double x1, double y0, double y1, const char* x_opts, const char* y_opts) {
    plwind(x0, x1, y0, y1);
    plcol0(kLight);
    plbox("", 0, 0, "g", 0, 0);
    plcol0(kBlack);
    plbox(x_opts, 0, 0, y_opts, 0, 0);
}

// The rules' cumulative units by graded week across the scored seasons, walk-forward and
// in-sample, and where each season starts.
struct UnitsSeries {
    std::vector<double> x, walk, ahead;
    std::vector<std::pair<double, int>> starts;
    double walk_total = 0, ahead_total = 0;
};

UnitsSeries CumulativeUnits(const BacktestResult& r) {
    UnitsSeries u;
    for (const SeasonResult& s : r.seasons) {
        if (!s.scored) continue;
        u.starts.emplace_back(static_cast<double>(u.x.size()), s.year);
        for (const WeekResult& week : s.weeks) {
            if (!week.graded || week.early) continue;
            u.walk_total += week.tally.Units();
            u.ahead_total += week.in_sample.Units();
            u.x.push_back(static_cast<double>(u.x.size()));
            u.walk.push_back(u.walk_total);
            u.ahead.push_back(u.ahead_total);
        }
    }
    return u;
}

// Panel 1: the rules' cumulative units, week by graded week across the seasons.
void UnitsPanel(const BacktestResult& r) {
    const UnitsSeries u = CumulativeUnits(r);
    const auto& [x, walk, ahead, starts, w, a] = u;
    pladv(0);
    plvpor(0.09, 0.91, 0.12, 0.88);
    if (x.empty()) return;
    // In-sample on the left axis, walk-forward on its own axis at the right: on one scale the
    // honest line would lie flat under the one that looks ahead.
    const auto range = [](const std::vector<double>& v) {
        double lo = 0, hi = 0;
        for (const double units : v) lo = std::min(lo, units), hi = std::max(hi, units);
        const double pad = std::max(1.0, 0.08 * (hi - lo));
        return std::pair{lo - pad, hi + pad};
    };
    const auto [alo, ahi] = range(ahead);
    const auto [wlo, whi] = range(walk);
    const double n = static_cast<double>(x.size());
    Frame(0, n, alo, ahi, "bc", "bnst");
    plcol0(kGrey);
    pllsty(2);
    for (const auto& [at, year] : starts) {
        const PLFLT xs[] = {at, at}, ys[] = {alo, ahi};
        plline(2, xs, ys);
        plcol0(kBlack);
        plptex(at + 0.5, ahi - (ahi - alo) * 0.05, 1, 0, 0, std::to_string(year).c_str());
        plcol0(kGrey);
    }
    pllsty(1);
    plwidth(2);
    plcol0(kOrange);
    plline(static_cast<PLINT>(x.size()), x.data(), ahead.data());
    plwidth(1);
    plcol0(kOrange);
    plmtex("l", 5.0, 0.5, 0.5, "in-sample units");
    plwind(0, n, wlo, whi);
    plcol0(kBlue);
    plbox("", 0, 0, "cmstv", 0, 0);
    const PLFLT zero_x[] = {0, n}, zero_y[] = {0, 0};
    pllsty(3);
    plline(2, zero_x, zero_y);
    pllsty(1);
    plwidth(2);
    plline(static_cast<PLINT>(x.size()), x.data(), walk.data());
    plwidth(1);
    plmtex("r", 5.0, 0.5, 0.5, "walk-forward units");
    plcol0(kBlack);
    pllab("", "",
          "Cumulative units at -110 of the six rules, week by week: walk-forward (blue, right "
          "axis) against in-sample (orange, left; looks ahead)");
    char end[128];
    std::snprintf(end, sizeof end, "walk-forward %+.1f, in-sample %+.1f", w, a);
    plcol0(kBlue);
    plmtex("b", 1.5, 0.0, 0.0, end);
}

// Panel 2: the model's margin error minus the line's, per season.
void GapPanel(const BacktestResult& r) {
    std::vector<const SeasonResult*> seasons;
    for (const SeasonResult& s : r.seasons) {
        if (s.scored && s.season.games > 0) seasons.push_back(&s);
    }
    pladv(0);
    plvpor(0.09, 0.91, 0.12, 0.88);
    if (seasons.empty()) return;
    double hi = 0.5, lo = 0;
    std::vector<double> gaps;
    for (const SeasonResult* s : seasons) {
        gaps.push_back(*s->season.Gap());
        hi = std::max(hi, gaps.back());
        lo = std::min(lo, gaps.back());
    }
    const double n = static_cast<double>(seasons.size());
    Frame(-0.5, n - 0.5, lo - 0.1, hi * 1.25, "bc", "bcnst");
    for (std::size_t i = 0; i < seasons.size(); ++i) {
        const double c = static_cast<double>(i);
        const bool held = r.options.held_out_from && seasons[i]->year >= *r.options.held_out_from;
        PLFLT xs[] = {c - 0.35, c - 0.35, c + 0.35, c + 0.35};
        PLFLT ys[] = {0, gaps[i], gaps[i], 0};
        plcol0(held ? kGreen : kBlue);
        plfill(4, xs, ys);
        plcol0(kBlack);
        char label[32];
        std::snprintf(label, sizeof label, "%+.2f", gaps[i]);
        plptex(c, gaps[i] + (gaps[i] >= 0 ? 0.03 : -0.08) * hi, 1, 0, 0.5, label);
        plmtex("b", 1.2, (c + 0.5) / n, 0.5, std::to_string(seasons[i]->year).c_str());
    }
    plcol0(kBlack);
    const PLFLT zx[] = {-0.5, n - 0.5}, zy[] = {0, 0};
    plline(2, zx, zy);
    pllab("", "points",
          r.options.held_out_from
              ? "Margin error of the model minus that of the closing line, per season (green: held "
                "out)"
              : "Margin error of the model minus that of the closing line, per season");
}

constexpr std::size_t kBuckets = std::size(kEdgeBuckets);

// The walk-forward edge bets (k = 0) of the scored seasons, by the size of their edge.
std::array<BetRecord, kBuckets> EdgeRecords(const BacktestResult& r) {
    std::array<BetRecord, kBuckets> buckets{};
    for (const SeasonResult& s : r.seasons) {
        if (!s.scored) continue;
        for (const WeekResult& w : s.weeks) {
            if (!w.graded || w.early) continue;
            for (const GradedGame& g : w.games) {
                if (g.edge_bet[0] == BetPick::None) continue;
                const double edge = std::fabs(g.edge);
                std::size_t b = 0;
                while (b + 1 < kBuckets && edge >= kEdgeBuckets[b]) ++b;
                buckets[b].Add(g.edge_result[0]);
            }
        }
    }
    return buckets;
}

// One bucket of panel 3: its range under the axis, and its share with its interval.
void EdgeBucket(std::size_t b, const BetRecord& record, double lo, double hi) {
    const double c = static_cast<double>(b);
    plcol0(kBlack);
    plmtex("b", 1.2, (c + 0.5) / kBuckets, 0.5, EdgeBucketLabel(b).c_str());
    const auto share = record.AtsShare();
    const auto interval = record.Wilson95();
    if (!share || !interval) return;
    PLFLT xs[] = {c}, bottom[] = {100 * interval->first}, top[] = {100 * interval->second},
          ys[] = {100 * *share};
    plcol0(kBlue);
    plwidth(2);
    plerry(1, xs, bottom, top);
    plwidth(1);
    plpoin(1, xs, ys, 17);
    char label[64];
    std::snprintf(label, sizeof label, "%.1f%% of %d", 100 * *share, record.wins + record.losses);
    plcol0(kBlack);
    // The last bucket's label runs to the left of its bar, so that it stays inside the frame.
    const bool last = b + 1 == kBuckets;
    plptex(c + (last ? -0.04 : 0.04), 100 * interval->second + (hi - lo) * 0.03, 1, 0, last ? 1 : 0,
           label);
}

// Panel 3: the model's side against the line by the size of its edge, with Wilson intervals.
void EdgePanel(const BacktestResult& r) {
    const std::array<BetRecord, kBuckets> buckets = EdgeRecords(r);
    double lo = 40, hi = 60;
    for (const BetRecord& b : buckets) {
        if (const auto w = b.Wilson95())
            lo = std::min(lo, 100 * w->first - 2), hi = std::max(hi, 100 * w->second + 2);
    }
    pladv(0);
    plvpor(0.09, 0.91, 0.12, 0.88);
    Frame(-0.5, kBuckets - 0.5, lo, hi, "bc", "bcnst");
    for (const auto& [level, colour] :
         {std::pair{50.0, kGrey}, std::pair{100 * kBreakEven, kRed}}) {
        const PLFLT xs[] = {-0.5, kBuckets - 0.5}, ys[] = {level, level};
        plcol0(colour);
        pllsty(colour == kRed ? 2 : 1);
        plline(2, xs, ys);
    }
    pllsty(1);
    for (std::size_t b = 0; b < kBuckets; ++b) EdgeBucket(b, buckets[b], lo, hi);
    plcol0(kBlack);
    pllab("", "ATS %",
          "Walk-forward ATS on the model's side by its edge over the line (points), 95% Wilson "
          "interval; 50% grey, break-even 52.4% red");
}

// The last panel: the held-out win probabilities' deciles, observed against predicted with
// their Wilson intervals, beside the diagonal a calibrated probability keeps to.
void CalibrationPanel(const HeldOutProbabilities& h) {
    pladv(0);
    plvpor(0.09, 0.91, 0.12, 0.88);
    Frame(0, 100, 0, 100, "bcnst", "bcnst");
    const PLFLT diagonal[] = {0, 100};
    plcol0(kGrey);
    plline(2, diagonal, diagonal);
    // Each series a little apart from the others, so that their intervals do not hide each other.
    const std::pair<const ProbabilityScore*, Colour> series[] = {
        {&h.model, kBlue}, {&h.line, kOrange}, {&h.no_vig, kGreen}};
    for (std::size_t s = 0; s < std::size(series); ++s) {
        const auto& [score, colour] = series[s];
        plcol0(colour);
        for (const ReliabilityGroup& g : score->groups) {
            PLFLT xs[] = {100 * g.predicted + (static_cast<double>(s) - 1) * 0.6},
                  ys[] = {100 * g.observed}, bottom[] = {100 * g.low}, top[] = {100 * g.high};
            plerry(1, xs, bottom, top);
            plpoin(1, xs, ys, 17);
        }
    }
    plcol0(kBlack);
    pllab("predicted %", "observed %",
          h.no_vig.games > 0
              ? "Held-out win probability by decile, 95% Wilson: model blue, line orange, money "
                "lines green"
              : "Held-out win probability by decile, 95% Wilson: model blue, line orange");
}

}  // namespace

std::string EdgeBucketLabel(std::size_t b) {
    char label[64];
    if (b + 1 < std::size(kEdgeBuckets)) {
        std::snprintf(label, sizeof label, "%g-%g", b == 0 ? 0.0 : kEdgeBuckets[b - 1],
                      kEdgeBuckets[b]);
    } else {
        std::snprintf(label, sizeof label, "%g+", kEdgeBuckets[b - 1]);
    }
    return label;
}

std::string BacktestSvg(const BacktestResult& r, const HeldOutProbabilities* probabilities) {
    const std::lock_guard<std::mutex> lock(plplot_lock);
    char* buffer = nullptr;
    std::size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    if (!memory) throw std::bad_alloc();
    plsstrm(0);
    plsdev("svg");
    plsfile(memory);
    const bool clv = HasClvPanel(r);  // a fourth panel below, as tall as each of the three
    const int panels = 3 + (clv ? 1 : 0) + (probabilities ? 1 : 0);
    plspage(0, 0, 1000, 400 * panels, 0, 0);
    Palette();
    plssub(1, panels);
    plinit();
    plschr(0, 0.8);
    UnitsPanel(r);
    GapPanel(r);
    EdgePanel(r);
    if (clv) ClvPanel(r);
    if (probabilities) CalibrationPanel(*probabilities);
    plend();  // closes the stream too, which leaves the whole text in buffer
    std::string svg(buffer, size);
    std::free(buffer);
    return svg;
}

}  // namespace gt
