// Several seasons: the ratings carried from one season into the next, worked out by hand on two
// small seasons; the solve against the plain normal equations; the walk-forward that never looks
// ahead across seasons; the bounds on a season; picks graded against the results.
#include "engine/season_set.hpp"

#include <gtest/gtest.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/fit.hpp"
#include "engine/grade.hpp"
#include "engine/season_file.hpp"
#include "tests/support/normal_equations.hpp"

namespace gt {
namespace {

Game Played(const std::string& home, int home_points, const std::string& away, int away_points,
            int day = 20000, bool neutral = true, Division division = Division::Fbs) {
    Game g;
    g.day = day;
    g.week = 1;
    g.neutral = neutral;
    g.home = home;
    g.away = away;
    g.home_division = g.away_division = division;
    g.home_points = home_points;
    g.away_points = away_points;
    return g;
}

// The round robin of the season tests: ratings 1 gives off A 4.55, B -1.85, C 0.8833,
// D -3.5833 and def A 4.05, B 0.65, C -1.2833, D -3.4167 (all centred), so the strength
// off + def of A is 8.6 and of B -1.2, a margin of 9.8 at a neutral site.
std::vector<Game> RoundRobin() {
    return {Played("A", 28, "B", 14), Played("A", 21, "C", 17), Played("A", 35, "D", 10),
            Played("B", 24, "C", 20), Played("B", 17, "D", 13), Played("C", 27, "D", 21)};
}

double NeutralMargin(const SeasonFit& fit, const std::string& home, const std::string& away) {
    Game g = Played(home, 0, away, 0);
    return *ModelMargin(fit, g);
}

// Season two starts from season one's ratings times r = 0.5 (one division: its mean is the mean
// of all, 0 after centring), so before any game A's target margin over B is d = 0.5 * 9.8 = 4.9.
// Then A beats B 30-10 at a neutral site, ridge 2. With targets t and the one game, the normal
// equations give off_A = t + u, def_B = t - u, off_B = t - u, def_A = t + u for one u, and
//   u = ((pA - pB) - d) / (2 lambda + 4),
// so the margin becomes d + 4u = 4.9 + 4 * (20 - 4.9) / 8 = 12.45; and
//   mu = (pA + pB - (tAo + tBo) + (tAd + tBd)) / 2.
// C and D have not played: they keep their carried ratings exactly.
TEST(CarryOver, TwoSmallSeasonsGiveTheSolutionWorkedOutByHand) {
    const auto first = FitSeason(RoundRobin(), {1.0, std::nullopt});
    ASSERT_TRUE(first);
    const Carried carried = CarryOver(*first, 0.5);
    ASSERT_EQ(carried.teams.size(), 4u);
    const CarriedTeam& a = carried.teams[carried.index.at("A")];
    const CarriedTeam& b = carried.teams[carried.index.at("B")];
    EXPECT_NEAR(a.off, 0.5 * 4.55, 1e-9);
    EXPECT_NEAR(a.def, 0.5 * 4.05, 1e-9);
    EXPECT_NEAR(b.off, 0.5 * -1.85, 1e-9);
    EXPECT_NEAR(b.def, 0.5 * 0.65, 1e-9);

    const std::vector<Game> second = {Played("A", 30, "B", 10, 20400)};
    // Before its first game the season is the carried ratings alone.
    const auto before = FitSeason(second, {2.0, 20400}, &carried);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->fitted, 0u);
    EXPECT_NEAR(NeutralMargin(*before, "A", "B"), 4.9, 1e-9);
    EXPECT_NEAR(NeutralMargin(*before, "C", "D"), 0.5 * ((13.25 - 19.25) - (-53.75 - 51.25)) / 15,
                1e-9);

