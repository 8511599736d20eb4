// The backtest for people (80 columns) and for spreadsheets.
#include "engine/backtest_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/message_text.hpp"
#include "base/text_wrap.hpp"
#include "engine/calibration_report.hpp"
#include "engine/market_report.hpp"
#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

constexpr std::string_view kShortRuleNames[kBetRuleCount] = {
    "home favourite covers",   "visiting favourite covers",  "visitor wins, not favoured",
    "home wins, not favoured", "home favourite falls short", "visitor favourite short"};

// Margin errors carry two decimals: the gaps worth telling apart are tenths of a point.
std::string Mae(std::optional<double> mae) {
    return mae ? Fixed(*mae, 2) : "-";
}
std::string GapText(const Tally& t) {
    const auto gap = t.Gap();
    if (!gap) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.2f", *gap);
    return buf;
}
// In the CSV, a figure of no games is an empty field.
std::string CsvNumber(std::optional<double> value, int decimals) {
    return value ? Fixed(*value, decimals) : "";
}

std::string EdgeName(std::size_t e) {
    return "edge > " + std::to_string(kEdgeThresholds[e]);
}

std::vector<const SeasonResult*> Scored(const BacktestResult& r) {
    std::vector<const SeasonResult*> scored;
    for (const SeasonResult& s : r.seasons) {
        if (s.scored) scored.push_back(&s);
    }
    return scored;
}

// Why a backtest graded no week: a game is graded against its closing spread, on a fit of the
// games before it.
std::string NothingGraded(const BacktestResult& r) {
    int lined = 0;
    for (const SeasonResult* s : Scored(r)) lined += s->lined;
    if (lined == 0) return "No week to grade: no game has a closing spread to grade against.\n";
    return "No week to grade: every week graded needs games before it.\n";
}

// The totals: a label of 22 columns, then a cell of 14 for each tally.
class TotalsTable {
  public:
    explicit TotalsTable(std::vector<const Tally*> columns) : columns_(std::move(columns)) {}

    void Row(const std::string& label, const std::vector<std::string>& cells) {
        std::string line = Padded(label, 22, false);
        for (const std::string& c : cells) line += Padded(c, 14, true);
        out_ += line + "\n";
    }
    template <typename Cell>
    void Row(const std::string& label, Cell cell) {
        std::vector<std::string> cells;
        for (const Tally* t : columns_) cells.push_back(cell(*t));
        Row(label, cells);
    }
    // A record's W-L-P, then its ATS share, interval and units, a row each.
    template <typename Record>
    void Bets(const std::string& name, Record record) {
        Row(name, [&](const Tally& t) { return record(t).Text(); });
        Row("  ATS %", [&](const Tally& t) { return PercentText(record(t).AtsShare()); });
        Row("  95% Wilson", [&](const Tally& t) { return IntervalText(record(t)); });
        Row("  units at -110", [&](const Tally& t) { return Signed(record(t).Units()); });
    }
    const std::string& Text() const { return out_; }

  private:
    std::vector<const Tally*> columns_;
    std::string out_;
};

// The seasons scored, for titles: "2016-2025" or "season_2025.csv".
std::string Span(const BacktestResult& r) {
    const std::vector<const SeasonResult*> scored = Scored(r);
    if (scored.empty()) return "no season";
    if (r.seasons.size() == 1) return r.seasons[0].name;
    if (scored.size() == 1) return std::to_string(scored[0]->year);
    return std::to_string(scored.front()->year) + "-" + std::to_string(scored.back()->year);
}

std::string WeeklyTable(const SeasonResult& season, int from_week) {
    std::string out =
        "Week    First  Games Bets W-L-P      ATS%  95% Wilson  Units  MAE Line  Won%\n";
    for (const WeekResult& w : season.weeks) {
        std::string line =
            Padded(w.week.Label(), 7, false) + " " + DateText(w.week.first_day).substr(5);
        if (!w.graded) {
            out += line +
                   (w.early ? "  not graded (before week " + std::to_string(from_week) + ")"
                            : "  no earlier games to fit on") +
                   "\n";
            continue;
        }
        const Tally& t = w.tally;
        for (const std::string& cell :
             {Padded(std::to_string(t.games), 6, true),
              Padded(std::to_string(t.bets.Bets()), 4, true), Padded(t.bets.Text(), 9, false),
              Padded(PercentText(t.AtsShare()), 5, true), Padded(IntervalText(t.bets), 11, true),
              Padded(Signed(t.Units()), 6, true),
              Padded(t.ScreenMae() ? Fixed(*t.ScreenMae()) : "-", 4, true),
              Padded(t.LineMae() ? Fixed(*t.LineMae()) : "-", 4, true),
              Padded(t.games ? Fixed(100.0 * t.winners / t.games) : "-", 5, true)}) {
            line.append(" ").append(cell);
        }
        out += line + "\n";
    }
    return out + "\n";
}

