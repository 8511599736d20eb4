#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/fit.hpp"

namespace gt {
namespace {

// Above this ridge the normal equations are conditioned well enough for Cholesky whatever the
// schedule: every team's diagonal holds at least lambda.
constexpr double kCholeskySafeRidge = 1e-3;

}  // namespace

// ---- The least squares ----
//
// Unknowns: off (one per team), then r = [def (one per team), mu, h, the free offense means and
// the free defense means]. Without carried targets every team is shrunk towards its division's
// mean, and shifting every offense and those means by c while mu takes -c changes nothing, so the
// first division's means are fixed at 0 (the ratings are centred afterwards anyway). A carried
// target pins the level, and then every mean left is free.
//
// Why the elimination by hand: each offense appears once in each equation it is in, so the
// normal equations' offense block is diagonal (games + lambda). Eliminating it leaves the Schur
// complement S = E - B' D^-1 B over r, dense and half the size, which Eigen's Cholesky factors
// in a ninth of the time the whole system would take, and several times faster than Eigen's
// sparse LDL' of the whole system once a season is a few weeks old (bench/ratings_fit_bench.cpp
// measures all three). The offenses follow by back-substitution.

namespace {

// The teams of each game, looked up once.
std::vector<std::array<int, 2>> TeamsOfGames(std::span<const Game> games, const TeamIndex& teams) {
    std::vector<std::array<int, 2>> out;
    out.reserve(games.size());
    for (const Game& g : games) out.push_back({teams.Find(g.home), teams.Find(g.away)});
    return out;
}

}  // namespace

RatingsSystem::RatingsSystem(std::span<const Game> games, const TeamIndex& teams,
                             const RidgeTargets& targets, std::optional<double> cap)
    : RatingsSystem(games, TeamsOfGames(games, teams), teams.division, targets, cap) {}

RatingsSystem::RatingsSystem(std::span<const Game> games,
                             std::span<const std::array<int, 2>> teams_of_games,
                             std::span<const Division> divisions, const RidgeTargets& targets,
                             std::optional<double> cap)
    : targets_(targets) {
    games_.reserve(games.size());
    for (std::size_t k = 0; k < games.size(); ++k) {
        const Game& g = games[k];
        double home = g.home_points, away = g.away_points;
        const double margin = home - away;
        if (cap && std::fabs(margin) > *cap) {
            const double excess = (margin > 0 ? margin - *cap : margin + *cap) / 2;
            home -= excess;
            away += excess;
        }
        games_.push_back({teams_of_games[k][0], teams_of_games[k][1], g.neutral, home, away});
    }
    const std::size_t n = divisions.size();
    const bool any_fixed =
        std::any_of(targets_.fixed.begin(), targets_.fixed.end(), [](char f) { return f != 0; });
    // Free means by division, in the order the divisions first appear.
    int free_of[2] = {-1, -1};
    bool first_fixed = !any_fixed;  // the first division's means are 0 when nothing pins them
    mean_.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (!targets_.Empty() && targets_.fixed[i]) continue;
        const int d = divisions[i] == Division::Fbs ? 0 : 1;
        if (free_of[d] == -1) {
            if (first_fixed) {
                free_of[d] = -2;
                first_fixed = false;
            } else {
                free_of[d] = means_++;
            }
        }
        mean_[i] = free_of[d] >= 0 ? free_of[d] : -1;
    }
    if (targets_.Empty()) {
        targets_.off.assign(n, 0);
        targets_.def.assign(n, 0);
        targets_.fixed.assign(n, 0);
    }
    ListOpponents();
}

// Sums of the normal equations by team.
struct RatingsSystem::Sums {
    std::vector<std::vector<std::pair<int, double>>> met;  // opponent, equations; by scorer
    std::vector<double> scoring, conceding;            // equations in which a team scores, concedes
    std::vector<double> home_scoring, away_conceding;  // those of a home team's score
    std::vector<double> scored, allowed;
    double equations = 0, at_home = 0, points = 0, home_points = 0;
};

