// Fitting the ratings from the bundled season (targets: under 200 ms) and the whole walk-forward
// backtest with its weekly refits (under 2 s), on one core.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "season/backtest.hpp"
#include "season/fit.hpp"
#include "season/season.hpp"

namespace {

const std::vector<gt::Game>& Season() {
    static const std::vector<gt::Game> games = [] {
        std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_2025.csv",
                         std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return gt::SeasonFromCsv(s.str()).games;
    }();
    return games;
}

// What `gridtip-ratings fit` computes: 35 cross-validation solves, the final one, the flags.
void BM_FitSeason(benchmark::State& state) {
    for (auto _ : state) {
        const auto fit = gt::FitSeason(Season(), {});
        benchmark::DoNotOptimize(gt::RatingsToWrite(*fit, nullptr));
    }
}
BENCHMARK(BM_FitSeason)->Unit(benchmark::kMillisecond);

// One least-squares solve on the whole season.
void BM_SolveOnce(benchmark::State& state) {
    const gt::TeamIndex teams = gt::IndexTeams(Season());
    const gt::RatingsSystem system(Season(), teams);
    for (auto _ : state) benchmark::DoNotOptimize(system.Solve(0.5));
}
BENCHMARK(BM_SolveOnce)->Unit(benchmark::kMicrosecond);

// What `gridtip-ratings backtest` computes: a fit before each week from week 4, the in-sample fit.
void BM_Backtest(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(gt::RunBacktest(Season(), gt::kDefaultFromWeek));
    }
}
BENCHMARK(BM_Backtest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
