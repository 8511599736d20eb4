// What `gridtip-ratings backtest` does with the eleven bundled seasons besides the walk-forward:
// reading them (the text already in memory, then from the paths as the command does, checks and
// date order included), and after the walk the calibration, its scoring of the held-out seasons
// and the report.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/backtest_report.hpp"
#include "engine/calibration.hpp"
#include "engine/calibration_report.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "ratings/tool_path.hpp"
#include "tool/commands.hpp"
#include "tool/season_read.hpp"

namespace {

constexpr int kFirstSeason = 2015;
constexpr int kLastSeason = 2025;

std::string SeasonPath(int year) {
    return std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/season_" + std::to_string(year) +
           ".csv";
}

const std::vector<std::string>& SeasonTexts() {
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> out;
        for (int year = kFirstSeason; year <= kLastSeason; ++year) {
            std::ifstream in(SeasonPath(year), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            out.push_back(s.str());
        }
        return out;
    }();
    return texts;
}

std::int64_t SeasonBytes() {
    std::int64_t bytes = 0;
    for (const std::string& text : SeasonTexts()) bytes += static_cast<std::int64_t>(text.size());
    return bytes;
}

// The eleven texts parsed into games, as the season file reader gives them.
void BM_SeasonFromCsv(benchmark::State& state) {
    for (auto _ : state) {
        for (const std::string& text : SeasonTexts()) {
            gt::SeasonRead read = gt::SeasonFromCsv(text);
            benchmark::DoNotOptimize(read.games.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * SeasonBytes());
}
BENCHMARK(BM_SeasonFromCsv)->Unit(benchmark::kMillisecond);

// The same, then each season checked and put in date order, and the seasons in order of years.
void BM_SeasonsFromText(benchmark::State& state) {
    std::ostringstream err;
    for (auto _ : state) {
        std::vector<gt::SeasonFile> seasons;
        for (const std::string& text : SeasonTexts()) {
            seasons.push_back(*gt::MakeSeason(gt::SeasonFromCsv(text).games, "s", err));
        }
        benchmark::DoNotOptimize(gt::OrderSeasons(seasons, err));
    }
    state.SetBytesProcessed(state.iterations() * SeasonBytes());
}
BENCHMARK(BM_SeasonsFromText)->Unit(benchmark::kMillisecond);

// What the command does with its paths: each file read, parsed, checked, the seasons ordered.
void BM_ReadSeasons(benchmark::State& state) {
    std::vector<gt::ToolPath> paths;
    for (int year = kFirstSeason; year <= kLastSeason; ++year) {
        paths.push_back(gt::ToolPath::CsvInput(SeasonPath(year)));
    }
    std::istringstream in;
    std::ostringstream err;
    for (auto _ : state) {
        const auto seasons = gt::ReadSeasons(paths, in, err);
        benchmark::DoNotOptimize(seasons->data());
    }
    state.SetBytesProcessed(state.iterations() * SeasonBytes());
}
BENCHMARK(BM_ReadSeasons)->Unit(benchmark::kMillisecond);

// The seasons and the walk-forward of the plain command, computed once.
struct Walked {
    std::vector<gt::SeasonFile> seasons;
    gt::BacktestResult result;
};

const Walked& BacktestOfAll() {
    static const Walked walked = [] {
        Walked w;
        std::ostringstream err;
        for (const std::string& text : SeasonTexts()) {
            w.seasons.push_back(*gt::MakeSeason(gt::SeasonFromCsv(text).games, "s", err));
        }
        gt::BacktestOptions run;
        run.params = gt::ParamsOf({}, w.seasons.size());
        run.held_out_from = gt::kTunedLast + 1;
        w.result = gt::RunBacktest(w.seasons, run);
        return w;
    }();
    return walked;
}

// After the walk: the games the calibration sees, its fit on the training seasons and the
// scoring of the seasons after them.
void BM_CalibrationAfterWalk(benchmark::State& state) {
    const Walked& w = BacktestOfAll();
    for (auto _ : state) {
        const auto games = gt::CalibrationGames(w.result, w.seasons);
        const auto calibration = gt::FitCalibration(games, gt::kTunedFirst, gt::kTunedLast);
        const auto held = gt::ScoreHeldOut(games, *calibration, gt::kTunedLast + 1);
        benchmark::DoNotOptimize(held.has_value());
    }
}
BENCHMARK(BM_CalibrationAfterWalk)->Unit(benchmark::kMillisecond);

// The plain report of the command, with its calibration's sections.
void BM_BacktestReport(benchmark::State& state) {
    const Walked& w = BacktestOfAll();
    const auto games = gt::CalibrationGames(w.result, w.seasons);
    const auto calibration = gt::FitCalibration(games, gt::kTunedFirst, gt::kTunedLast);
    const auto held = gt::ScoreHeldOut(games, *calibration, gt::kTunedLast + 1);
    gt::BacktestReportStyle style{true};
    style.calibration = &*calibration;
    style.probabilities = &*held;
    for (auto _ : state) {
        const std::string report = gt::BacktestReport(w.result, style);
        benchmark::DoNotOptimize(report.data());
    }
}
BENCHMARK(BM_BacktestReport)->Unit(benchmark::kMillisecond);

}  // namespace