RatingsSystem::Sums RatingsSystem::Sum(const std::vector<char>& use) const {
    const std::size_t T = mean_.size();
    Sums s;
    s.met.resize(T);
    for (auto* v :
         {&s.scoring, &s.conceding, &s.home_scoring, &s.away_conceding, &s.scored, &s.allowed}) {
        v->assign(T, 0);
    }
    const std::size_t end = use.empty() ? games_.size() : std::min(use.size(), games_.size());
    for (std::size_t k = 0; k < end; ++k) {
        if (!use.empty() && !use[k]) continue;
        const FitGame& g = games_[k];
        for (const int side : {0, 1}) {
            const int scorer = side == 0 ? g.home : g.away;
            const int opponent = side == 0 ? g.away : g.home;
            const double y = side == 0 ? g.home_points : g.away_points;
            s.met[scorer].emplace_back(opponent, 1);
            s.scoring[scorer] += 1;
            s.conceding[opponent] += 1;
            s.scored[scorer] += y;
            s.allowed[opponent] += y;
            s.equations += 1;
            s.points += y;
            if (side == 0 && !g.neutral) {
                s.home_scoring[scorer] += 1;
                s.away_conceding[opponent] += 1;
                s.at_home += 1;
                s.home_points += y;
            }
        }
    }
    // Repeated opponents summed into one entry each.
    for (auto& row : s.met) {
        std::sort(row.begin(), row.end());
        std::size_t out = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (out > 0 && row[out - 1].first == row[k].first) {
                row[out - 1].second += row[k].second;
            } else {
                row[out++] = row[k];
            }
        }
        row.resize(out);
    }
    return s;
}

// Which teams are solved for: only teams with a game; one without keeps its target (or its
// division's mean), so teams carried over from other seasons cost nothing until they play.
struct RatingsSystem::Layout {
    std::vector<int> active, at;   // the teams solved for; each team's place among them, or -1
    std::vector<int> free_active;  // by free mean: the teams solved for that it pulls
    int T = 0, R = 0, kMu = 0, kH = 0, means = 0;
    std::vector<int> mean;

    int MeanOff(int team) const { return mean[team] >= 0 ? T + 2 + mean[team] : -1; }
    int MeanDef(int team) const { return mean[team] >= 0 ? T + 2 + means + mean[team] : -1; }
};

RatingsSystem::Layout RatingsSystem::ActiveTeams(const Sums& sums) const {
    Layout l;
    const int teams = static_cast<int>(mean_.size());
    l.at.assign(teams, -1);
    l.free_active.assign(means_, 0);
    for (int i = 0; i < teams; ++i) {
        if (sums.scoring[i] == 0 && sums.conceding[i] == 0) continue;
        l.at[i] = static_cast<int>(l.active.size());
        l.active.push_back(i);
        if (mean_[i] >= 0) ++l.free_active[mean_[i]];
    }
    l.T = static_cast<int>(l.active.size());
    l.R = l.T + 2 + 2 * means_;
    l.kMu = l.T;
    l.kH = l.T + 1;
    l.means = means_;
    l.mean = mean_;
    return l;
}

namespace {

// The matrix is kept from one solve to the next of the thread: a walk-forward solves some 250
// times, and fresh pages for each cost more than the factorisation of the small ones.
Eigen::MatrixXd& SchurMatrix() {
    thread_local Eigen::MatrixXd S;
    return S;
}

}  // namespace

