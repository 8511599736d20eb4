#include "engine/backtest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <span>
#include <string_view>
#include <unordered_map>

#include "ratings/csv.hpp"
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
    ordered.reserve(weeks.size());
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

// Each name's place in the order of SelectTeams: ignoring case, then exactly.
std::vector<int> NameRanks(const std::vector<std::string>& names) {
    const std::size_t n = names.size();
    std::vector<std::string> lower(n);
    std::vector<int> order(n);
    for (std::size_t i = 0; i < n; ++i) {
        lower[i] = AsciiLower(names[i]);
        order[i] = static_cast<int>(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return lower[a] != lower[b] ? lower[a] < lower[b] : names[a] < names[b];
    });
    std::vector<int> rank(n, 0);
    for (std::size_t r = 0; r < n; ++r) rank[order[r]] = static_cast<int>(r);
    return rank;
}

}  // namespace

bool GamesInDateOrder(const std::vector<SeasonFile>& seasons) {
    return std::all_of(seasons.begin(), seasons.end(), [](const SeasonFile& s) {
        return std::is_sorted(s.games.begin(), s.games.end(),
                              [](const Game& a, const Game& b) { return a.day < b.day; });
    });
}

void PutGamesInDateOrder(std::vector<SeasonFile>& seasons) {
    for (SeasonFile& s : seasons) {
        std::stable_sort(s.games.begin(), s.games.end(),
                         [](const Game& a, const Game& b) { return a.day < b.day; });
    }
}

std::vector<SeasonTeams> IndexSeasons(const std::vector<SeasonFile>& seasons) {
    std::vector<SeasonTeams> out(seasons.size());
    const SeasonTeams* before = nullptr;
    for (std::size_t s = 0; s < seasons.size(); ++s) {
        const std::vector<Game>& games = seasons[s].games;
        SeasonTeams& t = out[s];
        t.teams = IndexTeams(games, &t.of_game);
        t.carried = before != nullptr;
        t.carried_from.assign(t.teams.names.size(), -1);
        if (before) {
            // Carried into the season: every team of the season before, in its order.
            const TeamIndex& old = before->teams;
            for (std::size_t i = 0; i < old.names.size(); ++i) {
                const auto [it, fresh] =
                    t.teams.index.try_emplace(old.names[i], static_cast<int>(t.teams.names.size()));
                if (fresh) {
                    t.teams.names.push_back(old.names[i]);
                    t.teams.division.push_back(old.division[i]);
                    t.teams.games.push_back(0);
                    t.carried_from.push_back(static_cast<int>(i));
                } else {
                    t.carried_from[it->second] = static_cast<int>(i);
                }
            }
        }
        t.spread_read.reserve(games.size());
        // The spread as the screen reads its two fields, read once for each text a season has;
        // the ratings are filled in per fit.
        std::unordered_map<std::string_view, std::array<double, 2>> spreads;
        for (const Game& g : games) {
            auto [it, fresh] = spreads.try_emplace(g.spread_text);
            if (fresh) {
                const MatchupInputs in = ScreenInputs({}, {}, SpreadFields(g.spread_text));
                it->second = {in.homeFav, in.visFav};
            }
            t.spread_read.push_back(it->second);
        }
        t.name_rank = NameRanks(t.teams.names);
        t.by_name.assign(t.name_rank.size(), 0);
        for (std::size_t i = 0; i < t.name_rank.size(); ++i) {
            t.by_name[static_cast<std::size_t>(t.name_rank[i])] = static_cast<int>(i);
        }
        t.weeks = BacktestWeeks(games);
        // The season's whole fit exists, and is carried on, once any season has had a game.
        if (!games.empty() || before) before = &t;
    }
    return out;
}