// A paragraph broken into lines of at most 78 columns.
std::string Wrap(const std::string& text) {
    std::string wrapped;
    for (const LineSpan& line : WrapText(text, 78)) {
        wrapped.append(text, line.start, line.length).append("\n");
    }
    return wrapped;
}

// Says which records' intervals leave out 50% and the break-even, in plain words.
std::string Significance(const std::vector<std::pair<std::string, BetRecord>>& records) {
    std::vector<std::string> above_even, below_even, above_fifty, below_fifty;
    for (const auto& [name, record] : records) {
        const auto w = record.Wilson95();
        if (!w) continue;
        if (w->first > kBreakEven) above_even.push_back(name);
        if (w->first > 0.5) above_fifty.push_back(name);
        if (w->second < 0.5) below_fifty.push_back(name);
        if (w->second < kBreakEven) below_even.push_back(name);
    }
    const auto list = [](const std::vector<std::string>& names) {
        std::string out;
        for (std::size_t i = 0; i < names.size(); ++i) {
            out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
        }
        return out;
    };
    std::string out;
    if (above_fifty.empty() && below_fifty.empty()) {
        out += "No walk-forward record can be told from 50%: every 95% interval holds it.";
    } else {
        if (!above_fifty.empty()) out += "Better than 50%: " + list(above_fifty) + ".";
        if (!below_fifty.empty()) {
            out +=
                std::string(out.empty() ? "" : " ") + "Worse than 50%: " + list(below_fifty) + ".";
        }
    }
    if (above_even.empty()) {
        out += " None is shown to beat the 52.4% break-even.";
    } else {
        out += " Shown to beat the 52.4% break-even: " + list(above_even) + ".";
    }
    if (!below_even.empty()) {
        out +=
            " Shown to fall short of it, their intervals ending below 52.4%: " + list(below_even) +
            ".";
    }
    return Wrap(out);
}

}  // namespace

std::string UnitsChart(const SeasonResult& season, double low, double high, bool unicode) {
    static const char* const kBlocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                          "\u2585", "\u2586", "\u2587", "\u2588"};
    static constexpr std::string_view kAscii = "_.-~=+*#";
    constexpr std::size_t kWidth = 30;
    std::vector<double> cumulative;
    double units = 0;
    for (const WeekResult& w : season.weeks) {
        if (!w.graded || w.early) continue;
        units += w.tally.Units();
        cumulative.push_back(units);
    }
    // A season of more weeks than the chart has room for is sampled evenly, its end kept.
    const std::size_t n = std::min(cumulative.size(), kWidth);
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        const double v = cumulative[(i + 1) * cumulative.size() / n - 1];
        const double share = high > low ? (v - low) / (high - low) : 0.5;
        const int level = std::clamp(static_cast<int>(share * 8), 0, 7);
        out += unicode ? std::string(kBlocks[level]) : std::string(1, kAscii[level]);
    }
    return out;
}

std::string BacktestTitle(const BacktestResult& r, const BacktestReportStyle&) {
    return "Walk-forward backtest of " + Span(r) + "\n";
}

std::string BacktestIntro(const BacktestResult& r, const BacktestReportStyle&) {
    const ModelParams& p = r.options.params;
    std::string intro =
        "Each week is predicted from what was known before its first date alone: ratings and "
        "flags refitted on the season's earlier games";
    if (r.seasons.size() > 1) intro += ", starting from the ratings carried from the season before";
    intro += ". The six rules are applied at the closing spread. ";
    intro += p.ridge ? "Ridge " + Shortest(*p.ridge) : std::string("Ridge chosen each week by CV");
    if (r.seasons.size() > 1) intro += ", carry-over " + Shortest(p.carry);
    intro += p.cap ? ", margins capped at " + Shortest(*p.cap) : std::string(", no margin cap");
    std::string out = Wrap(intro + ".");
    if (r.seasons.size() > 1) {
        out += std::to_string(r.seasons.front().year) +
               " only starts the carry-over; it is not graded.\n";
    }
    return out + "\n";
}

std::string BacktestWeeklyTable(const BacktestResult& r, const BacktestReportStyle&) {
    const std::vector<const SeasonResult*> scored = Scored(r);
    return scored.size() == 1 ? WeeklyTable(*scored.front(), r.options.from_week) : "";
}

