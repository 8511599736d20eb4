#include "engine/tune.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/parallel.hpp"

namespace gt {
namespace {

// The margin error a setting is chosen on; a setting without a game scored counts 0.
double Mae(const Tally& t) {
    return t.ModelMae().value_or(0);
}

}  // namespace

TuneGrid DefaultGrid() {
    return {{2, 2.5, 3, 3.5, 4}, {0.65, 0.7, 0.75, 0.8, 0.85}, {std::nullopt, 45, 55, 65}};
}

TuneResult Tune(const std::vector<SeasonFile>& seasons, int first, int last, const TuneGrid& grid,
                int from_week, unsigned threads) {
    TuneResult result;
    result.first = first;
    result.last = last;
    for (const double ridge : grid.ridges) {
        for (const double carry : grid.carries) {
            for (const auto& cap : grid.caps) result.rows.push_back({{ridge, carry, cap}, {}, {}});
        }
    }
    // The seasons are indexed once and shared by every setting, read only; each setting's walk
    // keeps its own buffers, so the threads share nothing they write but their own rows.
    std::vector<SeasonFile> sorted;
    if (!GamesInDateOrder(seasons)) {
        sorted = seasons;
        PutGamesInDateOrder(sorted);
    }
    const std::vector<SeasonFile>& walked = sorted.empty() ? seasons : sorted;
    const std::vector<SeasonTeams> index = IndexSeasons(walked);
    ParallelFor(result.rows.size(), threads, [&](std::size_t i) {
        TuneRow& row = result.rows[i];
        BacktestOptions options;
        options.from_week = from_week;
        options.params = row.params;
        // Every season is walked, each carrying its ratings into the next; the training seasons'
        // figures choose the setting, those of the seasons after them are held out, and the
        // seasons before count for nothing but what they carry.
        const BacktestResult r = RunBacktest(walked, index, options);
        for (const SeasonResult& s : r.seasons) {
            if (s.year >= first && s.year <= last) row.train.Add(s.season);
            if (s.year > last) row.held.Add(s.season);
        }
    });
    for (std::size_t i = 1; i < result.rows.size(); ++i) {
        if (Mae(result.rows[i].train) < Mae(result.rows[result.best].train)) result.best = i;
    }
    for (const SeasonFile& s : seasons) result.held_seasons += s.year > last;
    return result;
}

}  // namespace gt