namespace {

// One fit of the walk by team index: its solution, the covers and games of its teams.
struct IndexedFit {
    Solution solution;
    std::vector<TeamCovers> covers;
    std::vector<int> played;  // games of each team in the fit
    Centring centring;
};

// What a walk keeps across its weeks and seasons, so that a week allocates nothing it would
// free again.
struct WalkBuffers {
    GradientWork work;
    IndexedFit week, whole;
    std::vector<int> fbs, fcs, chosen;
    std::vector<char> marked;
    std::vector<std::size_t> ordinal, same;
    std::vector<char> seeded;
};

// The centring of SelectTeams and CentreOn, by index: every FBS team that has played, then the
// FCS teams with the most games (ties: the higher offense + defense, then the name), summed in
// the order of their names.
Centring ListedCentring(const SeasonTeams& index, const IndexedFit& fit, WalkBuffers& b) {
    const std::size_t count = kListedTeams;
    b.fbs.clear();
    b.fcs.clear();
    for (std::size_t i = 0; i < fit.played.size(); ++i) {
        if (fit.played[i] == 0) continue;
        (index.teams.division[i] == Division::Fbs ? b.fbs : b.fcs).push_back(static_cast<int>(i));
    }
    const Solution& s = fit.solution;
    const auto better = [&](int a, int c) {
        if (fit.played[a] != fit.played[c]) return fit.played[a] > fit.played[c];
        const double sa = s.off[a] + s.def[a], sc = s.off[c] + s.def[c];
        if (sa != sc) return sa > sc;
        return index.name_rank[a] < index.name_rank[c];
    };
    // The chosen set is the first `count` in the order of better, a strict order: nth_element
    // finds it without sorting the rest.
    b.chosen.clear();
    if (b.fbs.size() >= count) {
        std::nth_element(b.fbs.begin(), b.fbs.begin() + static_cast<std::ptrdiff_t>(count),
                         b.fbs.end(), better);
        b.chosen.assign(b.fbs.begin(), b.fbs.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        b.chosen = b.fbs;
        const std::size_t more = std::min(count - b.fbs.size(), b.fcs.size());
        std::nth_element(b.fcs.begin(), b.fcs.begin() + static_cast<std::ptrdiff_t>(more),
                         b.fcs.end(), better);
        b.chosen.insert(b.chosen.end(), b.fcs.begin(),
                        b.fcs.begin() + static_cast<std::ptrdiff_t>(more));
    }
    Centring c;
    if (b.chosen.empty()) return c;
    // Summed in the order of the names.
    b.marked.assign(fit.played.size(), 0);
    for (const int i : b.chosen) b.marked[static_cast<std::size_t>(i)] = 1;
    for (const int i : index.by_name) {
        if (!b.marked[static_cast<std::size_t>(i)]) continue;
        c.off += s.off[i];
        c.def += s.def[i];
    }
    c.off /= static_cast<double>(b.chosen.size());
    c.def /= static_cast<double>(b.chosen.size());
    return c;
}

// What a fit says of one game: the screen's decision, and the margin and total points of the
// model.
struct Predicted {
    MatchupDecision decision;
    double margin = 0;
    double total = 0;
};

// Grades the given games of a season; decide(k) gives what the fit says of game k, nothing
// when a team is not in the fit. Only games with a line are graded.
template <typename DecideGameAt>
Tally GradeGames(const std::vector<Game>& season, const std::vector<std::size_t>& games,
                 DecideGameAt&& decide, std::vector<GradedGame>* graded) {
    Tally t;
    for (const std::size_t k : games) {
        const Game& g = season[k];
        if (!g.spread) continue;
        const auto d = decide(k);
        if (!d) continue;
        ++t.games;
        const int margin = g.Margin();
        const double model = d->margin;
        t.model_error += std::fabs(model - margin);
        t.margin_error += std::fabs(d->decision.home_margin - margin);
        t.spread_error += std::fabs(-*g.spread - margin);
        t.winners += (d->decision.winner == Side::Home) == (margin > 0);
        GradedGame out{k, d->decision, Grade(g, d->decision.bet), model, model + *g.spread, {}, {}};
        out.model_total = d->total;
        out.margin = margin;
        out.points = g.home_points + g.away_points;
        out.spread = *g.spread;
        out.spread_open = g.spread_open;
        out.total = g.total;
        out.total_open = g.total_open;
        if (d->decision.bet != BetPick::None) {
            t.bets.Add(out.result);
            t.by_rule[d->decision.rule - 1].Add(out.result);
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

// What the Matchups screen makes of a whole-number rating typed into a field: its text read
// back. A pure function of the number, kept for the numbers ratings and flags take.
class ScreenRatings {
  public:
    ScreenRatings() {
        for (int v = kLow; v <= kHigh; ++v) table_[v - kLow] = ScreenRating(v);
    }
    double operator()(int v) const {
        return v >= kLow && v <= kHigh ? table_[v - kLow] : ScreenRating(v);
    }

  private:
    static constexpr int kLow = -128, kHigh = 383;
    static double ScreenRating(int v) {
        TeamRecord r;
        r.Offense = static_cast<std::int16_t>(v);
        return ScreenInputs(r, r, {}).homeOff;
    }
    std::array<double, kHigh - kLow + 1> table_{};
};

// Grades games on an indexed fit, the decisions those of the Matchups screen given the records
// a ratings file written from the fit would hold: the same ten inputs, the ratings and flags
// as the screen reads them from its fields and the spread as typed.
// seeded: the teams a fit knows before their first game, as the ratings carried in.
Tally GradeOnFit(const SeasonFile& file, const SeasonTeams& index, const IndexedFit& fit,
                 const std::vector<char>& seeded, const std::vector<std::size_t>& games,
                 std::vector<GradedGame>* graded) {
    static const ScreenRatings screen;
    const auto known = [&](int team) { return fit.played[team] > 0 || seeded[team]; };
    const auto decide = [&](std::size_t k) -> std::optional<Predicted> {
        const auto [home, away] = index.of_game[k];
        if (!known(home) || !known(away)) return std::nullopt;
        const Solution& s = fit.solution;
        const auto record = [&](int team) {
            return RatedRecord(s.off[team], s.def[team], fit.covers[team], fit.centring);
        };
        const TeamRecord h = record(home), v = record(away);
        MatchupInputs in;
        in.homeFav = index.spread_read[k][0];
        in.visFav = index.spread_read[k][1];
        in.homeOff = screen(h.Offense);
        in.homeDef = screen(h.Defense);
        in.homeHF = screen(h.HF);
        in.homeHD = screen(h.HD);
        in.visOff = screen(v.Offense);
        in.visDef = screen(v.Defense);
        in.visRd = screen(v.RD);
        in.visRF = screen(v.RF);
        const double model = (file.games[k].neutral ? 0 : s.h) + s.off[home] - s.def[away] -
                             s.off[away] + s.def[home];
        const double total = 2 * s.mu + (file.games[k].neutral ? 0 : s.h) + s.off[home] -
                             s.def[away] + s.off[away] - s.def[home];
        return Predicted{Decide(in), model, total};
    };
    return GradeGames(file.games, games, decide, graded);
}

// The walk through one season: its fits by index on the games before each week.
class SeasonWalk {
  public:
    SeasonWalk(const SeasonFile& file, const SeasonTeams& index, const Carried* carried,
               const BacktestOptions& options, WalkBuffers& buffers)
        : file_(file),
          index_(index),
          carried_(carried),
          options_(options),
          b_(buffers),
          system_(file.games, index.of_game, index.teams.division,
                  carried ? TargetsOf(index.teams, *carried, index.carried_from) : RidgeTargets{},
                  options.params.cap) {
        const std::size_t n = index.teams.names.size();
        b_.week.covers.assign(n, {});
        b_.week.played.assign(n, 0);
        // Known to a fit before its first game: a team carried over, and a team new to the data
        // at its division's mean of the carried ratings, which the ridge would pull it to.
        b_.seeded.assign(n, 0);
        for (std::size_t i = 0; i < n && carried; ++i) {
            const int d = index.teams.division[i] == Division::Fbs ? 0 : 1;
            b_.seeded[i] = index.carried_from[i] >= 0 || carried->division_mean[d].has_value();
        }
        b_.work.warm = false;
        if (b_.ordinal.size() < file.games.size()) {
            b_.ordinal.resize(file.games.size());
            for (std::size_t k = 0; k < b_.ordinal.size(); ++k) b_.ordinal[k] = k;
        }
    }

    SeasonResult Run();

  private:
    // The games before a day join the week's fit.
    void AdvanceTo(int day) {
        const std::vector<Game>& games = file_.games;
        for (; prefix_ < games.size() && games[prefix_].day < day; ++prefix_) {
            const auto [home, away] = index_.of_game[prefix_];
            ++b_.week.played[home];
            ++b_.week.played[away];
            AddCovers(b_.week.covers, home, away, games[prefix_]);
        }
    }
    // The fit on the first `games` games into fit.solution; its lambda.
    double Fit(std::size_t games, IndexedFit& fit);

    const SeasonFile& file_;
    const SeasonTeams& index_;
    const Carried* carried_;
    const BacktestOptions& options_;
    WalkBuffers& b_;
    RatingsSystem system_;
    std::size_t prefix_ = 0;
};

double SeasonWalk::Fit(std::size_t games, IndexedFit& fit) {
    double lambda = options_.params.ridge.value_or(1);
    if (!options_.params.ridge && games > 0) {
        const std::span<const Game> fitted(file_.games.data(), games);
        lambda = ChooseRidge(system_, fitted, b_.ordinal, options_.solver).lambda;
    }
    if (options_.solver == FitSolver::Elimination) {
        std::vector<char> use(std::max<std::size_t>(games, 1), 0);
        std::fill(use.begin(), use.begin() + static_cast<std::ptrdiff_t>(games), 1);
        fit.solution = system_.Solve(lambda, use);
    } else {
        system_.SolveIterative(lambda, games, b_.work, fit.solution);
    }
    fit.centring = ListedCentring(index_, fit, b_);
    return lambda;
}

SeasonResult SeasonWalk::Run() {
    SeasonResult result;
    result.year = file_.year;
    result.name = file_.name;
    result.carried = carried_ != nullptr;
    for (const Game& g : file_.games) result.lined += g.spread.has_value();
    if (file_.games.empty() && !carried_) return result;  // no fit at all
    result.weeks.reserve(index_.weeks.size());
    for (const BacktestWeek& week : index_.weeks) {
        WeekResult w;
        w.week = week;
        w.early = !week.postseason && week.number < options_.from_week;
        w.graded = !w.early || carried_;
        if (w.graded) {
            // Only what was known before the week's first kick-off.
            AdvanceTo(week.first_day);
            if (prefix_ == 0 && !carried_) {
                w.graded = false;
            } else {
                w.trained_on = prefix_;
                w.lambda = Fit(prefix_, b_.week);
                w.games.reserve(week.games.size());
                w.tally = GradeOnFit(file_, index_, b_.week, b_.seeded, week.games, &w.games);
                (w.early ? result.early : result.season).Add(w.tally);
            }
        }
        result.weeks.push_back(std::move(w));
    }
    // The whole season, from the last week's solution; then the same games on it.
    AdvanceTo(std::numeric_limits<int>::max());
    b_.whole.covers = b_.week.covers;
    b_.whole.played = b_.week.played;
    result.in_sample_lambda = Fit(prefix_, b_.whole);
    for (WeekResult& w : result.weeks) {
        if (!w.graded) continue;
        b_.same.clear();
        for (const GradedGame& g : w.games) b_.same.push_back(g.game);
        std::vector<GradedGame>* kept = nullptr;
        if (options_.keep_in_sample_games) {
            w.in_sample_games.reserve(b_.same.size());
            kept = &w.in_sample_games;
        }
        w.in_sample = GradeOnFit(file_, index_, b_.whole, b_.seeded, b_.same, kept);
        (w.early ? result.early_in_sample : result.in_sample).Add(w.in_sample);
    }
    return result;
}

}  // namespace

BacktestResult RunBacktest(const std::vector<SeasonFile>& seasons,
                           const std::vector<SeasonTeams>& index, const BacktestOptions& options) {
    BacktestResult r;
    r.options = options;
    std::optional<Carried> carried;
    WalkBuffers buffers;
    for (std::size_t s = 0; s < seasons.size(); ++s) {
        SeasonWalk walk(seasons[s], index[s], carried ? &*carried : nullptr, options, buffers);
        SeasonResult season = walk.Run();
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
        if (!seasons[s].games.empty() || carried) {
            carried = CarryOverRatings(index[s].teams.division, buffers.whole.solution,
                                       options.params.carry);
        }
    }
    return r;
}

BacktestResult RunBacktest(const std::vector<SeasonFile>& seasons, const BacktestOptions& options) {
    // A season file's games are in date order (MakeSeason sorts them), and each week's fit is
    // then the season's first games; any other order is put right on a copy.
    if (!GamesInDateOrder(seasons)) {
        std::vector<SeasonFile> sorted = seasons;
        PutGamesInDateOrder(sorted);
        return RunBacktest(sorted, IndexSeasons(sorted), options);
    }
    return RunBacktest(seasons, IndexSeasons(seasons), options);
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