std::string BacktestMarginErrors(const BacktestResult& r, const BacktestReportStyle& style) {
    // One scale for every season's chart: the lowest and highest cumulative units of any.
    double low = 0, high = 0;
    for (const SeasonResult& s : r.seasons) {
        double units = 0;
        for (const WeekResult& w : s.weeks) {
            if (!w.graded || w.early) continue;
            units += w.tally.Units();
            low = std::min(low, units);
            high = std::max(high, units);
        }
    }
    std::string out =
        "Margin error from week " + std::to_string(r.options.from_week) +
        " (mean absolute, points) of the model's margin with the\n"
        "home edge, of the screen's whole-number margin and of the closing line; the\n"
        "rules' units at the season's end, and by week from " +
        Fixed(low, 0) + " (lowest) to " + Fixed(high, 0) + ".\n";
    out += "Season Games  Model Screen   Line    Gap   Units  by week\n";
    for (const SeasonResult* s : Scored(r)) {
        const Tally& t = s->season;
        out += Padded(std::to_string(s->year), 6, false) +
               Padded(std::to_string(t.games), 6, true) + Padded(Mae(t.ModelMae()), 7, true) +
               Padded(Mae(t.ScreenMae()), 7, true) + Padded(Mae(t.LineMae()), 7, true) +
               Padded(GapText(t), 7, true) + Padded(Signed(t.Units()), 8, true) + "  " +
               UnitsChart(*s, low, high, style.unicode) + "\n";
    }
    return out + "\n";
}

std::string BacktestSeasonBets(const BacktestResult& r, const BacktestReportStyle&) {
    std::string out = "Season Bets on           Bets W-L-P         ATS%  95% Wilson   Units\n";
    const auto bet_line = [&](const std::string& season, const std::string& name,
                              const BetRecord& b) {
        out += Padded(season, 7, false) + Padded(name, 15, false) +
               Padded(std::to_string(b.Bets()), 6, true) + " " + Padded(b.Text(), 13, false) +
               Padded(PercentText(b.AtsShare()), 5, true) + Padded(IntervalText(b), 12, true) +
               Padded(Signed(b.Units()), 8, true) + "\n";
    };
    for (const SeasonResult* s : Scored(r)) {
        bet_line(std::to_string(s->year), "the six rules", s->season.bets);
        for (std::size_t e = 0; e < kEdgeThresholds.size(); ++e) {
            bet_line("", EdgeName(e), s->season.edge[e]);
        }
    }
    return out +
           "\"edge > k\": the side the model favours against the line, when its margin\n"
           "differs from the line by more than k points.\n\n";
}

std::string BacktestTotals(const BacktestResult& r, const BacktestReportStyle&) {
    const bool held =
        r.held_seasons > 0 && static_cast<std::size_t>(r.held_seasons) < Scored(r).size();
    TotalsTable table(
        held ? std::vector<const Tally*>{&r.total, &r.total_in_sample, &r.held, &r.held_in_sample}
             : std::vector<const Tally*>{&r.total, &r.total_in_sample});
    std::vector<std::string> head = {"all seasons", ""};
    std::vector<std::string> kinds = {"walk-forward", "in-sample"};
    if (held) {
        head.insert(head.end(), {"held out from", std::to_string(*r.options.held_out_from)});
        kinds.insert(kinds.end(), {"walk-forward", "in-sample"});
    }
    table.Row("Week " + std::to_string(r.options.from_week) + " on", head);
    table.Row("", kinds);
    table.Row("Games graded", [](const Tally& t) { return std::to_string(t.games); });
    table.Row("MAE model margin", [](const Tally& t) { return Mae(t.ModelMae()); });
    table.Row("MAE screen margin", [](const Tally& t) { return Mae(t.ScreenMae()); });
    table.Row("MAE closing line", [](const Tally& t) { return Mae(t.LineMae()); });
    table.Row("Gap model - line", [](const Tally& t) { return GapText(t); });
    table.Row("Winners picked %",
              [](const Tally& t) { return t.games ? Fixed(100.0 * t.winners / t.games) : "-"; });
    table.Bets("The six rules W-L-P", [](const Tally& t) { return t.bets; });
    for (int rule = 0; rule < kBetRuleCount; ++rule) {
        table.Row("  rule " + std::to_string(rule + 1),
                  [rule](const Tally& t) { return t.by_rule[rule].Text(); });
    }
    for (std::size_t e = 0; e < kEdgeThresholds.size(); ++e) {
        table.Bets("Edge > " + std::to_string(kEdgeThresholds[e]) + " W-L-P",
                   [e](const Tally& t) { return t.edge[e]; });
    }
    return table.Text();
}