// The defenses' block, mu and h, and the free means: the normal equations over r before the
// offenses are eliminated.
void RatingsSystem::AssembleDefenses(const Layout& l, const Sums& sums, double lambda,
                                     std::vector<double>& rhs) const {
    Eigen::MatrixXd& S = SchurMatrix();
    S.setZero(l.R, l.R);
    rhs.assign(l.R, 0);
    for (int j = 0; j < l.T; ++j) {
        const int team = l.active[j];
        S(j, j) = sums.conceding[team] + lambda;
        S(j, l.kMu) = S(l.kMu, j) = -sums.conceding[team];
        S(j, l.kH) = S(l.kH, j) = -sums.away_conceding[team];
        if (const int m = l.MeanDef(team); m >= 0) {
            S(j, m) = S(m, j) = -lambda;
            S(m, m) += lambda;
        }
        if (const int m = l.MeanOff(team); m >= 0) S(m, m) += lambda;
        rhs[j] = -sums.allowed[team] + lambda * targets_.def[team];
    }
    for (int m = 0; m < means_; ++m) {
        if (l.free_active[m] == 0) {
            S(l.T + 2 + m, l.T + 2 + m) = S(l.T + 2 + means_ + m, l.T + 2 + means_ + m) = 1;
        }
    }
    S(l.kMu, l.kMu) = sums.equations;
    S(l.kMu, l.kH) = S(l.kH, l.kMu) = sums.at_home;
    S(l.kH, l.kH) = sums.at_home;
    rhs[l.kMu] = sums.points;
    rhs[l.kH] = sums.home_points;
    if (targets_.h) {
        S(l.kH, l.kH) += lambda;
        rhs[l.kH] += lambda * *targets_.h;
    } else if (sums.at_home == 0) {
        S(l.kH, l.kH) = 1;  // no home games: h stays 0
    }
    if (sums.equations == 0) S(l.kMu, l.kMu) = 1;  // no game: mu is the carried one
}

// Eliminates the offenses: row i of B couples off[i] to the defenses it met, mu, h and its
// division's offense mean.
void RatingsSystem::EliminateOffenses(const Layout& l, const Sums& sums, double lambda, Rows& b,
                                      std::vector<double>& diag, std::vector<double>& off_rhs,
                                      std::vector<double>& rhs) const {
    Eigen::MatrixXd& S = SchurMatrix();
    diag.resize(l.T);
    off_rhs.resize(l.T);
    b.assign(l.T, {});
    for (int i = 0; i < l.T; ++i) {
        const int team = l.active[i];
        diag[i] = sums.scoring[team] + lambda;
        off_rhs[i] = sums.scored[team] + lambda * targets_.off[team];
        auto& row = b[i];
        for (const auto& [j, games] : sums.met[team]) row.emplace_back(l.at[j], -games);
        row.emplace_back(l.kMu, sums.scoring[team]);
        if (sums.home_scoring[team] != 0) row.emplace_back(l.kH, sums.home_scoring[team]);
        if (const int m = l.MeanOff(team); m >= 0) row.emplace_back(m, -lambda);
        // The row is in increasing order of unknowns; only the lower triangle, which the
        // factorisations read, is updated, a column at a time.
        const double inv = 1.0 / diag[i];
        for (std::size_t a = 0; a < row.size(); ++a) {
            const auto [q, bq] = row[a];
            rhs[q] -= bq * inv * off_rhs[i];
            double* column = S.col(q).data();
            for (std::size_t k = a; k < row.size(); ++k) {
                column[row[k].first] -= row[k].second * bq * inv;
            }
        }
    }
}

namespace {

// S is positive definite for any lambda > 0; a tiny lambda can make it too ill-conditioned for
// Cholesky, and then the pivoting LDL' still solves it. Cholesky works in place, so a copy is
// kept only for that case.
std::vector<double> Factorise(double lambda, const std::vector<double>& rhs) {
    Eigen::MatrixXd& S = SchurMatrix();
    const Eigen::Map<const Eigen::VectorXd> b(rhs.data(), static_cast<Eigen::Index>(rhs.size()));
    const Eigen::MatrixXd copy =
        lambda < kCholeskySafeRidge ? Eigen::MatrixXd(S) : Eigen::MatrixXd();
    Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(S);
    const Eigen::VectorXd r = llt.info() == Eigen::Success || copy.size() == 0
                                  ? Eigen::VectorXd(llt.solve(b))
                                  : Eigen::VectorXd(copy.ldlt().solve(b));
    return {r.data(), r.data() + r.size()};
}

}  // namespace

