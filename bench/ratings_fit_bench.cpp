// The fit and the walk-forward on the bundled seasons, on one core unless said: one season's
// fit, the ten-season walk-forward 2016-2025 with the carry-over from 2015 (target 40 ms), its
// growth from 1 to 11 seasons and with the teams of a made-up season (200, 400, 1000), tune over
// 100 settings (target 3 s on 2 cores), the largest season the reader takes (1000 teams, 8 MiB),
// a season of 1000 teams and a dozen games each (target 2 ms), and the solve four ways: the
// hand elimination, conjugate gradients warm and cold, and Eigen's plain dense Cholesky and its
// sparse LDL' of the whole normal equations.
#include <benchmark/benchmark.h>

#include <Eigen/Cholesky>
#include <Eigen/Core>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/fit.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "engine/tune.hpp"
#include "tests/support/normal_equations.hpp"

namespace {

std::string SeasonText(int year) {
    std::ifstream in(
        std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_" + std::to_string(year) + ".csv",
        std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::vector<gt::SeasonFile>& AllSeasons() {
    static const std::vector<gt::SeasonFile> seasons = [] {
        std::vector<gt::SeasonFile> out;
        std::ostringstream err;
        for (int year = 2015; year <= 2025; ++year) {
            out.push_back(*gt::MakeSeason(gt::SeasonFromCsv(SeasonText(year)).games, "s", err));
        }
        return out;
    }();
    return seasons;
}

const std::vector<gt::Game>& Season() {
    return AllSeasons().back().games;
}

// What `gridtip-ratings fit` computes for one season: 35 cross-validation solves, the final
// one, the flags.
void BM_FitSeason(benchmark::State& state) {
    for (auto _ : state) {
        const auto fit = gt::FitSeason(Season(), {});
        benchmark::DoNotOptimize(gt::RatingsToWrite(*fit, nullptr));
    }
}
BENCHMARK(BM_FitSeason)->Unit(benchmark::kMillisecond)->UseRealTime();

// One season's fit at a given ridge, as the walk-forward fits: no cross-validation.
void BM_FitSeasonGivenRidge(benchmark::State& state) {
    gt::FitOptions options{3.0, std::nullopt, 55.0, false};
    for (auto _ : state) {
        const auto fit = gt::FitSeason(Season(), options);
        benchmark::DoNotOptimize(gt::RatingsToWrite(*fit, nullptr));
    }
}
BENCHMARK(BM_FitSeasonGivenRidge)->Unit(benchmark::kMillisecond);

// The solve of the first `games` games of 2025 (300: two weeks, 700: five, 1625: the season),
// three ways.
struct SolveCase {
    explicit SolveCase(std::int64_t games)
        : games(Season().begin(), Season().begin() + games),
          teams(gt::IndexTeams(this->games)),
          system(this->games, teams) {}
    std::vector<gt::Game> games;
    gt::TeamIndex teams;
    gt::RatingsSystem system;
};

void BM_SolveByElimination(benchmark::State& state) {
    const SolveCase c(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(c.system.Solve(0.5));
}
BENCHMARK(BM_SolveByElimination)->Arg(300)->Arg(700)->Arg(1625)->Unit(benchmark::kMicrosecond);

// Conjugate gradients on the same games: cold (from the targets, as a first fit starts), and
// warm, from the solution of the games a week shorter (what the walk-forward does each week).
void BM_SolveByGradients(benchmark::State& state) {
    const SolveCase c(state.range(0));
    const bool warm = state.range(1) != 0;
    gt::GradientWork work;
    gt::Solution s;
    std::size_t iterations = 0, solves = 0;
    for (auto _ : state) {
        if (warm) {
            state.PauseTiming();
            work.warm = false;
            c.system.SolveIterative(0.5, c.games.size() - 100, work, s);
            state.ResumeTiming();
        } else {
            work.warm = false;
        }
        c.system.SolveIterative(0.5, c.games.size(), work, s);
        iterations += work.iterations;
        ++solves;
        benchmark::DoNotOptimize(s.off.data());
    }
    state.counters["iterations"] = static_cast<double>(iterations) / static_cast<double>(solves);
}
BENCHMARK(BM_SolveByGradients)
    ->ArgsProduct({{300, 700, 1625}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_SolveByDenseCholesky(benchmark::State& state) {
    const SolveCase c(state.range(0));
    for (auto _ : state) {
        const gt::test::NormalEquations n = gt::test::EquationsOf(c.system, 0.5);
        const auto size = static_cast<Eigen::Index>(n.rhs.size());
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(size, size);
        for (const auto& [r, col, v] : n.entries) a(r, col) += v;
        const Eigen::VectorXd x =
            a.llt().solve(Eigen::Map<const Eigen::VectorXd>(n.rhs.data(), size));
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_SolveByDenseCholesky)->Arg(300)->Arg(700)->Arg(1625)->Unit(benchmark::kMicrosecond);

void BM_SolveBySparseLdlt(benchmark::State& state) {
    const SolveCase c(state.range(0));
    for (auto _ : state) {
        const gt::test::NormalEquations n = gt::test::EquationsOf(c.system, 0.5);
        const auto size = static_cast<Eigen::Index>(n.rhs.size());
        std::vector<Eigen::Triplet<double>> triplets;
        triplets.reserve(n.entries.size());
        for (const auto& [r, col, v] : n.entries) triplets.emplace_back(r, col, v);
        Eigen::SparseMatrix<double> a(size, size);
        a.setFromTriplets(triplets.begin(), triplets.end());
        const Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(a);
        const Eigen::VectorXd x = ldlt.solve(Eigen::Map<const Eigen::VectorXd>(n.rhs.data(), size));
        benchmark::DoNotOptimize(x.data());
    }
}
BENCHMARK(BM_SolveBySparseLdlt)->Arg(300)->Arg(700)->Arg(1625)->Unit(benchmark::kMicrosecond);

// The factorisation alone, of a matrix the size of a full season's reduced system (267
// unknowns): what is left of the elimination's time is the assembly.
void BM_FactoriseOnly(benchmark::State& state) {
    const auto n = static_cast<Eigen::Index>(state.range(0));
    const Eigen::MatrixXd m = Eigen::MatrixXd::Random(n, n);
    const Eigen::MatrixXd spd = m * m.transpose() + Eigen::MatrixXd::Identity(n, n) * n;
    for (auto _ : state) {
        Eigen::MatrixXd work = spd;
        Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(work);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_FactoriseOnly)->Arg(267)->Unit(benchmark::kMicrosecond);

// Reading the eleven season files from their text: the parsing behind every command.
void BM_ParseElevenSeasons(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int year = 2015; year <= 2025; ++year) texts.push_back(SeasonText(year));
    for (auto _ : state) {
        for (const std::string& t : texts) benchmark::DoNotOptimize(gt::SeasonFromCsv(t));
    }
}
BENCHMARK(BM_ParseElevenSeasons)->Unit(benchmark::kMillisecond);

// The walk-forward over the last N seasons (the first only carries over), with the defaults:
// every week a fit, each season's whole fit beside it. N = 11 is 2016-2025 from 2015.
void BM_WalkForward(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<gt::SeasonFile> seasons(AllSeasons().end() - static_cast<std::ptrdiff_t>(n),
                                              AllSeasons().end());
    gt::BacktestOptions options;
    options.params = gt::DefaultParams(2);
    std::size_t fits = 0;
    for (auto _ : state) {
        const gt::BacktestResult r = gt::RunBacktest(seasons, options);
        fits = 0;
        for (const auto& s : r.seasons) {
            fits += 1;  // the whole season
            for (const auto& w : s.weeks) fits += w.graded;
        }
        benchmark::DoNotOptimize(r.total.games);
    }
    state.counters["fits"] = static_cast<double>(fits);
}
BENCHMARK(BM_WalkForward)->DenseRange(1, 11)->Unit(benchmark::kMillisecond);

// What `gridtip-ratings backtest` of one season computes: a fit with cross-validation before
// each week from week 4, the in-sample fit.
void BM_BacktestOneSeason(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(gt::RunBacktest(Season(), gt::kDefaultFromWeek));
    }
}
BENCHMARK(BM_BacktestOneSeason)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// `gridtip-ratings tune` of the eleven seasons over its 100 settings, on N threads.
void BM_Tune(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(gt::Tune(AllSeasons(), gt::kTunedFirst, gt::kTunedLast,
                                          gt::DefaultGrid(), gt::kDefaultFromWeek,
                                          static_cast<unsigned>(state.range(0))));
    }
}
BENCHMARK(BM_Tune)->Arg(15)->Arg(2)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The largest season the reader takes: 1000 teams and as many games as fit in 8 MiB.
const std::vector<gt::Game>& Largest() {
    static const std::vector<gt::Game> games = [] {
        std::mt19937 random(18);
        std::vector<gt::Game> out;
        for (std::size_t k = 0; k < 95000; ++k) {
            gt::Game g;
            g.line = k + 2;
            g.week = static_cast<int>(std::min<std::size_t>(16, k / 6000 + 1));
            g.day = 20300 + 7 * (g.week - 1);
            const auto a = random() % 1000, b = (a + 1 + random() % 999) % 1000;
            g.home = "Team " + std::to_string(a);
            g.away = "Team " + std::to_string(b);
            g.home_points = static_cast<int>(random() % 60);
            g.away_points = static_cast<int>(random() % 60);
            out.push_back(g);
        }
        return out;
    }();
    return games;
}

void BM_FitLargestSeason(benchmark::State& state) {
    const bool cross_validate = state.range(0) != 0;
    for (auto _ : state) {
        gt::FitOptions options;
        if (!cross_validate) options.ridge = 1.0;
        benchmark::DoNotOptimize(gt::FitSeason(Largest(), options));
    }
}
BENCHMARK(BM_FitLargestSeason)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

// A made-up season of `teams` FBS teams in 13 weeks, each team in one game a week but for a
// bye in one week of three, scores from hidden ratings and noise, a closing line from the hidden
// ratings rounded to half points: the size of a real season's fit at any number of teams.
std::vector<gt::Game> MadeUpSeason(int teams, int year, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> rating(0, 7), noise(0, 13);
    std::vector<double> off(teams), def(teams);
    for (int t = 0; t < teams; ++t) {
        off[t] = rating(random);
        def[t] = rating(random);
    }
    std::vector<gt::Game> out;
    std::vector<int> order(teams);
    for (int t = 0; t < teams; ++t) order[t] = t;
    const int first_day = *gt::ParseDate(std::to_string(year) + "-09-01");
    for (int week = 1; week <= 13; ++week) {
        std::shuffle(order.begin(), order.end(), random);
        const int playing = teams * 2 / 3 / 2 * 2;
        for (int k = 0; k + 1 < playing; k += 2) {
            gt::Game g;
            g.line = out.size() + 2;
            g.week = week;
            g.day = first_day + 7 * (week - 1) + k % 3;
            g.home = "Team " + std::to_string(order[k]);
            g.away = "Team " + std::to_string(order[k + 1]);
            const double expected =
                2.5 + off[order[k]] - def[order[k + 1]] - (off[order[k + 1]] - def[order[k]]);
            g.home_points =
                std::max(0, static_cast<int>(std::lround(28 + expected / 2 + noise(random) / 2)));
            g.away_points =
                std::max(0, static_cast<int>(std::lround(28 - expected / 2 + noise(random) / 2)));
            g.spread = -std::round(expected * 2) / 2;
            g.spread_text = gt::Shortest(*g.spread);
            out.push_back(g);
        }
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const gt::Game& a, const gt::Game& b) { return a.day < b.day; });
    return out;
}

// The walk-forward over two made-up seasons of N teams (the first only carries over), with the
// defaults: how its time grows with the teams.
void BM_WalkForwardTeams(benchmark::State& state) {
    const int teams = static_cast<int>(state.range(0));
    std::ostringstream err;
    const std::vector<gt::SeasonFile> seasons = {
        *gt::MakeSeason(MadeUpSeason(teams, 2030, 7), "a", err),
        *gt::MakeSeason(MadeUpSeason(teams, 2031, 8), "b", err)};
    gt::BacktestOptions options;
    options.params = gt::DefaultParams(2);
    options.solver = state.range(1) != 0 ? gt::FitSolver::Elimination : gt::FitSolver::Iterative;
    std::size_t games = 0;
    for (auto _ : state) {
        const gt::BacktestResult r = gt::RunBacktest(seasons, options);
        games = static_cast<std::size_t>(r.total.games);
        benchmark::DoNotOptimize(r.total.games);
    }
    state.counters["graded"] = static_cast<double>(games);
}
BENCHMARK(BM_WalkForwardTeams)
    ->ArgsProduct({{200, 400, 1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One fit of a made-up season of 1000 teams, some 6,000 games, at a given ridge: by conjugate
// gradients from the targets, and by the elimination.
void BM_FitThousandTeams(benchmark::State& state) {
    static const std::vector<gt::Game> season = MadeUpSeason(1000, 2030, 9);
    gt::FitOptions options{1.0, std::nullopt, std::nullopt, false};
    options.keep_games = false;
    options.solver = state.range(0) != 0 ? gt::FitSolver::Elimination : gt::FitSolver::Iterative;
    for (auto _ : state) benchmark::DoNotOptimize(gt::FitSeason(season, options));
    state.counters["games"] = static_cast<double>(season.size());
}
BENCHMARK(BM_FitThousandTeams)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
