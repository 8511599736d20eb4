#include "season/backtest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

constexpr int kPostseasonWeekDays = 7;

constexpr std::string_view kShortRuleNames[kBetRuleCount] = {
    "home favourite covers",   "visiting favourite covers",  "visitor wins, not favoured",
    "home wins, not favoured", "home favourite falls short", "visitor favourite short"};

std::string Record(const BetRecord& r) {
    return std::to_string(r.wins) + "-" + std::to_string(r.losses) + "-" + std::to_string(r.pushes);
}

std::string Pad(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

std::string Percent(std::optional<double> share) {
    return share ? Fixed(100 * *share) : "-";
}

std::string Interval(const Tally& t) {
    const auto w = t.Wilson95();
    return w ? Fixed(100 * w->first) + "-" + Fixed(100 * w->second) : "-";
}

std::string Mae(double sum, int n) {
    return n > 0 ? Fixed(sum / n) : "-";
}

}  // namespace

std::string BacktestWeek::Label() const {
    return (postseason ? "post " : "week ") + std::to_string(number);
}

std::vector<BacktestWeek> BacktestWeeks(const std::vector<Game>& season) {
    std::optional<int> post_start;
    for (const Game& g : season) {
        if (g.postseason) post_start = std::min(post_start.value_or(g.day), g.day);
    }
    std::map<std::pair<bool, int>, BacktestWeek> weeks;
    for (std::size_t k = 0; k < season.size(); ++k) {
        const Game& g = season[k];
        const int number = g.postseason ? (g.day - *post_start) / kPostseasonWeekDays + 1 : g.week;
        auto [it, fresh] = weeks.try_emplace({g.postseason, number});
        BacktestWeek& w = it->second;
        if (fresh) {
            w.postseason = g.postseason;
            w.number = number;
            w.first_day = w.last_day = g.day;
        }
        w.first_day = std::min(w.first_day, g.day);
        w.last_day = std::max(w.last_day, g.day);
        w.games.push_back(k);
    }
    std::vector<BacktestWeek> ordered;
    for (auto& [key, w] : weeks) ordered.push_back(std::move(w));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const BacktestWeek& a, const BacktestWeek& b) {
                         return a.first_day != b.first_day ? a.first_day < b.first_day
                                                           : a.postseason < b.postseason;
                     });
    return ordered;
}

void Tally::Add(const Tally& o) {
    games += o.games;
    bets.wins += o.bets.wins;
    bets.losses += o.bets.losses;
    bets.pushes += o.bets.pushes;
    for (int r = 0; r < kBetRuleCount; ++r) {
        by_rule[r].wins += o.by_rule[r].wins;
        by_rule[r].losses += o.by_rule[r].losses;
        by_rule[r].pushes += o.by_rule[r].pushes;
    }
    margin_error += o.margin_error;
    spread_error += o.spread_error;
    winners += o.winners;
}

std::optional<double> Tally::AtsShare() const {
    const int decided = bets.wins + bets.losses;
    if (decided == 0) return std::nullopt;
    return static_cast<double>(bets.wins) / decided;
}

