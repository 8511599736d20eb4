#include "engine/calibration_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/text_wrap.hpp"
#include "engine/season_file.hpp"

namespace gt {

double ProbabilityScore::LargestGap() const {
    double gap = 0;
    for (const ReliabilityGroup& g : groups)
        gap = std::max(gap, std::fabs(g.observed - g.predicted));
    return gap;
}

int ProbabilityScore::Inside() const {
    return static_cast<int>(std::count_if(groups.begin(), groups.end(),
                                          [](const ReliabilityGroup& g) { return g.Inside(); }));
}

ProbabilityScore ScoreProbabilities(std::vector<std::pair<double, bool>> predictions, int groups) {
    ProbabilityScore s;
    s.games = static_cast<int>(predictions.size());
    if (predictions.empty()) return s;
    // A certainty that failed would cost an infinite log loss: no probability shown is one.
    constexpr double kFloor = 1e-6;
    for (const auto& [p, happened] : predictions) {
        const double miss = (happened ? 1.0 : 0.0) - p;
        s.brier += miss * miss;
        s.log_loss -= std::log(std::clamp(happened ? p : 1 - p, kFloor, 1.0));
    }
    s.brier /= s.games;
    s.log_loss /= s.games;
    std::stable_sort(predictions.begin(), predictions.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const std::size_t n = predictions.size();
    const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(groups), n);
    // Equal predictions stay in one group, so that no order among them decides what a group
    // observed: a flat prediction is one group.
    std::size_t begin = 0;
    for (std::size_t k = 0; k < count && begin < n; ++k) {
        std::size_t end = std::max(begin + 1, (k + 1) * n / count);
        while (end < n && predictions[end].first == predictions[end - 1].first) ++end;
        BetRecord record;
        ReliabilityGroup g;
        for (std::size_t i = begin; i < end; ++i) {
            g.predicted += predictions[i].first;
            record.Add(predictions[i].second ? 1 : -1);
        }
        g.games = record.Bets();
        g.predicted /= g.games;
        g.observed = *record.AtsShare();
        std::tie(g.low, g.high) = *record.Wilson95();
        s.groups.push_back(g);
        begin = end;
    }
    return s;
}

std::optional<HeldOutProbabilities> ScoreHeldOut(const std::vector<CalibrationGame>& games,
                                                 const Calibration& c, int held_from) {
    HeldOutProbabilities h;
    std::vector<std::pair<double, bool>> model, line, model_priced, line_priced, no_vig, cover,
        naive;
    const auto held = static_cast<std::size_t>(
        std::count_if(games.begin(), games.end(),
                      [&](const CalibrationGame& g) { return g.year >= held_from && g.graded; }));
    for (auto* v : {&model, &line, &cover, &naive}) v->reserve(held);
    for (const CalibrationGame& g : games) {
        if (g.year < held_from) continue;
        if (const auto row = PushRow(g.spread)) {
            ++h.push_games[*row];
            h.pushes[*row] += g.margin + g.spread == 0;
        }
        if (!g.graded) continue;
        h.first = h.first == 0 ? g.year : std::min(h.first, g.year);
        h.last = std::max(h.last, g.year);
        const double margin = CalibratedMargin(c, g.screen_margin, g.neutral);
        const bool home_won = g.margin > 0;
        if (g.margin != 0) {
            const double pm = WinProbability(margin, c.model_sigma);
            const double pl = WinProbability(-g.spread, c.line_sigma);
            model.emplace_back(pm, home_won);
            line.emplace_back(pl, home_won);
            if (g.home_moneyline && g.away_moneyline && ValidAmericanOdds(*g.home_moneyline) &&
                ValidAmericanOdds(*g.away_moneyline)) {
                model_priced.emplace_back(pm, home_won);
                line_priced.emplace_back(pl, home_won);
                no_vig.emplace_back(NoVigHome(*g.home_moneyline, *g.away_moneyline), home_won);
            }
        }
        const double beat = g.margin + g.spread;
        if (beat == 0) continue;
        // The side the model likes against the line, and its chance of covering once there
        // is no push.
        const double edge = margin + g.spread;
        const bool home_side = edge >= 0;
        const auto [home, visitor] = CoverProbabilities(c, margin, g.spread);
        if (home + visitor <= 0) continue;
        const double calibrated = (home_side ? home : visitor) / (home + visitor);
        const double from_margin = WinProbability(std::fabs(edge), c.model_sigma);
        cover.emplace_back(calibrated, (beat > 0) == home_side);
        naive.emplace_back(from_margin, (beat > 0) == home_side);
    }
    if (h.first == 0) return std::nullopt;
    h.model = ScoreProbabilities(std::move(model), 10);
    h.line = ScoreProbabilities(std::move(line), 10);
    h.model_priced = ScoreProbabilities(std::move(model_priced), 10);
    h.line_priced = ScoreProbabilities(std::move(line_priced), 10);
    h.no_vig = ScoreProbabilities(std::move(no_vig), 10);
    h.cover = ScoreProbabilities(std::move(cover), 5);
    h.naive_cover = ScoreProbabilities(std::move(naive), 5);
    return h;
}

namespace {

std::string Decimals(double value, int places) {
    return Fixed(value, places);
}

std::string Wrap(const std::string& text) {
    std::string wrapped;
    for (const LineSpan& line : WrapText(text, 78)) {
        wrapped.append(text, line.start, line.length).append("\n");
    }
    return wrapped;
}

std::string ScoreLine(const std::string& name, const ProbabilityScore& s) {
    if (s.games == 0) return Padded(name, 30, false) + "     0  no games\n";
    return Padded(name, 30, false) + Padded(std::to_string(s.games), 6, true) +
           Padded(Decimals(s.brier, 4), 8, true) + Padded(Decimals(s.log_loss, 4), 9, true) +
           Padded(Decimals(s.LargestGap(), 3), 8, true) +
           Padded(std::to_string(s.Inside()) + " of " + std::to_string(s.groups.size()), 10, true) +
           "\n";
}

std::string Percent(double share) {
    return Fixed(100 * share);
}

std::string ReliabilityTable(const std::string& title, const ProbabilityScore& s,
                             const std::string& group) {
    if (s.games == 0) return "";
    std::string out = title + "\n" + Padded(group, 8, false) +
                      "  Games  Predicted%  Observed%  95% Wilson    Gap\n";
    for (std::size_t k = 0; k < s.groups.size(); ++k) {
        const ReliabilityGroup& g = s.groups[k];
        char gap[16];
        std::snprintf(gap, sizeof gap, "%+.1f", 100 * (g.observed - g.predicted));
        out += Padded(std::to_string(k + 1), 8, false) + Padded(std::to_string(g.games), 7, true) +
               Padded(Percent(g.predicted), 12, true) + Padded(Percent(g.observed), 11, true) +
               Padded(Percent(g.low) + "-" + Percent(g.high), 12, true) + Padded(gap, 7, true) +
               (g.Inside() ? "" : "  outside") + "\n";
    }
    return out + "\n";
}

std::string PushLabel(std::size_t row) {
    return row < kKeyNumbers.size() ? std::to_string(kKeyNumbers[row]) : "other whole";
}

}  // namespace

std::string ProbabilityReport(const HeldOutProbabilities& h, const Calibration& c) {
    const std::string held = h.first == h.last
                                 ? std::to_string(h.first)
                                 : std::to_string(h.first) + "-" + std::to_string(h.last);
    const std::string trained = c.first == c.last
                                    ? std::to_string(c.first)
                                    : std::to_string(c.first) + "-" + std::to_string(c.last);
    std::string out =
        "Probabilities on the held-out seasons " + held + ", calibrated on " + trained + "\n";
    out += Wrap(
        "Win probabilities are normal in the margin: the model's margin (the screen's, "
        "with a home edge of " +
        Fixed(c.home_edge, 2) + " at home grounds) over " + Fixed(c.model_sigma, 2) +
        ", the line's over " + Fixed(c.line_sigma, 2) +
        "; the money lines' with the bookmaker's margin taken out. The gap is the "
        "largest between predicted and observed in a group of the reliability table.");
    out += "Probability                    Games   Brier Log loss     Gap  Inside\n";
    out += ScoreLine("model wins", h.model);
    out += ScoreLine("line wins", h.line);
    if (h.no_vig.games > 0) {
        out += ScoreLine("model wins, money line games", h.model_priced);
        out += ScoreLine("line wins, money line games", h.line_priced);
        out += ScoreLine("money line wins, no vig", h.no_vig);
    }
    out += ScoreLine("model's side covers", h.cover);
    out += ScoreLine("  from the margin alone", h.naive_cover);
    out += "\n";
    out += ReliabilityTable("The model's win probability by decile", h.model, "Decile");
    out += ReliabilityTable("The line's win probability by decile", h.line, "Decile");
    out += ReliabilityTable("The money lines' no-vig probability by decile", h.no_vig, "Decile");
    out += ReliabilityTable("The calibrated chance that the model's side covers, by quintile",
                            h.cover, "Quintile");

    out += "Pushes at whole-number spreads\nSpread         Games  Calibrated%  Observed%    Gap\n";
    for (std::size_t k = 0; k < h.push_games.size(); ++k) {
        const int n = h.push_games[k];
        const double observed = n > 0 ? static_cast<double>(h.pushes[k]) / n : 0;
        char gap[16];
        std::snprintf(gap, sizeof gap, "%+.1f", 100 * (observed - c.push[k]));
        out += Padded(PushLabel(k), 12, false) + Padded(std::to_string(n), 8, true) +
               Padded(Percent(c.push[k]), 13, true) +
               Padded(n > 0 ? Percent(observed) : "-", 11, true) +
               Padded(n > 0 ? gap : "-", 7, true) + "\n";
    }
    out += "\n";

    std::string words;
    if (c.EdgeMatters()) {
        words = "On the training seasons the chance of covering grew with the model's edge, by " +
                Fixed(100 * c.cover_slope / 4, 2) + " points a point of edge near even (" +
                Fixed(100 * c.cover_slope_se / 4, 2) + " standard error).";
    } else {
        words =
            "On the training seasons the model's edge against the line told nothing about "
            "who covers: the fitted slope, " +
            Fixed(c.cover_slope, 4) + " (" + Fixed(c.cover_slope_se, 4) +
            " standard error), cannot be told from none, so the cover probability shown "
            "is flat, about even for either side.";
    }
    if (h.cover.games > 0) {
        const double gap = h.cover.LargestGap();
        words +=
            " Held out, " +
            std::string(h.cover.groups.size() == 1
                            ? "the model's side covered " + Percent(h.cover.groups[0].observed) +
                                  "% of " + std::to_string(h.cover.games) + " games"
                        : gap <= 0.02 ? "its quintiles all lie within 2 points of the cover rate"
                                      : "its quintiles miss the cover rate by up to " +
                                            Fixed(100 * gap) + " points") +
            "; the side's chance taken from the margin's error alone claims " +
            Percent(h.naive_cover.groups.back().predicted) + "% in its top quintile, where " +
            Percent(h.naive_cover.groups.back().observed) +
            "% covered: that chance is never shown.";
    }
    if (h.no_vig.games > 0) {
        char gap[16];
        std::snprintf(gap, sizeof gap, "%+.4f", h.model_priced.brier - h.no_vig.brier);
        words += std::string(" On the games with money lines the model's Brier score is ") + gap +
                 " from the money lines' own: " +
                 (h.model_priced.brier > h.no_vig.brier
                      ? "the market's chance of winning is the better one."
                      : "no worse than the market's.");
    }
    return out + Wrap(words);
}

std::string BacktestProbabilities(const BacktestResult&, const BacktestReportStyle& style) {
    if (!style.calibration || !style.probabilities) return "";
    return "\n" + ProbabilityReport(*style.probabilities, *style.calibration);
}

std::string StakeShare(double value) {
    return Signed(100 * value) + "%";
}

std::string OddsText(int odds) {
    return (odds > 0 ? "+" : "") + std::to_string(odds);
}

std::string ChancesText(const MatchupChances& m, const Calibration& c,
                        const std::string& spread_text) {
    const std::string trained = c.first == c.last
                                    ? std::to_string(c.first)
                                    : std::to_string(c.first) + "-" + std::to_string(c.last);
    const auto row = [](const std::string& label, const std::string& home,
                        const std::string& visitor) {
        std::string text =
            "  " + Padded(label, 46, false) + Padded(home, 10, true) + Padded(visitor, 12, true);
        return text.erase(text.find_last_not_of(' ') + 1) + "\n";
    };
    const auto pct = [](double p) { return Fixed(100 * p) + "%"; };
    const std::string line = spread_text.empty() ? "PK" : spread_text;
    std::string out = "\nChances, as the record of " + trained + " supports them";
    out = Padded(out, 49, false) + Padded("home", 10, true) + Padded("visitor", 12, true) + "\n";
    out += row("to win, the model's (margin " + Signed(m.margin) + ")", pct(m.model_win),
               pct(1 - m.model_win));
    if (m.line_win) {
        out += row("to win, the line's (" + line + ")", pct(*m.line_win), pct(1 - *m.line_win));
    }
    if (m.no_vig_win) {
        out += row("to win, the money lines' without the vig", pct(*m.no_vig_win),
                   pct(1 - *m.no_vig_win));
    }
    out += row("to cover at " + line, pct(m.home_cover), pct(m.visitor_cover));
    out += row("a push at " + line, pct(m.push), "");
    out += "At " + OddsText(m.price) + " a spread bet breaks even at " + pct(BreakEven(m.price)) +
           ". Value, in % of the stake:\n";
    out += row("on the spread", StakeShare(m.home_value), StakeShare(m.visitor_value));
    if (m.money) {
        out +=
            row("on the money line at " + OddsText(m.money->home) + " / " + OddsText(m.money->away),
                StakeShare(m.home_money_value), StakeShare(m.away_money_value));
        out += row("  at the money lines' own chance", StakeShare(m.home_money_market_value),
                   StakeShare(m.away_money_market_value));
        out += row("  which breaks even at", pct(BreakEven(m.money->home)),
                   pct(BreakEven(m.money->away)));
    }
    std::string words;
    if (spread_text.empty()) words += "With no spread, or a pick 'em, the line says nothing. ";
    if (c.EdgeMatters()) {
        words +=
            "The chance of covering follows the model's edge against the line, as it did "
            "in " +
            trained + ".";
    } else {
        words += "The chance of covering is even for either side: in " + trained +
                 " the model's edge against the line told nothing about who covers.";
    }
    if (m.home_value < 0 && m.visitor_value < 0) {
        words += " At " + OddsText(m.price) + " neither side of the spread is worth the price.";
    }
    if (m.money) {
        words +=
            " The money-line values take the model's chance of winning at its word, which has "
            "not been shown to beat the money lines' own; at theirs, either bet costs the "
            "bookmaker's margin.";
    }
    return out + Wrap(words);
}

}  // namespace gt
