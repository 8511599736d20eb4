// The least squares of fit_system.cpp by conjugate gradients, on the games of a walk's week or
// of a cross-validation's fold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/fit.hpp"

namespace gt {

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

// Each team's opponents in the first `games` games (those of them that use admits, when it is not
// empty), game by game in their order: the games before any point are then the first entries of
// every list.
void RatingsSystem::ListOpponents(std::span<const FitGame> all, std::size_t games,
                                  const std::vector<char>& use, std::size_t teams,
                                  OpponentLists& out) {
    out.at.assign(teams + 1, 0);
    for (std::size_t k = 0; k < games; ++k) {
        if (!use.empty() && !use[k]) continue;
        ++out.at[static_cast<std::size_t>(all[k].home) + 1];
        ++out.at[static_cast<std::size_t>(all[k].away) + 1];
    }
    for (std::size_t i = 0; i < teams; ++i) out.at[i + 1] += out.at[i];
    out.of.resize(out.at[teams]);
    std::vector<std::uint32_t> next(out.at.begin(), out.at.end() - 1);
    for (std::size_t k = 0; k < games; ++k) {
        if (!use.empty() && !use[k]) continue;
        const FitGame& g = all[k];
        out.of[next[static_cast<std::size_t>(g.home)]++] = g.away;
        out.of[next[static_cast<std::size_t>(g.away)]++] = g.home;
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
    const OpponentLists& lists = w.masked ? w.opponents : opponents_;
    const int* at = lists.of.data() + lists.at[team];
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
    if (w.masked) ListOpponents(games_, games, use, mean_.size(), w.opponents);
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

}  // namespace gt
