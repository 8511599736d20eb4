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

RatingsSystem::RatingsSystem(std::span<const Game> games, const TeamIndex& teams,
                             const RidgeTargets& targets, std::optional<double> cap)
    : targets_(targets) {
    games_.reserve(games.size());
    for (const Game& g : games) {
        double home = g.home_points, away = g.away_points;
        const double margin = home - away;
        if (cap && std::fabs(margin) > *cap) {
            const double excess = (margin > 0 ? margin - *cap : margin + *cap) / 2;
            home -= excess;
            away += excess;
        }
        games_.push_back({teams.Find(g.home), teams.Find(g.away), g.neutral, home, away});
    }
    const std::size_t n = teams.names.size();
    const bool any_fixed =
        std::any_of(targets_.fixed.begin(), targets_.fixed.end(), [](char f) { return f != 0; });
    // Free means by division, in the order the divisions first appear.
    int free_of[2] = {-1, -1};
    bool first_fixed = !any_fixed;  // the first division's means are 0 when nothing pins them
    mean_.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        if (!targets_.Empty() && targets_.fixed[i]) continue;
        const int d = teams.division[i] == Division::Fbs ? 0 : 1;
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
    for (std::size_t k = 0; k < games_.size(); ++k) {
        if (!use.empty() && !use[k]) continue;
        const Pair& g = games_[k];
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

Solution RatingsSystem::Solve(double lambda, const std::vector<char>& use) const {
    const Sums sums = Sum(use);
    // Only teams with a game are solved for: one without keeps its target (or its division's
    // mean), so teams carried over from other seasons cost nothing until they play.
    const int teams = static_cast<int>(mean_.size());
    std::vector<int> active, at(teams, -1);
    std::vector<int> free_active(means_, 0);
    for (int i = 0; i < teams; ++i) {
        if (sums.scoring[i] == 0 && sums.conceding[i] == 0) continue;
        at[i] = static_cast<int>(active.size());
        active.push_back(i);
        if (mean_[i] >= 0) ++free_active[mean_[i]];
    }
    const int T = static_cast<int>(active.size());
    const int R = T + 2 + 2 * means_;
    const int kMu = T, kH = T + 1;
    const auto mean_off = [&](int team) { return mean_[team] >= 0 ? T + 2 + mean_[team] : -1; };
    const auto mean_def = [&](int team) {
        return mean_[team] >= 0 ? T + 2 + means_ + mean_[team] : -1;
    };

    // The matrix is kept from one solve to the next of the thread: a walk-forward solves some
    // 250 times, and fresh pages for each cost more than the factorisation of the small ones.
    thread_local Eigen::MatrixXd S;
    S.setZero(R, R);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(R);
    for (int j = 0; j < T; ++j) {
        const int team = active[j];
        S(j, j) = sums.conceding[team] + lambda;
        S(j, kMu) = S(kMu, j) = -sums.conceding[team];
        S(j, kH) = S(kH, j) = -sums.away_conceding[team];
        if (const int m = mean_def(team); m >= 0) {
            S(j, m) = S(m, j) = -lambda;
            S(m, m) += lambda;
        }
        if (const int m = mean_off(team); m >= 0) S(m, m) += lambda;
        rhs(j) = -sums.allowed[team] + lambda * targets_.def[team];
    }
    for (int m = 0; m < means_; ++m) {
        if (free_active[m] == 0)
            S(T + 2 + m, T + 2 + m) = S(T + 2 + means_ + m, T + 2 + means_ + m) = 1;
    }
    S(kMu, kMu) = sums.equations;
    S(kMu, kH) = S(kH, kMu) = sums.at_home;
    S(kH, kH) = sums.at_home;
    rhs(kMu) = sums.points;
    rhs(kH) = sums.home_points;
    if (targets_.h) {
        S(kH, kH) += lambda;
        rhs(kH) += lambda * *targets_.h;
    } else if (sums.at_home == 0) {
        S(kH, kH) = 1;  // no home games: h stays 0
    }
    if (sums.equations == 0) S(kMu, kMu) = 1;  // no game: mu is the carried one

    // Eliminate the offenses: row i of B couples off[i] to the defenses it met, mu, h and its
    // division's offense mean.
    std::vector<double> diag(T), off_rhs(T);
    std::vector<std::vector<std::pair<int, double>>> b(T);
    for (int i = 0; i < T; ++i) {
        const int team = active[i];
        diag[i] = sums.scoring[team] + lambda;
        off_rhs[i] = sums.scored[team] + lambda * targets_.off[team];
        auto& row = b[i];
        for (const auto& [j, games] : sums.met[team]) row.emplace_back(at[j], -games);
        row.emplace_back(kMu, sums.scoring[team]);
        if (sums.home_scoring[team] != 0) row.emplace_back(kH, sums.home_scoring[team]);
        if (const int m = mean_off(team); m >= 0) row.emplace_back(m, -lambda);
        // The row is in increasing order of unknowns; only the lower triangle, which the
        // factorisations read, is updated, a column at a time.
        const double inv = 1.0 / diag[i];
        for (std::size_t a = 0; a < row.size(); ++a) {
            const auto [q, bq] = row[a];
            rhs(q) -= bq * inv * off_rhs[i];
            double* column = S.col(q).data();
            for (std::size_t k = a; k < row.size(); ++k) {
                column[row[k].first] -= row[k].second * bq * inv;
            }
        }
    }

    // S is positive definite for any lambda > 0; a tiny lambda can make it too ill-conditioned
    // for Cholesky, and then the pivoting LDL' still solves it. Cholesky works in place, so a
    // copy is kept only for that case.
    const Eigen::MatrixXd copy =
        lambda < kCholeskySafeRidge ? Eigen::MatrixXd(S) : Eigen::MatrixXd();
    Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(S);
    const Eigen::VectorXd r = llt.info() == Eigen::Success || copy.size() == 0
                                  ? Eigen::VectorXd(llt.solve(rhs))
                                  : Eigen::VectorXd(copy.ldlt().solve(rhs));

    Solution s;
    s.lambda = lambda;
    s.mu = sums.equations > 0 ? r(kMu) : targets_.mu;
    s.h = sums.at_home > 0 || targets_.h ? r(kH) : 0;
    s.off.resize(teams);
    s.def.resize(teams);
    for (int team = 0; team < teams; ++team) {
        const int i = at[team];
        if (i >= 0) {
            double v = off_rhs[i];
            for (const auto& [p, bp] : b[i]) v -= bp * r(p);
            s.off[team] = v / diag[i];
            s.def[team] = r(i);
        } else if (const int m = mean_[team]; m >= 0) {
            s.off[team] = r(T + 2 + m);
            s.def[team] = r(T + 2 + means_ + m);
        } else {
            s.off[team] = targets_.off[team];
            s.def[team] = targets_.def[team];
        }
    }
    return s;
}

NormalEquations RatingsSystem::Equations(double lambda, const std::vector<char>& use) const {
    const int T = static_cast<int>(mean_.size());
    const int kMu = 2 * T, kH = 2 * T + 1;
    NormalEquations n;
    n.rhs.assign(2 * T + 2 + 2 * means_, 0);
    const auto add = [&](int r, int c, double v) { n.entries.push_back({r, c, v}); };
    // One equation: sum of coef * x = y, its outer product into the normal equations.
    const auto equation = [&](const std::vector<std::pair<int, double>>& coef, double y) {
        for (const auto& [r, a] : coef) {
            n.rhs[r] += a * y;
            for (const auto& [c, b] : coef) add(r, c, a * b);
        }
    };
    double at_home = 0, equations = 0;
    for (std::size_t k = 0; k < games_.size(); ++k) {
        if (!use.empty() && !use[k]) continue;
        const Pair& g = games_[k];
        std::vector<std::pair<int, double>> home = {{kMu, 1}, {g.home, 1}, {T + g.away, -1}};
        if (!g.neutral) home.emplace_back(kH, 1);
        equation(home, g.home_points);
        equation({{kMu, 1}, {g.away, 1}, {T + g.home, -1}}, g.away_points);
        at_home += g.neutral ? 0 : 1;
        equations += 2;
    }
    const double sq = std::sqrt(lambda);
    for (int i = 0; i < T; ++i) {
        for (const int side : {0, 1}) {
            std::vector<std::pair<int, double>> coef = {{side * T + i, sq}};
            if (mean_[i] >= 0) coef.emplace_back(2 * T + 2 + side * means_ + mean_[i], -sq);
            equation(coef, sq * (side == 0 ? targets_.off[i] : targets_.def[i]));
        }
    }
    if (targets_.h) {
        equation({{kH, sq}}, sq * *targets_.h);
    } else if (at_home == 0) {
        add(kH, kH, 1);
    }
    if (equations == 0) add(kMu, kMu, 1);
    return n;
}

Solution RatingsSystem::FromUnknowns(double lambda, const std::vector<double>& x) const {
    const std::size_t T = mean_.size();
    Solution s;
    s.lambda = lambda;
    s.off.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(T));
    s.def.assign(x.begin() + static_cast<std::ptrdiff_t>(T),
                 x.begin() + static_cast<std::ptrdiff_t>(2 * T));
    s.mu = x[2 * T];
    s.h = x[2 * T + 1];
    return s;
}

double RatingsSystem::PredictedMargin(const Solution& s, std::size_t game) const {
    const Pair& g = games_[game];
    return (g.neutral ? 0 : s.h) + s.off[g.home] - s.def[g.away] - s.off[g.away] + s.def[g.home];
}

}  // namespace gt