std::string BacktestRuleLegend(const BacktestResult&, const BacktestReportStyle&) {
    std::string out = "Break-even at -110 is " + Fixed(100 * kBreakEven) +
                      "%; a bet of 1 unit wins 0.91. The rules:\n";
    for (int rule = 0; rule < kBetRuleCount; rule += 2) {
        out +=
            "  " +
            Padded(std::to_string(rule + 1) + " " + std::string(kShortRuleNames[rule]), 36, false) +
            std::to_string(rule + 2) + " " + std::string(kShortRuleNames[rule + 1]) + "\n";
    }
    return out;
}

std::string BacktestEarlyWeeks(const BacktestResult& r, const BacktestReportStyle&) {
    if (r.early.games == 0) return "";
    const Tally& e = r.early;
    std::string out = "\nWeeks before week " + std::to_string(r.options.from_week) +
                      ", from the carried ratings alone (not in the figures above):\n";
    out += "  " + Counted(static_cast<std::size_t>(e.games), "game") + ", MAE of the model " +
           Mae(e.ModelMae()) + " and of the line " + Mae(e.LineMae()) + ", gap " + GapText(e) +
           "\n";
    out += "  the six rules " + e.bets.Text() + " (" + PercentText(e.AtsShare()) + "%, " +
           Signed(e.Units()) + " units), edge > 0 " + e.edge[0].Text() + " (" +
           PercentText(e.edge[0].AtsShare()) + "%)\n";
    out += "  in-sample (looks ahead): MAE " + Mae(r.early_in_sample.ModelMae()) +
           ", the six rules " + r.early_in_sample.bets.Text() + "\n";
    return out;
}

std::string BacktestSignificance(const BacktestResult& r, const BacktestReportStyle&) {
    std::vector<std::pair<std::string, BetRecord>> records = {{"the six rules", r.total.bets}};
    for (std::size_t e = 0; e < kEdgeThresholds.size(); ++e) {
        records.emplace_back(EdgeName(e), r.total.edge[e]);
    }
    return "\n" + Significance(records);
}

std::string BacktestInSampleNote(const BacktestResult&, const BacktestReportStyle&) {
    return "\nThe in-sample column grades the same games on ratings and flags fitted on the\n"
           "whole season, as the bundled ratings file is: it has seen every result it\n"
           "grades, so it looks ahead and its record cannot be had. The walk-forward\n"
           "column is what the rules would have done with what was known at the time.\n";
}

std::span<const BacktestSection> BacktestSections() {
    static constexpr BacktestSection kSections[] = {
        BacktestTitle,        BacktestIntro,        BacktestWeeklyTable, BacktestMarginErrors,
        BacktestSeasonBets,   BacktestTotals,       BacktestRuleLegend,  BacktestEarlyWeeks,
        BacktestSignificance, BacktestInSampleNote, BacktestMarket,      BacktestProbabilities,
    };
    return kSections;
}

std::string BacktestReport(const BacktestResult& r, bool unicode) {
    return BacktestReport(r, BacktestReportStyle{unicode});
}

std::string BacktestReport(const BacktestResult& r, const BacktestReportStyle& style) {
    if (r.total.games == 0 && r.early.games == 0) {
        return BacktestTitle(r, style) + NothingGraded(r);
    }
    std::string out;
    for (const BacktestSection section : BacktestSections()) out += section(r, style);
    return out;
}

namespace {

std::string CsvHeader() {
    std::string out =
        "season,week,first_date,last_date,trained_on,ridge,games,bets,wins,losses,pushes,ats_pct,"
        "wilson_low_pct,wilson_high_pct,break_even_pct,units";
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        const std::string n = std::to_string(rule);
        out += ",rule" + n + "_wins,rule" + n + "_losses,rule" + n + "_pushes";
    }
    for (const int k : kEdgeThresholds) {
        const std::string n = "edge" + std::to_string(k);
        out += "," + n + "_wins," + n + "_losses," + n + "_pushes," + n + "_units";
    }
    return out + ",mae_model,mae_margin,mae_spread,winners_pct\n";
}