    const auto after = FitSeason(second, {2.0, std::nullopt}, &carried);
    ASSERT_TRUE(after);
    EXPECT_NEAR(NeutralMargin(*after, "A", "B"), 12.45, 1e-9);
    EXPECT_NEAR(after->solution.mu, (40 - (a.off + b.off) + (a.def + b.def)) / 2, 1e-9);
    const double u = (20 - 4.9) / 8;
    EXPECT_NEAR(after->solution.off[after->teams.Find("A")], a.off + u, 1e-9);
    EXPECT_NEAR(after->solution.def[after->teams.Find("B")], b.def - u, 1e-9);
    for (const std::string team : {"C", "D"}) {
        const CarriedTeam& c = carried.teams[carried.index.at(team)];
        EXPECT_EQ(after->solution.off[after->teams.Find(team)], c.off) << team;
        EXPECT_EQ(after->solution.def[after->teams.Find(team)], c.def) << team;
    }
    // The ratings file is written from the teams that played.
    EXPECT_EQ(SelectTeams(*after, 195).size(), 2u);
}

// With two divisions each team is drawn towards its own division's mean: t = m + r (x - m),
// x centred on all teams, m the mean of x over the division; a new team starts at m.
TEST(CarryOver, EachTeamIsDrawnTowardsItsOwnDivisionsMean) {
    std::vector<Game> games = RoundRobin();
    for (Game& g : games) {
        if (g.home == "C" || g.home == "D") g.home_division = Division::Fcs;
        if (g.away == "C" || g.away == "D") g.away_division = Division::Fcs;
    }
    const auto fit = FitSeason(games, {1.0, std::nullopt});
    ASSERT_TRUE(fit);
    const auto& s = fit->solution;
    const auto x = [&](const std::string& team, bool off) {
        double mean = 0;
        for (int i = 0; i < 4; ++i) mean += (off ? s.off : s.def)[i] / 4;
        return (off ? s.off : s.def)[fit->teams.Find(team)] - mean;
    };
    const Carried carried = CarryOver(*fit, 0.25);
    for (const auto& [team, mate] : {std::pair{"A", "B"}, std::pair{"C", "D"}}) {
        for (const bool off : {true, false}) {
            const double m = (x(team, off) + x(mate, off)) / 2;
            const CarriedTeam& t = carried.teams[carried.index.at(team)];
            EXPECT_NEAR(off ? t.off : t.def, m + 0.25 * (x(team, off) - m), 1e-9) << team;
        }
    }
    ASSERT_TRUE(carried.division_mean[1]);
    EXPECT_NEAR(carried.division_mean[1]->first, (x("C", true) + x("D", true)) / 2, 1e-9);
    // A new FCS team that has not played yet starts at that mean.
    const std::vector<Game> next = {Played("A", 20, "B", 20, 20400),
                                    Played("New", 0, "C", 0, 20500, true, Division::Fcs)};
    const auto start = FitSeason(next, {1.0, 20450}, &carried);
    ASSERT_TRUE(start);
    EXPECT_EQ(start->teams.Find("New"), -1);  // not known until it plays
    const auto later = FitSeason(next, {1.0, std::nullopt}, &carried);
    ASSERT_TRUE(later);
    EXPECT_GE(later->teams.Find("New"), 0);
}

// The hand elimination solves the same least squares as Eigen's plain Cholesky of the whole
// normal equations: with and without carried targets, with a cap, with games held out.
TEST(Fit, TheEliminationSolvesTheSameNormalEquationsAsAPlainCholesky) {
    std::vector<Game> games = RoundRobin();
    games.push_back(Played("A", 70, "D", 0, 20007, false));
    games.push_back(Played("D", 24, "B", 21, 20014, false, Division::Fbs));
    games.back().away_division = Division::Fbs;
    games.push_back(Played("E", 30, "C", 3, 20014, false, Division::Fcs));
    games.back().away_division = Division::Fbs;
    const TeamIndex teams = IndexTeams(games);
    const auto base = FitSeason(RoundRobin(), {1.0, std::nullopt});
    const Carried carried = CarryOver(*base, 0.7);
    RidgeTargets targets;
    for (const std::string& name : teams.names) {
        const auto it = carried.index.find(name);
        targets.fixed.push_back(it != carried.index.end());
        targets.off.push_back(it != carried.index.end() ? carried.teams[it->second].off : 0);
        targets.def.push_back(it != carried.index.end() ? carried.teams[it->second].def : 0);
    }
    targets.h = 2.5;
    std::vector<char> some(games.size(), 1);
    some[2] = some[6] = 0;
    for (const bool carry : {false, true}) {
        for (const std::optional<double> cap : {std::optional<double>(), std::optional(21.0)}) {
            for (const std::vector<char>& use : {std::vector<char>(), some}) {
                const RatingsSystem system(games, teams, carry ? targets : RidgeTargets{}, cap);
                const Solution fast = system.Solve(0.7, use);
                const test::NormalEquations n = test::EquationsOf(system, 0.7, use);
                const auto size = static_cast<Eigen::Index>(n.rhs.size());
                Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
                for (const auto& [r, c, v] : n.entries) a(r, c) += v;
                const Eigen::VectorXd x =
                    a.ldlt().solve(Eigen::Map<const Eigen::VectorXd>(n.rhs.data(), size));
                const Solution plain =
                    test::FromUnknowns(system, 0.7, std::vector<double>(x.data(), x.data() + size));
                for (std::size_t k = 0; k < games.size(); ++k) {
                    EXPECT_NEAR(system.PredictedMargin(fast, k), system.PredictedMargin(plain, k),
                                1e-8)
                        << carry << " " << cap.has_value() << " " << use.size() << " " << k;
                }
                EXPECT_NEAR(fast.h, plain.h, 1e-8);
                // Conjugate gradients: on all the games cold and then warm from the solution of
                // fewer games; with some left out, on the lists of the games used.
                GradientWork work;
                Solution iterative;
                if (use.empty()) {
                    for (const std::size_t first : {games.size() - 3, games.size()}) {
                        system.SolveIterative(0.7, first, work, iterative);
                    }
                } else {
                    system.SolveIterative(0.7, use, work, iterative);
                }
                EXPECT_GT(work.iterations, 0u);
                EXPECT_TRUE(work.warm) << "converged, not answered by the elimination";
                for (std::size_t k = 0; k < games.size(); ++k) {
                    EXPECT_NEAR(system.PredictedMargin(iterative, k),
                                system.PredictedMargin(plain, k), 1e-8)
                        << carry << " " << cap.has_value() << " " << use.size() << " " << k;
                }
                EXPECT_NEAR(iterative.h, plain.h, 1e-8);
            }
        }
    }
}

std::vector<Game> BundledSeason(int year) {
    std::ifstream in(
        std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_" + std::to_string(year) + ".csv",
        std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const SeasonRead read = SeasonFromCsv(s.str());
    EXPECT_TRUE(read.errors.empty());
    return read.games;
}

std::vector<SeasonFile> Seasons(const std::vector<std::vector<Game>>& games) {
    std::vector<SeasonFile> out;
    std::ostringstream err;
    for (const auto& g : games) out.push_back(*MakeSeason(g, "s", err));
    EXPECT_TRUE(OrderSeasons(out, err)) << err.str();
    return out;
}

// Every prediction of a week, as text.
std::vector<std::string> Predictions(const SeasonResult& season) {
    std::vector<std::string> out;
    for (const WeekResult& w : season.weeks) {
        for (const GradedGame& g : w.games) {
            out.push_back(w.week.Label() + " " + std::to_string(g.game) + " " +
                          std::to_string(g.model_margin) + " " +
                          std::to_string(static_cast<int>(g.decision.bet)));
        }
    }
    return out;
}

void Scramble(std::vector<Game>& games, int from_day) {
    int n = 0;
    for (Game& g : games) {
        if (g.day < from_day) continue;
        g.home_points = (g.away_points * 7 + n) % 60;
        g.away_points = (g.home_points * 3 + 2 * n++) % 50;
    }
}

// The results of season N+1, or of week k and later of season N, change no prediction before
// them; a prediction after them does change, so the comparison can fail.
TEST(Backtest, NoPredictionLooksAheadAcrossSeasons) {
    const std::vector<Game> y2023 = BundledSeason(2023), y2024 = BundledSeason(2024),
                            y2025 = BundledSeason(2025);
    BacktestOptions options;
    options.params = DefaultParams(3);
    const BacktestResult base = RunBacktest(Seasons({y2023, y2024, y2025}), options);
    ASSERT_EQ(base.seasons.size(), 3u);
    EXPECT_FALSE(base.seasons[0].scored);
    EXPECT_GT(base.seasons[1].early.games, 200);  // weeks 1-3 predicted from the carry-over

    std::vector<Game> next = y2025;
    Scramble(next, 0);
    const BacktestResult changed_next = RunBacktest(Seasons({y2023, y2024, next}), options);
    EXPECT_EQ(Predictions(changed_next.seasons[1]), Predictions(base.seasons[1]));
    EXPECT_NE(Predictions(changed_next.seasons[2]), Predictions(base.seasons[2]));

    const BacktestWeek& week = base.seasons[1].weeks[7].week;
    std::vector<Game> late = y2024;
    Scramble(late, week.first_day);
    const BacktestResult changed_late = RunBacktest(Seasons({y2023, late, y2025}), options);
    for (std::size_t w = 0; w < base.seasons[1].weeks.size(); ++w) {
        const auto a = Predictions({.weeks = {base.seasons[1].weeks[w]}});
        const auto b = Predictions({.weeks = {changed_late.seasons[1].weeks[w]}});
        if (w <= 7) {
            EXPECT_EQ(a, b) << w;
        } else if (w == 8) {
            EXPECT_NE(a, b);
        }
    }
    // Season 2025 starts from what 2024 ended with, which has changed.
    EXPECT_NE(Predictions(changed_late.seasons[2]), Predictions(base.seasons[2]));
}

TEST(Seasons, OrderedByYearWithTwoFilesOfOneSeasonRefused) {
    std::ostringstream err;
    std::vector<SeasonFile> s;
    for (const auto& [day, name] : {std::pair{20400, "b.csv"}, std::pair{20000, "a.csv"}}) {
        s.push_back(*MakeSeason({Played("A", 1, "B", 0, day)}, name, err));
    }
    ASSERT_TRUE(OrderSeasons(s, err));
    EXPECT_EQ(s[0].name, "a.csv");
    // 2024-10-04 and 2025-11-08: the autumns of 2024 and 2025; a January game is the autumn
    // before's.
    EXPECT_EQ(s[0].year, 2024);
    EXPECT_EQ(s[1].year, 2025);
    EXPECT_EQ(SeasonYear({Played("A", 1, "B", 0, *ParseDate("2026-01-19"))}), 2025);
    s.push_back(*MakeSeason({Played("A", 1, "B", 0, *ParseDate("2026-01-19"))}, "c.csv", err));
    EXPECT_FALSE(OrderSeasons(s, err));
    EXPECT_EQ(err.str(), "c.csv: line 0: the 2025 season again; b.csv holds it already\n");
}

TEST(Seasons, ASeasonOfMoreTeamsOrWeeksThanARealOneIsRefusedWithTheCount) {
    std::vector<Game> games;
    for (int i = 0; i < 501; ++i) {
        games.push_back(Played("H" + std::to_string(i), 1, "A" + std::to_string(i), 0));
        games.back().line = static_cast<std::size_t>(i) + 2;
    }
    std::ostringstream err;
    EXPECT_FALSE(MakeSeason(games, "big.csv", err));
    EXPECT_EQ(err.str(),
              "big.csv: line 502: 1002 teams; a season has at most 1000 (a real one "
              "about 265)\n");
    games.pop_back();
    EXPECT_TRUE(MakeSeason(games, "big.csv", err));  // 1000 teams

    games.clear();
    for (int w = 1; w <= 61; ++w) {
        games.push_back(Played("A", 1, "B", 0, 20000 + w));
        games.back().week = w;
        games.back().line = static_cast<std::size_t>(w) + 1;
    }
    err.str("");
    EXPECT_FALSE(MakeSeason(games, "long.csv", err));
    EXPECT_EQ(err.str(),
              "long.csv: line 62: more than 60 weeks (61); a season has at most 60 (a "
              "real one about 25)\n");
}

}  // namespace
}  // namespace gt