Solution RatingsSystem::BackSubstitute(const Layout& l, const Sums& sums, double lambda,
                                       const std::vector<double>& r, const Rows& b,
                                       const std::vector<double>& diag,
                                       const std::vector<double>& off_rhs) const {
    const int teams = static_cast<int>(mean_.size());
    Solution s;
    s.lambda = lambda;
    s.mu = sums.equations > 0 ? r[l.kMu] : targets_.mu;
    s.h = sums.at_home > 0 || targets_.h ? r[l.kH] : 0;
    s.off.resize(teams);
    s.def.resize(teams);
    for (int team = 0; team < teams; ++team) {
        const int i = l.at[team];
        if (i >= 0) {
            double v = off_rhs[i];
            for (const auto& [p, bp] : b[i]) v -= bp * r[p];
            s.off[team] = v / diag[i];
            s.def[team] = r[i];
        } else if (const int m = mean_[team]; m >= 0) {
            s.off[team] = r[l.T + 2 + m];
            s.def[team] = r[l.T + 2 + means_ + m];
        } else {
            s.off[team] = targets_.off[team];
            s.def[team] = targets_.def[team];
        }
    }
    return s;
}

Solution RatingsSystem::Solve(double lambda, const std::vector<char>& use) const {
    const Sums sums = Sum(use);
    const Layout l = ActiveTeams(sums);
    std::vector<double> rhs, diag, off_rhs;
    Rows b;
    AssembleDefenses(l, sums, lambda, rhs);
    EliminateOffenses(l, sums, lambda, b, diag, off_rhs, rhs);
    return BackSubstitute(l, sums, lambda, Factorise(lambda, rhs), b, diag, off_rhs);
}

// ---- The same least squares by conjugate gradients ----
//
// The offenses are eliminated here too, but without forming anything: each offense meets only
// the defenses it played, mu, h and its mean, so off = D^-1 (b_off - B r) for any r, and what is
// iterated on is the Schur complement S r = b_S over r = [def (one per team), mu, h, the free
// offense means, the free defense means]. One product with S is two passes over the teams'
// lists of opponents: B p gathers the defenses an offense met, and B' D^-1 (B p) gathers those
// back, so an iteration costs what the games cost, and the solve grows with the games rather than
// with the cube of the teams. Offense and defense are what make the whole system hard (a shift of
// every offense and defense changes only the ridge); eliminating one of the pair squares that
// coupling away, and conjugate gradients on S need about half the iterations they need on the
// whole system, each no dearer. A team without a game is no unknown (its entries stay 0 and it
// takes its target, or its mean, at the end), as in the elimination. Jacobi's preconditioner
// (S's diagonal) evens out mu's scale, some thousands of equations, against a team's, a dozen
// games and the ridge.
//
// The tolerance: with the offenses back-substituted, the whole system's residual is S's on r
// and 0 on the offenses, and iteration stops when every unknown's Jacobi step on the whole
// system, |residual_i / A_ii|, is under 1e-9 points. On the shipped seasons the margins then lie
// within 4e-9 of the elimination's (a margin is four ratings and h; each stays within a few times
// the step). How far may a margin move? `--bets` prints it with two decimals, so it changes only
// when the exact margin lies within that distance of a boundary x.xx5: with boundaries 0.01
// apart, about one value in a million, and a walk over the eleven seasons prints some 22,000. A
// rating reaches the screen's rules rounded to a whole number, so only one within 4e-9 of a half
// changes, one in 10^8; the rules then compare whole numbers with lines in half points, and
// "edge > k" compares a margin with half-point lines and whole k, the same boundaries again. A
// test runs both solvers over every shipped season and finds every report and bet the same. Each
// tenfold loosening saves about one iteration of some 20 and multiplies those odds by ten: at
// 1e-7 the margins move by 4e-7.
constexpr double kStepTolerance = 1e-9;
constexpr std::size_t kMaxIterations = 2000;

