#include "engine/backtest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "ratings/ratings_csv.hpp"

namespace gt {

std::vector<BacktestWeek> BacktestWeeks(const std::vector<Game>& season) {
    std::optional<int> post_start;
    for (const Game& g : season) {
        if (g.postseason) post_start = std::min(post_start.value_or(g.day), g.day);
    }
    std::map<std::pair<bool, int>, BacktestWeek> weeks;
    for (std::size_t k = 0; k < season.size(); ++k) {
        const Game& g = season[k];
        const int number = g.postseason ? PostseasonWeek(g.day, *post_start) : g.week;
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

void BetRecord::Add(const BetRecord& o) {
    wins += o.wins;
    losses += o.losses;
    pushes += o.pushes;
}

void Tally::Add(const Tally& o) {
    games += o.games;
    bets.Add(o.bets);
    for (int r = 0; r < kBetRuleCount; ++r) by_rule[r].Add(o.by_rule[r]);
    for (std::size_t k = 0; k < edge.size(); ++k) edge[k].Add(o.edge[k]);
    model_error += o.model_error;
    margin_error += o.margin_error;
    spread_error += o.spread_error;
    winners += o.winners;
}

std::optional<double> BetRecord::AtsShare() const {
    const int decided = wins + losses;
    if (decided == 0) return std::nullopt;
    return static_cast<double>(wins) / decided;
}

std::string BetRecord::Text() const {
    return std::to_string(wins) + "-" + std::to_string(losses) + "-" + std::to_string(pushes);
}

std::string ResultText(int result) {
    return result > 0 ? "won" : result < 0 ? "lost" : "push";
}

double ResultUnits(int result) {
    return result > 0 ? kWinAt110 : result < 0 ? -1.0 : 0.0;
}

std::string PercentText(std::optional<double> share) {
    return share ? Fixed(100 * *share) : "-";
}

std::string IntervalText(const BetRecord& record) {
    const auto w = record.Wilson95();
    return w ? Fixed(100 * w->first) + "-" + Fixed(100 * w->second) : "-";
}

std::optional<std::pair<double, double>> BetRecord::Wilson95() const {
    const int decided = wins + losses;
    if (decided == 0) return std::nullopt;
    constexpr double z = 1.959963984540054;
    const double n = decided, p = wins / n;
    const double denom = 1 + z * z / n;
    const double centre = (p + z * z / (2 * n)) / denom;
    const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / denom;
    return std::pair{std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

std::optional<MatchupDecision> DecideGame(const SeasonFit& fit, const Centring& centring,
                                          const Game& game) {
    const int home = fit.teams.Find(game.home), away = fit.teams.Find(game.away);
    if (home < 0 || away < 0) return std::nullopt;
    return Decide(ScreenInputs(RecordOf(fit, home, centring), RecordOf(fit, away, centring),
                               SpreadFields(game.spread_text)));
}

int Grade(const Game& game, BetPick bet) {
    if (bet == BetPick::None || !game.spread) return 0;
    const int home = CoverResult(game.Margin(), *game.spread);
    return bet == BetPick::Home ? home : -home;
}

std::optional<double> ModelMargin(const SeasonFit& fit, const Game& game) {
    const int home = fit.teams.Find(game.home), away = fit.teams.Find(game.away);
    if (home < 0 || away < 0) return std::nullopt;
    const Solution& s = fit.solution;
    return (game.neutral ? 0 : s.h) + s.off[home] - s.def[away] - s.off[away] + s.def[home];
}

std::optional<double> ModelTotal(const SeasonFit& fit, const Game& game) {
    const int home = fit.teams.Find(game.home), away = fit.teams.Find(game.away);
    if (home < 0 || away < 0) return std::nullopt;
    const Solution& s = fit.solution;
    return 2 * s.mu + (game.neutral ? 0 : s.h) + s.off[home] - s.def[away] + s.off[away] -
           s.def[home];
}

namespace {

// The centring of a ratings file written from the fit: on the teams it would list.
Centring ListedCentring(const SeasonFit& fit) {
    return CentreOn(fit, SelectTeams(fit, kListedTeams));
}

// Grades the given games of a season on a fit and its centring; only games with a line between
// two teams of the fit.
Tally GradeGames(const SeasonFit& fit, const Centring& centring, const std::vector<Game>& season,
                 const std::vector<std::size_t>& games, std::vector<GradedGame>* graded) {
    Tally t;
    for (const std::size_t k : games) {
        const Game& g = season[k];
        if (!g.spread) continue;
        const auto d = DecideGame(fit, centring, g);
        if (!d) continue;
        ++t.games;
        const int margin = g.Margin();
        const double model = *ModelMargin(fit, g);
        t.model_error += std::fabs(model - margin);
        t.margin_error += std::fabs(d->home_margin - margin);
        t.spread_error += std::fabs(-*g.spread - margin);
        t.winners += (d->winner == Side::Home) == (margin > 0);
        GradedGame out{k, *d, Grade(g, d->bet), model, model + *g.spread, {}, {}};
        out.model_total = *ModelTotal(fit, g);
        out.margin = margin;
        out.points = g.home_points + g.away_points;
        out.spread = *g.spread;
        out.spread_open = g.spread_open;
        out.total = g.total;
        out.total_open = g.total_open;
        if (d->bet != BetPick::None) {
            t.bets.Add(out.result);
            t.by_rule[d->rule - 1].Add(out.result);
        }
        const double edge = out.edge;
        for (std::size_t e = 0; e < kEdgeThresholds.size(); ++e) {
            const int k_points = kEdgeThresholds[e];
            out.edge_bet[e] = edge > k_points    ? BetPick::Home
                              : edge < -k_points ? BetPick::Visitor
                                                 : BetPick::None;
            if (out.edge_bet[e] == BetPick::None) continue;
            out.edge_result[e] = Grade(g, out.edge_bet[e]);
            t.edge[e].Add(out.edge_result[e]);
        }
        if (graded) graded->push_back(out);
    }
    return t;
}

// The carried ratings with every team of the season that is new to the data added at its
// division's mean: a fit before such a team's first game then knows it, and predicts that game
// from the mean as the fit's ridge would pull it there. Its fitted ratings are unchanged, since
// that mean is already its target.
Carried WithNewTeams(const Carried& carried, const std::vector<Game>& season) {
    Carried seeded = carried;
    const auto add = [&](const std::string& name, Division division) {
        const auto& mean = seeded.division_mean[division == Division::Fbs ? 0 : 1];
        if (!mean || seeded.index.contains(name)) return;
        seeded.index.emplace(name, static_cast<int>(seeded.teams.size()));
        seeded.teams.push_back({name, division, mean->first, mean->second});
    };
    for (const Game& g : season) {
        add(g.home, g.home_division);
        add(g.away, g.away_division);
    }
    return seeded;
}

SeasonResult RunSeason(const SeasonFile& file, const Carried* given, const ModelParams& params,
                       int from_week, std::optional<SeasonFit>& whole) {
    const std::vector<Game>& season = file.games;
    SeasonResult result;
    result.year = file.year;
    result.name = file.name;
    result.carried = given != nullptr;
    for (const Game& g : season) result.lined += g.spread.has_value();
    const std::optional<Carried> seeded =
        given ? std::optional(WithNewTeams(*given, season)) : std::nullopt;
    const Carried* carried = seeded ? &*seeded : nullptr;
    FitOptions all{params.ridge, std::nullopt, params.cap, false};
    all.keep_games = false;
    whole = FitSeason(season, all, carried);
    if (whole) result.in_sample_lambda = whole->cv.lambda;
    const Centring whole_centring = whole ? ListedCentring(*whole) : Centring{};
    for (const BacktestWeek& week : BacktestWeeks(season)) {
        WeekResult w;
        w.week = week;
        w.early = !week.postseason && week.number < from_week;
        w.graded = !w.early || carried;
        if (w.graded) {
            // Only what was known before the week's first kick-off.
            FitOptions before = all;
            before.through = week.first_day;
            const auto fit = FitSeason(season, before, carried);
            if (fit) {
                w.trained_on = fit->fitted;
                w.lambda = fit->cv.lambda;
                w.tally = GradeGames(*fit, ListedCentring(*fit), season, week.games, &w.games);
                std::vector<std::size_t> same;
                for (const GradedGame& g : w.games) same.push_back(g.game);
                w.in_sample = GradeGames(*whole, whole_centring, season, same, &w.in_sample_games);
                (w.early ? result.early : result.season).Add(w.tally);
                (w.early ? result.early_in_sample : result.in_sample).Add(w.in_sample);
            } else {
                w.graded = false;
            }
        }
        result.weeks.push_back(std::move(w));
    }
    return result;
}

}  // namespace

BacktestResult RunBacktest(const std::vector<SeasonFile>& seasons, const BacktestOptions& options) {
    BacktestResult r;
    r.options = options;
    std::optional<Carried> carried;
    for (std::size_t s = 0; s < seasons.size(); ++s) {
        std::optional<SeasonFit> whole;
        SeasonResult season = RunSeason(seasons[s], carried ? &*carried : nullptr, options.params,
                                        options.from_week, whole);
        season.scored = seasons.size() == 1 || s > 0;
        if (season.scored) {
            r.total.Add(season.season);
            r.total_in_sample.Add(season.in_sample);
            r.early.Add(season.early);
            r.early_in_sample.Add(season.early_in_sample);
            if (options.held_out_from && season.year >= *options.held_out_from) {
                r.held.Add(season.season);
                r.held_in_sample.Add(season.in_sample);
                ++r.held_seasons;
            }
        }
        r.seasons.push_back(std::move(season));
        if (whole) carried = CarryOver(*whole, options.params.carry);
    }
    return r;
}

BacktestResult RunBacktest(const std::vector<Game>& season, int from_week) {
    SeasonFile file;
    file.year = SeasonYear(season);
    file.games = season;
    std::stable_sort(file.games.begin(), file.games.end(),
                     [](const Game& a, const Game& b) { return a.day < b.day; });
    BacktestOptions options;
    options.from_week = from_week;
    return RunBacktest({file}, options);
}

}  // namespace gt
