#include "engine/fit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/cp437.hpp"
#include "base/numconv.hpp"
#include "engine/matchup.hpp"
#include "engine/parallel.hpp"
#include "ratings/ratings_csv.hpp"

namespace gt {

TeamIndex IndexTeams(std::span<const Game> games, std::vector<std::array<int, 2>>* of_game) {
    TeamIndex t;
    const auto add = [&](const std::string& name, Division division) {
        const auto [it, fresh] = t.index.try_emplace(name, static_cast<int>(t.names.size()));
        if (fresh) {
            t.names.push_back(name);
            t.division.push_back(division);
            t.games.push_back(0);
        }
        ++t.games[it->second];
        return it->second;
    };
    if (of_game) of_game->reserve(of_game->size() + games.size());
    for (const Game& g : games) {
        const int home = add(g.home, g.home_division), away = add(g.away, g.away_division);
        if (of_game) of_game->push_back({home, away});
    }
    return t;
}

namespace {

// The margin of each game predicted with its fold held out, for each ridge asked; the solves
// are independent and run on every core, so that a season of many teams stays quick.
std::vector<std::vector<double>> HeldOutMargins(const RatingsSystem& system, std::size_t games,
                                                const std::vector<std::size_t>& ordinal,
                                                const std::vector<double>& ridges,
                                                FitSolver solver) {
    std::vector<std::vector<double>> held(ridges.size(), std::vector<double>(games, 0));
    ParallelFor(ridges.size() * kFolds, 0, [&](std::size_t task) {
        const std::size_t c = task / kFolds, fold = task % kFolds;
        std::vector<char> use(games);
        bool any_held = false;
        for (std::size_t k = 0; k < games; ++k) {
            use[k] = ordinal[k] % kFolds != fold;
            any_held = any_held || !use[k];
        }
        if (!any_held) return;
        Solution s;
        if (solver == FitSolver::Iterative) {
            GradientWork work;
            system.SolveIterative(ridges[c], use, work, s);
        } else {
            s = system.Solve(ridges[c], use);
        }
        for (std::size_t k = 0; k < games; ++k) {
            if (!use[k]) held[c][k] = system.PredictedMargin(s, k);
        }
    });
    return held;
}

}  // namespace

CrossValidation ChooseRidge(const RatingsSystem& system, std::span<const Game> games,
                            const std::vector<std::size_t>& ordinal, FitSolver solver) {
    CrossValidation cv;
    cv.mae.assign(kRidgeChoices.size(), 0);
    const std::vector<std::vector<double>> held =
        HeldOutMargins(system, games.size(), ordinal,
                       std::vector<double>(kRidgeChoices.begin(), kRidgeChoices.end()), solver);
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < kRidgeChoices.size(); ++c) {
        double sum = 0;
        for (std::size_t k = 0; k < games.size(); ++k) {
            sum += std::fabs(held[c][k] - games[k].Margin());
        }
        cv.mae[c] = sum / static_cast<double>(games.size());
        if (cv.mae[c] < best) {
            best = cv.mae[c];
            cv.lambda = kRidgeChoices[c];
            cv.held_out_margin = held[c];
        }
    }
    return cv;
}

// ---- Covers ----

void AddCovers(std::vector<TeamCovers>& covers, int home, int away, const Game& g) {
    if (!g.spread || *g.spread == 0 || g.neutral) return;
    if (home < 0 || away < 0) return;
    const int covered = CoverResult(g.Margin(), *g.spread);
    const bool home_favoured = *g.spread < 0;
    CoverRecord& h = covers[home].by_situation[home_favoured ? kHomeFavourite : kHomeDog];
    CoverRecord& a = covers[away].by_situation[home_favoured ? kRoadDog : kRoadFavourite];
    if (covered > 0) {
        ++h.covers;
        ++a.fails;
    } else if (covered < 0) {
        ++h.fails;
        ++a.covers;
    } else {
        ++h.pushes;
        ++a.pushes;
    }
}

std::vector<TeamCovers> CoversOf(std::span<const Game> games, const TeamIndex& teams) {
    std::vector<TeamCovers> covers(teams.names.size());
    for (const Game& g : games) AddCovers(covers, teams.Find(g.home), teams.Find(g.away), g);
    return covers;
}

RidgeTargets TargetsOf(const TeamIndex& teams, const Carried& carried,
                       const std::vector<int>& carried_from) {
    RidgeTargets t;
    const std::size_t n = teams.names.size();
    t.off.assign(n, 0);
    t.def.assign(n, 0);
    t.fixed.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        if (const int from = carried_from[i]; from >= 0) {
            t.off[i] = carried.teams[from].off;
            t.def[i] = carried.teams[from].def;
            t.fixed[i] = 1;
        } else if (const auto& mean =
                       carried.division_mean[teams.division[i] == Division::Fbs ? 0 : 1]) {
            t.off[i] = mean->first;
            t.def[i] = mean->second;
            t.fixed[i] = 1;
        }
    }
    t.h = carried.h;
    t.mu = carried.mu;
    return t;
}