namespace {

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace

// Each team's opponents, game by game in the order of the games, so that the games before any
// point are the first entries of every list.
void RatingsSystem::ListOpponents() {
    const std::size_t n = mean_.size();
    opponents_at_.assign(n + 1, 0);
    for (const FitGame& g : games_) {
        ++opponents_at_[static_cast<std::size_t>(g.home) + 1];
        ++opponents_at_[static_cast<std::size_t>(g.away) + 1];
    }
    for (std::size_t i = 0; i < n; ++i) opponents_at_[i + 1] += opponents_at_[i];
    opponents_.resize(opponents_at_[n]);
    std::vector<std::uint32_t> next(opponents_at_.begin(), opponents_at_.end() - 1);
    for (const FitGame& g : games_) {
        opponents_[next[static_cast<std::size_t>(g.home)]++] = g.away;
        opponents_[next[static_cast<std::size_t>(g.away)]++] = g.home;
    }
}

namespace {

// Where each unknown of the reduced system is: the defenses by team, mu, h, the free offense
// means and the free defense means.
struct Unknowns {
    explicit Unknowns(std::size_t teams, int means)
        : n(teams),
          mu(teams),
          h(teams + 1),
          means(static_cast<std::size_t>(means)),
          size(teams + 2 + 2 * static_cast<std::size_t>(means)) {}
    std::size_t MeanOff(int m) const { return h + 1 + static_cast<std::size_t>(m); }
    std::size_t MeanDef(int m) const { return MeanOff(m) + means; }
    std::size_t n, mu, h, means, size;
};

}  // namespace

// The sum of `values` over the opponents of a team in the games solved on. Four sums, so that
// each addition need not wait for the one before it.
inline double RatingsSystem::OverOpponents(std::size_t team, const GradientWork& w,
                                           const double* values) const {
    const int* at = w.masked ? w.opponents.data() + w.opponents_at[team]
                             : opponents_.data() + opponents_at_[team];
    const int* const end = at + w.played[team];
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (; end - at >= 4; at += 4) {
        s0 += values[at[0]];
        s1 += values[at[1]];
        s2 += values[at[2]];
        s3 += values[at[3]];
    }
    for (; at != end; ++at) s0 += values[*at];
    return (s0 + s1) + (s2 + s3);
}

// The whole system's sums on the games solved on, by team: games, home and away games, the
// points scored and allowed; the right-hand side of the offenses and the defenses' part of r.
void RatingsSystem::SumGames(std::size_t games, const std::vector<char>& use,
                             GradientWork& w) const {
    const Unknowns at(mean_.size(), means_);
    w.played.assign(at.n, 0);
    w.home.assign(at.n, 0);
    w.away.assign(at.n, 0);
    w.b_off.assign(at.n, 0);
    w.at_home = 0;
    w.equations = 0;
    for (std::size_t k = 0; k < games; ++k) {
        if (!use.empty() && !use[k]) continue;
        const FitGame& g = games_[k];
        w.equations += 2;
        ++w.played[g.home];
        ++w.played[g.away];
        w.b_off[g.home] += g.home_points;
        w.b_off[g.away] += g.away_points;
        w.b[g.away] -= g.home_points;
        w.b[g.home] -= g.away_points;
        w.b[at.mu] += g.home_points + g.away_points;
        if (!g.neutral) {
            w.home[g.home] += 1;
            w.away[g.away] += 1;
            w.at_home += 1;
            w.b[at.h] += g.home_points;
        }
    }
}

// The opponents of the games solved on when some of the first are left out: lists of the work's
// own, as ListOpponents makes them for the system.
void RatingsSystem::ListUsedOpponents(std::size_t games, const std::vector<char>& use,
                                      GradientWork& w) const {
    const std::size_t n = mean_.size();
    w.opponents_at.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        w.opponents_at[i + 1] = w.opponents_at[i] + static_cast<std::uint32_t>(w.played[i]);
    }
    w.opponents.resize(w.opponents_at[n]);
    std::vector<std::uint32_t> next(w.opponents_at.begin(), w.opponents_at.end() - 1);
    for (std::size_t k = 0; k < games; ++k) {
        if (!use[k]) continue;
        const FitGame& g = games_[k];
        w.opponents[next[static_cast<std::size_t>(g.home)]++] = g.away;
        w.opponents[next[static_cast<std::size_t>(g.away)]++] = g.home;
    }
}

