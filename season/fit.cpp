#include "season/fit.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/cp437.hpp"
#include "base/numconv.hpp"
#include "ratings/ratings_csv.hpp"
#include "season/matchup.hpp"

namespace gt {
namespace {

bool NameLess(const std::string& a, const std::string& b) {
    const std::string la = AsciiLower(a), lb = AsciiLower(b);
    return la != lb ? la < lb : a < b;
}

}  // namespace

TeamIndex IndexTeams(const std::vector<Game>& games) {
    TeamIndex t;
    const auto add = [&](const std::string& name, Division division) {
        const auto [it, fresh] = t.index.emplace(name, static_cast<int>(t.names.size()));
        if (fresh) {
            t.names.push_back(name);
            t.division.push_back(division);
            t.games.push_back(0);
        }
        ++t.games[it->second];
    };
    for (const Game& g : games) {
        add(g.home, g.home_division);
        add(g.away, g.away_division);
    }
    return t;
}

// ---- The least squares ----
//
// Unknowns: off (one per team), then r = [def (one per team), mu, h, the offense means and the
// defense means of the divisions after the first]. The first division's means are fixed at 0:
// shifting every offense and its means by c while mu takes -c changes nothing, so some such
// choice is needed, and the ratings are centred afterwards anyway.
//
// Each offense appears once in each equation it is in, so the normal equations' offense block is
// diagonal: games + lambda. Eliminating it leaves the Schur complement S = E - B' D^-1 B over r,
// dense and about half the size, which Eigen's Cholesky factors in a fraction of the time the
// whole system would take; the offenses follow by back-substitution.

RatingsSystem::RatingsSystem(const std::vector<Game>& games, const TeamIndex& teams) {
    games_.reserve(games.size());
    for (const Game& g : games) {
        games_.push_back(
            {teams.Find(g.home), teams.Find(g.away), g.neutral, g.home_points, g.away_points});
    }
    int present[2] = {-1, -1};
    division_.resize(teams.names.size());
    for (std::size_t i = 0; i < teams.names.size(); ++i) {
        const int d = teams.division[i] == Division::Fbs ? 0 : 1;
        if (present[d] < 0) present[d] = divisions_++;
        division_[i] = present[d];
    }
}

Solution RatingsSystem::Solve(double lambda, const std::vector<char>& use) const {
    const int T = static_cast<int>(division_.size());
    const int means = std::max(0, divisions_ - 1);
    const int R = T + 2 + 2 * means;
    const int kMu = T, kH = T + 1;
    const auto mean_off = [&](int team) {
        return division_[team] > 0 ? T + 1 + division_[team] : -1;
    };
    const auto mean_def = [&](int team) {
        return division_[team] > 0 ? T + 1 + means + division_[team] : -1;
    };

    // Games between each pair (scorer, opponent) and the sums of the normal equations.
    Eigen::MatrixXd met = Eigen::MatrixXd::Zero(T, T);  // met(i, j): i scored against j
    std::vector<double> played(T, 0), home_games(T, 0), away_games(T, 0), scored(T, 0),
        allowed(T, 0);
    double equations = 0, at_home = 0, points = 0, home_points = 0;
    for (std::size_t k = 0; k < games_.size(); ++k) {
        if (!use.empty() && !use[k]) continue;
        const Pair& g = games_[k];
        met(g.home, g.away) += 1;
        met(g.away, g.home) += 1;
        played[g.home] += 1;
        played[g.away] += 1;
        scored[g.home] += g.home_points;
        scored[g.away] += g.away_points;
        allowed[g.home] += g.away_points;
        allowed[g.away] += g.home_points;
        equations += 2;
        points += g.home_points + g.away_points;
        if (!g.neutral) {
            home_games[g.home] += 1;
            away_games[g.away] += 1;
            at_home += 1;
            home_points += g.home_points;
        }
    }

    Eigen::MatrixXd S = Eigen::MatrixXd::Zero(R, R);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(R);
    for (int j = 0; j < T; ++j) {
        S(j, j) = played[j] + lambda;
        S(j, kMu) = S(kMu, j) = -played[j];
        S(j, kH) = S(kH, j) = -away_games[j];
        if (const int m = mean_def(j); m >= 0) {
            S(j, m) = S(m, j) = -lambda;
            S(m, m) += lambda;
        }
        if (const int m = mean_off(j); m >= 0) S(m, m) += lambda;
        rhs(j) = -allowed[j];
    }
    S(kMu, kMu) = equations;
    S(kMu, kH) = S(kH, kMu) = at_home;
    S(kH, kH) = at_home > 0 ? at_home : 1;  // no home games: h stays 0
    rhs(kMu) = points;
    rhs(kH) = home_points;

    // Eliminate the offenses: row i of B couples off[i] to the defenses it met, mu, h and its
    // division's offense mean.
    std::vector<double> diag(T);
    std::vector<std::vector<std::pair<int, double>>> b(T);
    for (int i = 0; i < T; ++i) {
        diag[i] = played[i] + lambda;
        auto& row = b[i];
        for (int j = 0; j < T; ++j) {
            if (met(i, j) != 0) row.emplace_back(j, -met(i, j));
        }
        row.emplace_back(kMu, played[i]);
        if (home_games[i] != 0) row.emplace_back(kH, home_games[i]);
        if (const int m = mean_off(i); m >= 0) row.emplace_back(m, -lambda);
        const double inv = 1.0 / diag[i];
        for (const auto& [p, bp] : row) {
            rhs(p) -= bp * inv * scored[i];
            for (const auto& [q, bq] : row) S(p, q) -= bp * bq * inv;
        }
    }

    // S is positive definite for any lambda > 0; a tiny lambda can make it too ill-conditioned
    // for Cholesky, and then the pivoting LDL' still solves it.
    const Eigen::LLT<Eigen::MatrixXd> llt(S);
    const Eigen::VectorXd r = llt.info() == Eigen::Success ? Eigen::VectorXd(llt.solve(rhs))
                                                           : Eigen::VectorXd(S.ldlt().solve(rhs));

    Solution s;
    s.lambda = lambda;
    s.mu = r(kMu);
    s.h = at_home > 0 ? r(kH) : 0;
    s.def.assign(r.data(), r.data() + T);
    s.off.resize(T);
    for (int i = 0; i < T; ++i) {
        double v = scored[i];
        for (const auto& [p, bp] : b[i]) v -= bp * r(p);
        s.off[i] = v / diag[i];
    }
    return s;
}

double RatingsSystem::PredictedMargin(const Solution& s, std::size_t game) const {
    const Pair& g = games_[game];
    return (g.neutral ? 0 : s.h) + s.off[g.home] - s.def[g.away] - s.off[g.away] + s.def[g.home];
}

CrossValidation ChooseRidge(const RatingsSystem& system, const std::vector<Game>& games,
                            const std::vector<std::size_t>& ordinal) {
    CrossValidation cv;
    cv.mae.assign(kRidgeChoices.size(), 0);
    std::vector<double> held(games.size());
    double best = std::numeric_limits<double>::infinity();
    std::vector<char> use(games.size());
    for (std::size_t c = 0; c < kRidgeChoices.size(); ++c) {
        for (std::size_t fold = 0; fold < kFolds; ++fold) {
            bool any_held = false;
            for (std::size_t k = 0; k < games.size(); ++k) {
                use[k] = ordinal[k] % kFolds != fold;
                any_held = any_held || !use[k];
            }
            if (!any_held) continue;
            const Solution s = system.Solve(kRidgeChoices[c], use);
            for (std::size_t k = 0; k < games.size(); ++k) {
                if (!use[k]) held[k] = system.PredictedMargin(s, k);
            }
        }
        double sum = 0;
        for (std::size_t k = 0; k < games.size(); ++k)
            sum += std::fabs(held[k] - games[k].Margin());
        cv.mae[c] = sum / static_cast<double>(games.size());
        if (cv.mae[c] < best) {
            best = cv.mae[c];
            cv.lambda = kRidgeChoices[c];
            cv.held_out_margin = held;
        }
    }
    return cv;
}

// ---- Covers ----

std::vector<TeamCovers> CoversOf(const std::vector<Game>& games, const TeamIndex& teams) {
    std::vector<TeamCovers> covers(teams.names.size());
    for (const Game& g : games) {
        if (!g.spread || *g.spread == 0 || g.neutral) continue;
        const int home = teams.Find(g.home), away = teams.Find(g.away);
        if (home < 0 || away < 0) continue;
        const double against = g.Margin() + *g.spread;  // > 0: the home team covered
        const bool home_favoured = *g.spread < 0;
        CoverRecord& h = covers[home].by_situation[home_favoured ? kHomeFavourite : kHomeDog];
        CoverRecord& a = covers[away].by_situation[home_favoured ? kRoadDog : kRoadFavourite];
        if (against > 0) {
            ++h.covers;
            ++a.fails;
        } else if (against < 0) {
            ++h.fails;
            ++a.covers;
        } else {
            ++h.pushes;
            ++a.pushes;
        }
    }
    return covers;
}

// Needs three covers and more covers than fails; pushes are ignored. 3-2 gives 1, while 2-0 and
// 3-3 give 0.
int Flag(const CoverRecord& record) {
    return record.covers >= 3 && record.covers > record.fails ? 1 : 0;
}

// ---- A whole fit ----

std::optional<SeasonFit> FitSeason(const std::vector<Game>& season, const FitOptions& options) {
    SeasonFit fit;
    std::vector<std::size_t> ordinal;
    for (std::size_t k = 0; k < season.size(); ++k) {
        if (options.through && season[k].day >= *options.through) continue;
        fit.games.push_back(season[k]);
        ordinal.push_back(k);
    }
    if (fit.games.empty()) return std::nullopt;
    fit.teams = IndexTeams(fit.games);
    const RatingsSystem system(fit.games, fit.teams);
    if (options.ridge) {
        fit.ridge_chosen = false;
        fit.cv.lambda = *options.ridge;
        // The held-out margins at the given lambda, for the report.
        fit.cv.held_out_margin.assign(fit.games.size(), 0);
        std::vector<char> use(fit.games.size());
        for (std::size_t fold = 0; fold < kFolds; ++fold) {
            for (std::size_t k = 0; k < fit.games.size(); ++k) use[k] = ordinal[k] % kFolds != fold;
            const Solution s = system.Solve(*options.ridge, use);
            for (std::size_t k = 0; k < fit.games.size(); ++k) {
                if (!use[k]) fit.cv.held_out_margin[k] = system.PredictedMargin(s, k);
            }
        }
    } else {
        fit.cv = ChooseRidge(system, fit.games, ordinal);
    }
    fit.solution = system.Solve(fit.cv.lambda);
    fit.covers = CoversOf(fit.games, fit.teams);
    return fit;
}

std::vector<int> SelectTeams(const SeasonFit& fit, std::size_t count) {
    std::vector<int> fbs, fcs;
    for (int i = 0; i < static_cast<int>(fit.teams.names.size()); ++i) {
        (fit.teams.division[i] == Division::Fbs ? fbs : fcs).push_back(i);
    }
    const auto& s = fit.solution;
    const auto& t = fit.teams;
    const auto better = [&](int a, int b) {
        if (t.games[a] != t.games[b]) return t.games[a] > t.games[b];
        const double sa = s.off[a] + s.def[a], sb = s.off[b] + s.def[b];
        if (sa != sb) return sa > sb;
        return NameLess(t.names[a], t.names[b]);
    };
    std::vector<int> chosen;
    if (fbs.size() >= count) {
        std::sort(fbs.begin(), fbs.end(), better);
        chosen.assign(fbs.begin(), fbs.begin() + static_cast<std::ptrdiff_t>(count));
    } else {
        chosen = fbs;
        std::sort(fcs.begin(), fcs.end(), better);
        const std::size_t more = std::min(count - fbs.size(), fcs.size());
        chosen.insert(chosen.end(), fcs.begin(), fcs.begin() + static_cast<std::ptrdiff_t>(more));
    }
    std::sort(chosen.begin(), chosen.end(),
              [&](int a, int b) { return NameLess(t.names[a], t.names[b]); });
    return chosen;
}

Centring CentreOn(const SeasonFit& fit, const std::vector<int>& teams) {
    Centring c;
    // Returns before the division, which would be 0/0 for an empty list.
    if (teams.empty()) return c;
    for (const int i : teams) {
        c.off += fit.solution.off[i];
        c.def += fit.solution.def[i];
    }
    c.off /= static_cast<double>(teams.size());
    c.def /= static_cast<double>(teams.size());
    return c;
}

TeamRecord RecordOf(const SeasonFit& fit, int team, const Centring& centring) {
    TeamRecord r;
    // The record holds code page 437 text; a name that cannot be converted is passed on as it is.
    SetTeamName(r, Utf8ToCp437(fit.teams.names[team]).value_or(fit.teams.names[team]));
    // A team at the mean of the centring group lands on kRatingCentre. Rounding comes last, after
    // the shift, so that only one rounding error enters.
    r.Offense = RoundToInt(fit.solution.off[team] - centring.off + kRatingCentre);
    r.Defense = RoundToInt(fit.solution.def[team] - centring.def + kRatingCentre);
    const auto& c = fit.covers[team].by_situation;
    r.HF = static_cast<std::int16_t>(Flag(c[kHomeFavourite]));
    r.HD = static_cast<std::int16_t>(Flag(c[kHomeDog]));
    r.RD = static_cast<std::int16_t>(Flag(c[kRoadDog]));
    r.RF = static_cast<std::int16_t>(Flag(c[kRoadFavourite]));
    return r;
}

double CentredMu(const SeasonFit& fit, const Centring& centring) {
    // Records are written with centring.off and centring.def taken out, so mu takes up the
    // difference and mu + off - def is unchanged.
    return fit.solution.mu + centring.off - centring.def;
}

WrittenRatings RatingsToWrite(const SeasonFit& fit, const std::vector<TeamRecord>* order) {
    WrittenRatings w;
    std::vector<int> teams;
    if (!order) {
        teams = SelectTeams(fit, kListedTeams);
        w.fitted = teams;
    } else {
        std::unordered_map<std::string, int> by_name;
        for (std::size_t i = 0; i < fit.teams.names.size(); ++i) {
            by_name.emplace(AsciiLower(fit.teams.names[i]), static_cast<int>(i));
        }
        for (std::size_t r = 0; r < order->size(); ++r) {
            std::string name = Cp437ToUtf8(TeamName((*order)[r]));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
            const auto it = by_name.find(AsciiLower(name));
            w.fitted.push_back(it == by_name.end() ? -1 : it->second);
            if (it == by_name.end()) {
                w.kept.push_back(r);
            } else {
                teams.push_back(it->second);
            }
        }
    }
    w.centring = CentreOn(fit, teams);
    for (std::size_t r = 0; r < w.fitted.size(); ++r) {
        const int team = w.fitted[r];
        if (team < 0) {
            w.records.push_back((*order)[r]);
        } else {
            TeamRecord record = RecordOf(fit, team, w.centring);
            if (order) record.Team = (*order)[r].Team;  // the name stays as the file had it
            w.records.push_back(record);
        }
    }
    return w;
}

// Needs a fit that kept its games; with none stored, the counts stay at 0. Call it with the
// records made from the same fit, since team numbers link the two.
FitQuality MeasureFit(const SeasonFit& fit, const WrittenRatings& written) {
    FitQuality q;
    // Built again only to predict from the stored solution, and never solved, so it is given no
    // targets or cap.
    const RatingsSystem system(fit.games, fit.teams);
    std::vector<int> record_of(fit.teams.names.size(), -1);
    for (std::size_t r = 0; r < written.fitted.size(); ++r) {
        if (written.fitted[r] >= 0) record_of[written.fitted[r]] = static_cast<int>(r);
    }
    double model = 0, held = 0, line = 0, screen = 0, screen_line = 0, winners = 0;
    for (std::size_t k = 0; k < fit.games.size(); ++k) {
        const Game& g = fit.games[k];
        if (!g.spread) continue;
        ++q.games_with_line;
        const double margin = g.Margin();
        model += std::fabs(system.PredictedMargin(fit.solution, k) - margin);
        held += std::fabs(fit.cv.held_out_margin[k] - margin);
        // The spread is negative for a home favourite, so its negation is the home margin the line
        // expects. A spread of -7 and a home win by 3 give an error of 4.
        line += std::fabs(-*g.spread - margin);
        const int h = record_of[fit.teams.Find(g.home)], a = record_of[fit.teams.Find(g.away)];
        // Games with an unwritten or kept team still count in the averages above, but not in those
        // for the written ratings.
        if (h < 0 || a < 0) continue;
        ++q.written_games;
        const MatchupDecision d = Decide(
            ScreenInputs(written.records[h], written.records[a], SpreadFields(g.spread_text)));
        screen += std::fabs(d.home_margin - margin);
        screen_line += std::fabs(-*g.spread - margin);
        // A margin of 0 counts as right when the visitor is named, in step with the screen, which
        // gives a tie to the visitor.
        winners += (d.winner == Side::Home) == (margin > 0) ? 1 : 0;
    }
    if (q.games_with_line > 0) {
        const double n = static_cast<double>(q.games_with_line);
        q.in_sample_mae = model / n;
        q.cross_validated_mae = held / n;
        q.spread_mae = line / n;
    }
    // Has its own divisor, because these games are only part of those with a line; with none, the
    // means are not computed.
    if (q.written_games > 0) {
        const double n = static_cast<double>(q.written_games);
        q.written_mae = screen / n;
        q.written_spread_mae = screen_line / n;
        q.written_winners = winners / n;
    }
    return q;
}

}  // namespace gt