int Flag(const CoverRecord& record) {
    return record.covers >= 3 && record.covers > record.fails ? 1 : 0;
}

// ---- A whole fit ----

namespace {

// Each team's place among the carried ratings, or -1 for a team new to them.
std::vector<int> CarriedFrom(const TeamIndex& teams, const Carried& carried) {
    std::vector<int> from(teams.names.size(), -1);
    for (std::size_t i = 0; i < teams.names.size(); ++i) {
        if (const auto it = carried.index.find(teams.names[i]); it != carried.index.end()) {
            from[i] = static_cast<int>(it->second);
        }
    }
    return from;
}

}  // namespace

std::optional<SeasonFit> FitSeason(const std::vector<Game>& season, const FitOptions& options,
                                   const Carried* carried) {
    SeasonFit fit;
    // The games admitted: in a season in date order those before a day are its first games, and
    // are used where they stand; otherwise they are copied out.
    std::vector<Game> picked;
    std::vector<std::size_t> ordinal;
    std::size_t prefix = 0;
    bool is_prefix = true;
    for (std::size_t k = 0; k < season.size(); ++k) {
        if (options.through && season[k].day >= *options.through) continue;
        is_prefix = is_prefix && k == ordinal.size();
        ordinal.push_back(k);
    }
    if (is_prefix) {
        prefix = ordinal.size();
    } else {
        for (const std::size_t k : ordinal) picked.push_back(season[k]);
    }
    const std::span<const Game> games =
        is_prefix ? std::span<const Game>(season.data(), prefix) : std::span<const Game>(picked);
    fit.fitted = games.size();
    if (games.empty() && !carried) return std::nullopt;
    if (options.keep_games) fit.games.assign(games.begin(), games.end());
    fit.teams = IndexTeams(games);
    RidgeTargets targets;
    if (carried) {
        for (const CarriedTeam& t : carried->teams) {
            if (fit.teams.Find(t.name) >= 0) continue;
            fit.teams.index.emplace(t.name, static_cast<int>(fit.teams.names.size()));
            fit.teams.names.push_back(t.name);
            fit.teams.division.push_back(t.division);
            fit.teams.games.push_back(0);
        }
        targets = TargetsOf(fit.teams, *carried, CarriedFrom(fit.teams, *carried));
    }
    const RatingsSystem system(games, fit.teams, targets, options.cap);
    if (options.ridge || games.empty()) {
        fit.ridge_chosen = false;
        fit.cv.lambda = options.ridge.value_or(1);
        fit.cv.held_out_margin.assign(games.size(), 0);
        if (options.cross_validate && !games.empty()) {
            // The held-out margins at the given lambda, for the report.
            fit.cv.held_out_margin = HeldOutMargins(system, games.size(), ordinal, {fit.cv.lambda},
                                                    options.cross_validation)
                                         .front();
        }
    } else {
        fit.cv = ChooseRidge(system, games, ordinal, options.cross_validation);
    }
    if (options.solver == FitSolver::Iterative) {
        GradientWork work;
        system.SolveIterative(fit.cv.lambda, games.size(), work, fit.solution);
    } else {
        fit.solution = system.Solve(fit.cv.lambda);
    }
    fit.covers = CoversOf(games, fit.teams);
    return fit;
}

Carried CarryOverRatings(std::span<const Division> divisions, const Solution& solution,
                         double carry) {
    const std::size_t n = divisions.size();
    const auto division = [&](std::size_t i) { return divisions[i] == Division::Fbs ? 0 : 1; };
    double mean_off = 0, mean_def = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mean_off += solution.off[i];
        mean_def += solution.def[i];
    }
    mean_off /= static_cast<double>(std::max<std::size_t>(n, 1));
    mean_def /= static_cast<double>(std::max<std::size_t>(n, 1));
    // Each team is drawn towards its own division's mean, not the mean of all: an FCS team does
    // not become an average FBS team over a summer (on 2016-2020 this took the walk-forward
    // margin error from 0.08 points above what centring on all teams gives).
    std::array<double, 2> off{}, def{};
    std::array<int, 2> counts{};
    for (std::size_t i = 0; i < n; ++i) {
        off[division(i)] += solution.off[i] - mean_off;
        def[division(i)] += solution.def[i] - mean_def;
        ++counts[division(i)];
    }
    Carried c;
    for (int d = 0; d < 2; ++d) {
        if (counts[d] == 0) continue;
        off[d] /= counts[d];
        def[d] /= counts[d];
        c.division_mean[d] = std::pair{off[d], def[d]};
    }
    c.teams.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int d = division(i);
        c.teams.push_back({{},
                           divisions[i],
                           off[d] + carry * (solution.off[i] - mean_off - off[d]),
                           def[d] + carry * (solution.def[i] - mean_def - def[d])});
    }
    c.h = solution.h;
    c.mu = solution.mu + mean_off - mean_def;
    return c;
}