// The reduced right-hand side b_S = b_r - B' D^-1 b_off, the whole system's diagonal over r (for
// the stopping rule) and S's (the preconditioner), on the first `games` games (those of them
// that use admits, when it is not empty).
void RatingsSystem::Prepare(double lambda, std::size_t games, const std::vector<char>& use,
                            GradientWork& w) const {
    const Unknowns at(mean_.size(), means_);
    for (auto* v : {&w.b, &w.r, &w.z, &w.p, &w.q, &w.step_scale, &w.inverse}) {
        v->assign(at.size, 0);
    }
    if (w.x.size() != at.size) {
        w.x.assign(at.size, 0);
        w.warm = false;
    }
    SumGames(games, use, w);
    w.masked = !use.empty();
    if (w.masked) ListUsedOpponents(games, use, w);
    w.inverse_d.assign(at.n, 0);
    w.u.assign(at.n, 0);
    for (std::size_t i = 0; i < at.n; ++i) {
        if (w.played[i] == 0) continue;
        w.inverse_d[i] = 1 / (w.played[i] + lambda);
        w.b_off[i] += lambda * targets_.off[i];
        w.b[i] += lambda * targets_.def[i];
    }
    // w.u holds D^-1 b_off while b_S and S's diagonal are summed.
    double mu_s = 0, h_s = 0;
    for (std::size_t i = 0; i < at.n; ++i) {
        const double played = w.played[i];
        if (played == 0) {
            w.step_scale[i] = w.inverse[i] = 1;
            continue;
        }
        const double inv = w.inverse_d[i], given = w.b_off[i] * inv;
        w.u[i] = given;
        w.step_scale[i] = played + lambda;
        // S's diagonal less B' D^-1 B's: a game each with each opponent met, counted once for
        // each meeting where the square would count twice for two; close enough to precondition.
        w.inverse[i] = played + lambda - OverOpponents(i, w, w.inverse_d.data());
        w.b[at.mu] -= played * given;
        w.b[at.h] -= w.home[i] * given;
        mu_s += played * lambda * inv;
        h_s += w.home[i] * (1 - w.home[i] * inv);
        if (const int m = mean_[i]; m >= 0) {
            w.step_scale[at.MeanOff(m)] += lambda;
            w.inverse[at.MeanOff(m)] += lambda * played * inv;
            w.b[at.MeanOff(m)] += lambda * given;
            w.step_scale[at.MeanDef(m)] += lambda;
            w.inverse[at.MeanDef(m)] += lambda;
        }
    }
    for (std::size_t j = 0; j < at.n; ++j) {
        if (w.played[j] != 0) w.b[j] += OverOpponents(j, w, w.u.data());
    }
    w.step_scale[at.mu] = w.equations;
    w.inverse[at.mu] = mu_s;
    w.h_free = targets_.h.has_value() || w.at_home > 0;
    w.step_scale[at.h] = w.at_home;
    w.inverse[at.h] = h_s;
    if (targets_.h) {
        w.step_scale[at.h] += lambda;
        w.inverse[at.h] += lambda;
        w.b[at.h] += lambda * *targets_.h;
    } else if (w.at_home == 0) {
        w.step_scale[at.h] = w.inverse[at.h] = 1;  // no home games: h stays 0
    }
    w.empty_mean.assign(2 * at.means, 0);
    for (std::size_t m = 0; m < 2 * at.means; ++m) {
        const std::size_t k = at.MeanOff(0) + m;
        if (w.step_scale[k] == 0) {
            w.step_scale[k] = w.inverse[k] = 1;  // a mean of no team solved for: no unknown
            w.empty_mean[m] = 1;
        }
    }
    for (std::size_t i = 0; i < at.size; ++i) {
        w.step_scale[i] = 1 / w.step_scale[i];
        w.inverse[i] = 1 / w.inverse[i];
    }
    StartFrom(w);
}

