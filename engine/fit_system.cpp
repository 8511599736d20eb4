#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>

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
    ListOpponents(games_, games_.size(), {}, n, opponents_);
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

double RatingsSystem::PredictedMargin(const Solution& s, std::size_t game) const {
    const FitGame& g = games_[game];
    return (g.neutral ? 0 : s.h) + s.off[g.home] - s.def[g.away] - s.off[g.away] + s.def[g.home];
}

}  // namespace gt