std::optional<std::pair<double, double>> Tally::Wilson95() const {
    const int decided = bets.wins + bets.losses;
    if (decided == 0) return std::nullopt;
    constexpr double z = 1.959963984540054;
    const double n = decided, p = bets.wins / n;
    const double denom = 1 + z * z / n;
    const double centre = (p + z * z / (2 * n)) / denom;
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denom;
    return std::pair{std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Goes through the same records, spread fields and Decide step as the screen, rather than using
// the model margin directly. Gives nothing when either team is missing from the fit.
std::optional<MatchupDecision> DecideGame(const SeasonFit& fit, const Centring& centring,
                                          const Game& game) {
    const int home = fit.teams.Find(game.home), away = fit.teams.Find(game.away);
    if (home < 0 || away < 0) return std::nullopt;
    return Decide(ScreenInputs(RecordOf(fit, home, centring), RecordOf(fit, away, centring),
                               SpreadFields(game.spread_text)));
}

int Grade(const Game& game, BetPick bet) {
    if (bet == BetPick::None || !game.spread) return 0;
    const double against = game.Margin() + *game.spread;  // > 0: the home team covered
    const int home = against > 0 ? 1 : against < 0 ? -1 : 0;
    return bet == BetPick::Home ? home : -home;
}

namespace {

// Grades the games of a week on a fit; only games with a line between two teams of the fit.
Tally GradeWeek(const SeasonFit& fit, const Centring& centring, const std::vector<Game>& season,
                const BacktestWeek& week, std::vector<GradedGame>* graded) {
    Tally t;
    for (const std::size_t k : week.games) {
        const Game& g = season[k];
        if (!g.spread) continue;
        const auto d = DecideGame(fit, centring, g);
        if (!d) continue;
        ++t.games;
        const int margin = g.Margin();
        t.margin_error += std::fabs(d->home_margin - margin);
        t.spread_error += std::fabs(-*g.spread - margin);
        t.winners += (d->winner == Side::Home) == (margin > 0);
        const int result = Grade(g, d->bet);
        if (d->bet != BetPick::None) {
            t.bets.Add(result);
            t.by_rule[d->rule - 1].Add(result);
        }
        if (graded) graded->push_back({k, *d, result});
    }
    return t;
}

}  // namespace

BacktestResult RunBacktest(const std::vector<Game>& season, int from_week) {
    BacktestResult result;
    result.from_week = from_week;
    const std::vector<BacktestWeek> weeks = BacktestWeeks(season);
    for (const BacktestWeek& week : weeks) {
        WeekResult w;
        w.week = week;
        w.graded = week.postseason || week.number >= from_week;
        if (w.graded) {
            // Only what was known before the week's first kick-off.
            const auto fit = FitSeason(season, {std::nullopt, week.first_day});
            if (fit) {
                w.trained_on = fit->games.size();
                w.lambda = fit->cv.lambda;
                const Centring centring = CentreOn(*fit, SelectTeams(*fit, kListedTeams));
                w.tally = GradeWeek(*fit, centring, season, week, &w.games);
                result.season.Add(w.tally);
            }
        }
        result.weeks.push_back(std::move(w));
    }
    // The same games graded on the whole season's ratings and flags: what a backtest that looks
    // ahead would claim.
    if (const auto whole = FitSeason(season, {})) {
        result.in_sample_lambda = whole->cv.lambda;
        const Centring centring = CentreOn(*whole, SelectTeams(*whole, kListedTeams));
        for (const WeekResult& w : result.weeks) {
            if (!w.graded || w.trained_on == 0) continue;
            BacktestWeek same = w.week;
            same.games.clear();
            for (const GradedGame& g : w.games) same.games.push_back(g.game);
            result.in_sample.Add(GradeWeek(*whole, centring, season, same, nullptr));
        }
    }
    return result;
}

std::string BacktestReport(const BacktestResult& r, const std::string& season_name) {
    std::string out;
    const WeekResult* first = nullptr;
    const WeekResult* last = nullptr;
    for (const WeekResult& w : r.weeks) {
        if (!w.graded || w.trained_on == 0) continue;
        if (!first) first = &w;
        last = &w;
    }
    out += "Walk-forward backtest of " + season_name + "\n";
    if (!first) return out + "No week to grade: every week graded needs games before it.\n";
    out +=
        "Each week is predicted from the games before its first date alone: ratings,\n"
        "ridge and flags refitted, the six rules applied at the closing spread.\n"
        "Graded: " +
        first->week.Label() + " to " + last->week.Label() +
        ", games with a line whose teams both played before.\n\n";
    out += "Week    First  Games Bets W-L-P      ATS%  95% Wilson  Units  MAE Line  Won%\n";
    for (const WeekResult& w : r.weeks) {
        std::string line =
            Pad(w.week.Label(), 7, false) + " " + DateText(w.week.first_day).substr(5);
        if (!w.graded) {
            out += line + "  not graded (before week " + std::to_string(r.from_week) + ")\n";
            continue;
        }
        if (w.trained_on == 0) {
            out += line + "  no earlier games to fit on\n";
            continue;
        }
        const Tally& t = w.tally;
        for (const std::string& cell :
             {Pad(std::to_string(t.games), 6, true), Pad(std::to_string(t.bets.Bets()), 4, true),
              Pad(Record(t.bets), 9, false), Pad(Percent(t.AtsShare()), 5, true),
              Pad(Interval(t), 11, true), Pad(Signed(t.Units()), 6, true),
              Pad(Mae(t.margin_error, t.games), 4, true),
              Pad(Mae(t.spread_error, t.games), 4, true),
              Pad(t.games ? Fixed(100.0 * t.winners / t.games) : "-", 5, true)}) {
            line.append(" ").append(cell);
        }
        out += line + "\n";
        std::string rules;
        for (int rule = 0; rule < kBetRuleCount; ++rule) {
            if (t.by_rule[rule].Bets() == 0) continue;
            const std::string item =
                "rule " + std::to_string(rule + 1) + " " + Record(t.by_rule[rule]);
            if (rules.size() + item.size() + 2 > 72) {
                out += "        " + rules + "\n";
                rules.clear();
            }
            rules += (rules.empty() ? "" : ", ") + item;
        }
        if (!rules.empty()) out += "        " + rules + "\n";
    }

    const auto row = [&](const std::string& label, const std::string& a, const std::string& b) {
        out += Pad(label, 34, false) + Pad(a, 14, true) + Pad(b, 14, true) + "\n";
    };
    const Tally& s = r.season;
    const Tally& i = r.in_sample;
    out += "\n";
    row("Season, " + first->week.Label() + " to " + last->week.Label(), "walk-forward",
        "in-sample");
    row("", "(honest)", "(looks ahead)");
    row("Games graded", std::to_string(s.games), std::to_string(i.games));
    row("Bets", std::to_string(s.bets.Bets()), std::to_string(i.bets.Bets()));
    row("Won-lost-pushed", Record(s.bets), Record(i.bets));
    row("ATS % (pushes left out)", Percent(s.AtsShare()), Percent(i.AtsShare()));
    row("95% Wilson interval", Interval(s), Interval(i));
    row("Break-even at -110", Fixed(100 * kBreakEven), Fixed(100 * kBreakEven));
    row("Units at -110 (1 to win 0.91)", Signed(s.Units()), Signed(i.Units()));
    for (int rule = 0; rule < kBetRuleCount; ++rule) {
        row("Rule " + std::to_string(rule + 1) + " " + std::string(kShortRuleNames[rule]),
            Record(s.by_rule[rule]), Record(i.by_rule[rule]));
    }
    row("MAE of the predicted margins", Mae(s.margin_error, s.games), Mae(i.margin_error, i.games));
    row("MAE of the closing spread", Mae(s.spread_error, s.games), Mae(i.spread_error, i.games));
    row("Winners picked %", s.games ? Fixed(100.0 * s.winners / s.games) : "-",
        i.games ? Fixed(100.0 * i.winners / i.games) : "-");
    out +=
        "\nThe in-sample column grades the same games on ratings and flags fitted on the\n"
        "whole season, as the bundled ratings file is: it has seen every result it\n"
        "grades, so it looks ahead and its record cannot be had. The walk-forward\n"
        "column is what the rules would have done with what was known at the time.\n";
    return out;
}

std::string BacktestCsv(const BacktestResult& r) {
    std::string out =
        "week,first_date,last_date,trained_on,ridge,games,bets,wins,losses,pushes,ats_pct,"
        "wilson_low_pct,wilson_high_pct,break_even_pct,units";
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        const std::string n = std::to_string(rule);
        out += ",rule" + n + "_wins,rule" + n + "_losses,rule" + n + "_pushes";
    }
    out += ",mae_margin,mae_spread,winners_pct\n";
    const auto line = [&](const std::string& label, const std::string& from, const std::string& to,
                          const std::string& trained, const std::string& ridge, const Tally& t) {
        const auto w = t.Wilson95();
        std::vector<std::string> f = {CsvField(label),
                                      from,
                                      to,
                                      trained,
                                      ridge,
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
        f.push_back(t.games ? Fixed(t.margin_error / t.games) : "");
        f.push_back(t.games ? Fixed(t.spread_error / t.games) : "");
        f.push_back(t.games ? Fixed(100.0 * t.winners / t.games) : "");
        for (std::size_t i = 0; i < f.size(); ++i) out.append(i ? "," : "").append(f[i]);
        out += "\n";
    };
    char ridge[32];
    for (const WeekResult& w : r.weeks) {
        if (!w.graded || w.trained_on == 0) continue;
        std::snprintf(ridge, sizeof ridge, "%g", w.lambda);
        line(w.week.Label(), DateText(w.week.first_day), DateText(w.week.last_day),
             std::to_string(w.trained_on), ridge, w.tally);
    }
    line("season", "", "", "", "", r.season);
    std::snprintf(ridge, sizeof ridge, "%g", r.in_sample_lambda);
    line("in-sample (looks ahead)", "", "", "", ridge, r.in_sample);
    return out;
}

}  // namespace gt