// The first guess: the last solution when there is one, else every team at its target and mu
// and h the carried ones; a team without a game and an empty mean are no unknowns and stay 0.
void RatingsSystem::StartFrom(GradientWork& w) const {
    const Unknowns at(mean_.size(), means_);
    if (!w.warm) {
        for (std::size_t i = 0; i < at.n; ++i) w.x[i] = targets_.def[i];
        w.x[at.mu] = targets_.mu;
        w.x[at.h] = targets_.h.value_or(0);
    }
    for (std::size_t i = 0; i < at.n; ++i) {
        if (w.played[i] == 0) w.x[i] = 0;
    }
    if (!w.h_free) w.x[at.h] = 0;
    for (std::size_t m = 0; m < 2 * at.means; ++m) {
        if (w.empty_mean[m]) w.x[at.MeanOff(0) + m] = 0;
    }
}

// u = D^-1 B in over the teams solved for: each offense's part of the products, given r.
void RatingsSystem::OffenseOf(double lambda, const GradientWork& w, const std::vector<double>& in,
                              std::vector<double>& u) const {
    const Unknowns at(mean_.size(), means_);
    const double mu = in[at.mu], h = in[at.h];
    for (std::size_t i = 0; i < at.n; ++i) {
        const double played = w.played[i];
        if (played == 0) continue;
        double t = played * mu + w.home[i] * h - OverOpponents(i, w, in.data());
        if (const int m = mean_[i]; m >= 0) t -= lambda * in[at.MeanOff(m)];
        u[i] = t * w.inverse_d[i];
    }
}

// out = S in, S the Schur complement on the games solved on: E in - B' D^-1 B in.
void RatingsSystem::Apply(double lambda, GradientWork& w, const std::vector<double>& in,
                          std::vector<double>& out) const {
    const Unknowns at(mean_.size(), means_);
    OffenseOf(lambda, w, in, w.u);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(at.mu), out.end(), 0.0);
    const double mu = in[at.mu], h = in[at.h];
    double to_mu = 0, to_h = 0;
    for (std::size_t j = 0; j < at.n; ++j) {
        const double played = w.played[j];
        if (played == 0) {
            out[j] = 0;
            continue;
        }
        const double def = in[j];
        double o =
            (played + lambda) * def - played * mu - w.away[j] * h + OverOpponents(j, w, w.u.data());
        to_mu += played * (def + w.u[j]);
        to_h += w.away[j] * def + w.home[j] * w.u[j];
        if (const int m = mean_[j]; m >= 0) {
            o -= lambda * in[at.MeanDef(m)];
            out[at.MeanOff(m)] += lambda * (in[at.MeanOff(m)] + w.u[j]);
            out[at.MeanDef(m)] += lambda * (in[at.MeanDef(m)] - def);
        }
        out[j] = o;
    }
    out[at.mu] = w.equations * mu + w.at_home * h - to_mu;
    out[at.h] = w.h_free ? w.at_home * mu + (w.at_home + (targets_.h ? lambda : 0)) * h - to_h : 0;
    for (std::size_t m = 0; m < 2 * at.means; ++m) {
        if (w.empty_mean[m]) out[at.MeanOff(0) + m] = 0;
    }
}