// One row of the CSV: what it is (season, label, dates, games trained on, ridge), then the
// tally's figures.
struct TallyRowName {
    std::string season, label, from, to, trained, ridge;
};
std::string TallyRow(const TallyRowName& name, const Tally& t) {
    const auto w = t.Wilson95();
    std::vector<std::string> f = {name.season,
                                  name.label,
                                  name.from,
                                  name.to,
                                  name.trained,
                                  name.ridge,
                                  std::to_string(t.games),
                                  std::to_string(t.bets.Bets()),
                                  std::to_string(t.bets.wins),
                                  std::to_string(t.bets.losses),
                                  std::to_string(t.bets.pushes),
                                  t.AtsShare() ? Fixed(100 * *t.AtsShare()) : "",
                                  w ? Fixed(100 * w->first) : "",
                                  w ? Fixed(100 * w->second) : "",
                                  Fixed(100 * kBreakEven),
                                  Fixed(t.Units())};
    for (const BetRecord& rule : t.by_rule) {
        f.push_back(std::to_string(rule.wins));
        f.push_back(std::to_string(rule.losses));
        f.push_back(std::to_string(rule.pushes));
    }
    for (const BetRecord& e : t.edge) {
        f.push_back(std::to_string(e.wins));
        f.push_back(std::to_string(e.losses));
        f.push_back(std::to_string(e.pushes));
        f.push_back(Fixed(e.Units()));
    }
    f.push_back(CsvNumber(t.ModelMae(), 2));
    f.push_back(CsvNumber(t.ScreenMae(), 2));
    f.push_back(CsvNumber(t.LineMae(), 2));
    f.push_back(t.games ? Fixed(100.0 * t.winners / t.games) : "");
    return SpreadsheetLine(f);
}

}  // namespace

std::string BacktestCsv(const BacktestResult& r) {
    std::string out = CsvHeader();
    const std::string early = "weeks before " + std::to_string(r.options.from_week);
    for (const SeasonResult* s : Scored(r)) {
        const std::string year = std::to_string(s->year);
        for (const WeekResult& w : s->weeks) {
            if (!w.graded) continue;
            out += TallyRow(
                {year, w.week.Label(), DateText(w.week.first_day), DateText(w.week.last_day),
                 std::to_string(w.trained_on), Shortest(w.lambda)},
                w.tally);
        }
        if (s->early.games > 0) {
            out += TallyRow({year, early}, s->early);
            out += TallyRow({year, early + " in-sample (looks ahead)"}, s->early_in_sample);
        }
        out += TallyRow({year, "season"}, s->season);
        out +=
            TallyRow({year, "in-sample (looks ahead)", "", "", "", Shortest(s->in_sample_lambda)},
                     s->in_sample);
    }
    out += TallyRow({"all", "season"}, r.total);
    out += TallyRow({"all", "in-sample (looks ahead)"}, r.total_in_sample);
    if (r.held_seasons > 0) {
        const std::string held = "from " + std::to_string(*r.options.held_out_from);
        out += TallyRow({held, "season"}, r.held);
        out += TallyRow({held, "in-sample (looks ahead)"}, r.held_in_sample);
    }
    return out;
}

std::string BetsCsv(const BacktestResult& r, const std::vector<SeasonFile>& seasons) {
    std::string out = "date,season,week,home,away,spread,model_margin,bet,side,result,units," +
                      std::string(kMarketBetColumns) + "\n";
    for (std::size_t s = 0; s < r.seasons.size(); ++s) {
        const SeasonResult& season = r.seasons[s];
        if (!season.scored) continue;
        for (const WeekResult& w : season.weeks) {
            for (const GradedGame& g : w.games) {
                const Game& game = seasons[s].games[g.game];
                const auto bet = [&](const std::string& name, BetPick pick, int result) {
                    if (pick == BetPick::None) return;
                    out += SpreadsheetLine({DateText(game.day), std::to_string(season.year),
                                            w.week.Label(), game.home, game.away, game.spread_text,
                                            Fixed(g.model_margin, 2), name,
                                            pick == BetPick::Home ? game.home : game.away,
                                            ResultText(result), Fixed(ResultUnits(result), 4)});
                    out.insert(out.size() - 1, kClosingSpreadBetFields);  // before the LF
                };
                bet("rule " + std::to_string(g.decision.rule), g.decision.bet, g.result);
                for (std::size_t e = 0; e < kEdgeThresholds.size(); ++e) {
                    bet(EdgeName(e), g.edge_bet[e], g.edge_result[e]);
                }
                MarketBetRows(g, game,
                              {DateText(game.day), std::to_string(season.year), w.week.Label(),
                               game.home, game.away},
                              out);
            }
        }
    }
    return out;
}

}  // namespace gt