Carried CarryOver(const SeasonFit& fit, double carry) {
    Carried c = CarryOverRatings(fit.teams.division, fit.solution, carry);
    for (std::size_t i = 0; i < c.teams.size(); ++i) {
        c.teams[i].name = fit.teams.names[i];
        c.index.emplace(fit.teams.names[i], static_cast<int>(i));
    }
    return c;
}

std::vector<int> SelectTeams(const SeasonFit& fit, std::size_t count) {
    std::vector<int> fbs, fcs;
    const auto& t = fit.teams;
    std::vector<std::string> lower(t.names.size());
    for (int i = 0; i < static_cast<int>(t.names.size()); ++i) {
        if (t.games[i] == 0) continue;  // carried, not played yet
        lower[i] = AsciiLower(t.names[i]);
        (t.division[i] == Division::Fbs ? fbs : fcs).push_back(i);
    }
    const auto by_name = [&](int a, int b) {
        return lower[a] != lower[b] ? lower[a] < lower[b] : t.names[a] < t.names[b];
    };
    const auto& s = fit.solution;
    const auto better = [&](int a, int b) {
        if (t.games[a] != t.games[b]) return t.games[a] > t.games[b];
        const double sa = s.off[a] + s.def[a], sb = s.off[b] + s.def[b];
        if (sa != sb) return sa > sb;
        return by_name(a, b);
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
    std::sort(chosen.begin(), chosen.end(), by_name);
    return chosen;
}

Centring CentreOn(const SeasonFit& fit, const std::vector<int>& teams) {
    Centring c;
    if (teams.empty()) return c;
    for (const int i : teams) {
        c.off += fit.solution.off[i];
        c.def += fit.solution.def[i];
    }
    c.off /= static_cast<double>(teams.size());
    c.def /= static_cast<double>(teams.size());
    return c;
}

TeamRecord RatedRecord(double off, double def, const TeamCovers& covers, const Centring& centring) {
    TeamRecord r;
    r.Offense = RoundToInt(off - centring.off + kRatingCentre);
    r.Defense = RoundToInt(def - centring.def + kRatingCentre);
    const auto& c = covers.by_situation;
    r.HF = static_cast<std::int16_t>(Flag(c[kHomeFavourite]));
    r.HD = static_cast<std::int16_t>(Flag(c[kHomeDog]));
    r.RD = static_cast<std::int16_t>(Flag(c[kRoadDog]));
    r.RF = static_cast<std::int16_t>(Flag(c[kRoadFavourite]));
    return r;
}

TeamRecord RecordOf(const SeasonFit& fit, int team, const Centring& centring) {
    TeamRecord r =
        RatedRecord(fit.solution.off[team], fit.solution.def[team], fit.covers[team], centring);
    SetTeamName(r, Utf8ToCp437(fit.teams.names[team]).value_or(fit.teams.names[team]));
    return r;
}

double CentredMu(const SeasonFit& fit, const Centring& centring) {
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
            const auto it = by_name.find(AsciiLower(CsvTeamName((*order)[r])));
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

FitQuality MeasureFit(const SeasonFit& fit, const WrittenRatings& written) {
    FitQuality q;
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
        line += std::fabs(-*g.spread - margin);
        const int h = record_of[fit.teams.Find(g.home)], a = record_of[fit.teams.Find(g.away)];
        if (h < 0 || a < 0) continue;
        ++q.written_games;
        const MatchupDecision d = Decide(
            ScreenInputs(written.records[h], written.records[a], SpreadFields(g.spread_text)));
        screen += std::fabs(d.home_margin - margin);
        screen_line += std::fabs(-*g.spread - margin);
        winners += (d.winner == Side::Home) == (margin > 0) ? 1 : 0;
    }
    if (q.games_with_line > 0) {
        const double n = static_cast<double>(q.games_with_line);
        q.in_sample_mae = model / n;
        q.cross_validated_mae = held / n;
        q.spread_mae = line / n;
    }
    if (q.written_games > 0) {
        const double n = static_cast<double>(q.written_games);
        q.written_mae = screen / n;
        q.written_spread_mae = screen_line / n;
        q.written_winners = winners / n;
    }
    return q;
}

ModelParams DefaultParams(std::size_t seasons) {
    ModelParams p;
    p.carry = kDefaultCarry;
    if (seasons > 1) {
        p.ridge = kDefaultRidge;
        p.cap = kDefaultCap;
    }
    return p;
}

}  // namespace gt