// Preconditioned conjugate gradients on S from w.x; false when it did not converge.
bool RatingsSystem::Iterate(double lambda, GradientWork& w) const {
    const std::size_t size = w.x.size();
    // The residual kept by the recurrence drifts from b - S x by rounding; it is computed anew
    // whenever the recurrence says done, and the iteration restarts from there if it is not.
    for (int restart = 0; restart < 4; ++restart) {
        Apply(lambda, w, w.x, w.q);
        double step = 0, rz = 0;
        for (std::size_t i = 0; i < size; ++i) {
            w.r[i] = w.b[i] - w.q[i];
            w.z[i] = w.r[i] * w.inverse[i];
            step = std::max(step, std::fabs(w.r[i] * w.step_scale[i]));
            rz += w.r[i] * w.z[i];
        }
        if (step <= kStepTolerance) return true;
        w.p = w.z;
        for (; w.iterations < kMaxIterations; ++w.iterations) {
            Apply(lambda, w, w.p, w.q);
            const double pq = Dot(w.p, w.q);
            if (!(pq > 0)) break;
            const double alpha = rz / pq;
            double next = 0;
            step = 0;
            for (std::size_t i = 0; i < size; ++i) {
                w.x[i] += alpha * w.p[i];
                w.r[i] -= alpha * w.q[i];
                w.z[i] = w.r[i] * w.inverse[i];
                step = std::max(step, std::fabs(w.r[i] * w.step_scale[i]));
                next += w.r[i] * w.z[i];
            }
            if (step <= kStepTolerance) break;
            const double beta = next / rz;
            rz = next;
            for (std::size_t i = 0; i < size; ++i) w.p[i] = w.z[i] + beta * w.p[i];
        }
        if (w.iterations >= kMaxIterations) return false;
    }
    return false;
}

void RatingsSystem::SolveIterative(double lambda, std::size_t games, GradientWork& w,
                                   Solution& out) const {
    SolveIterative(lambda, games, {}, w, out);
}

void RatingsSystem::SolveIterative(double lambda, const std::vector<char>& use, GradientWork& w,
                                   Solution& out) const {
    SolveIterative(lambda, use.size(), use, w, out);
}

void RatingsSystem::SolveIterative(double lambda, std::size_t games, const std::vector<char>& use,
                                   GradientWork& w, Solution& out) const {
    games = std::min(games, games_.size());
    w.iterations = 0;
    const bool any =
        use.empty() ? games > 0
                    : std::any_of(use.begin(), use.begin() + static_cast<std::ptrdiff_t>(games),
                                  [](char u) { return u != 0; });
    if (any) Prepare(lambda, games, use, w);
    if (!any || !Iterate(lambda, w)) {
        // Nothing to iterate on (no game: every team keeps its target), or no convergence,
        // which the positive definite system should not allow: the elimination answers.
        std::vector<char> solved(std::max<std::size_t>(games, 1), 0);
        for (std::size_t k = 0; k < games; ++k) solved[k] = use.empty() || use[k];
        out = Solve(lambda, solved);
        w.warm = false;
        return;
    }
    w.warm = true;
    const Unknowns at(mean_.size(), means_);
    // The offenses by back-substitution: off = D^-1 b_off - D^-1 B r.
    OffenseOf(lambda, w, w.x, w.u);
    out.lambda = lambda;
    out.mu = w.x[at.mu];
    out.h = w.h_free ? w.x[at.h] : 0;
    out.off.resize(at.n);
    out.def.resize(at.n);
    for (std::size_t i = 0; i < at.n; ++i) {
        if (w.played[i] != 0) {
            out.off[i] = w.b_off[i] * w.inverse_d[i] - w.u[i];
            out.def[i] = w.x[i];
        } else if (const int m = mean_[i]; m >= 0) {
            out.off[i] = w.x[at.MeanOff(m)];
            out.def[i] = w.x[at.MeanDef(m)];
        } else {
            out.off[i] = targets_.off[i];
            out.def[i] = targets_.def[i];
        }
    }
}

double RatingsSystem::PredictedMargin(const Solution& s, std::size_t game) const {
    const FitGame& g = games_[game];
    return (g.neutral ? 0 : s.h) + s.off[g.home] - s.def[g.away] - s.off[g.away] + s.def[g.home];
}

}  // namespace gt
