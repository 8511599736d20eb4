// Choosing the model's settings: the walk-forward over a grid of ridge, carry-over and margin
// cap on training seasons, scored by the margin error from the first graded week, and the best
// setting's result on the seasons after them, which took no part in the choice.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/backtest.hpp"
#include "engine/season_set.hpp"

namespace gt {

struct TuneGrid {
    std::vector<double> ridges;
    std::vector<double> carries;
    std::vector<std::optional<double>> caps;  // none: no cap
    std::size_t Size() const { return ridges.size() * carries.size() * caps.size(); }
};
// 5 ridges x 5 carry-overs x 4 caps: 100 settings around the defaults.
TuneGrid DefaultGrid();

struct TuneRow {
    ModelParams params;
    Tally train;  // the training seasons, from from_week
    Tally held;   // the seasons after them
};

struct TuneResult {
    int first = 0, last = 0;    // the training seasons
    std::vector<TuneRow> rows;  // in grid order
    std::size_t best = 0;       // the row with the least training margin error
    int held_seasons = 0;
};

// Seasons before first only start the carry-over. threads: 0 for every core.
TuneResult Tune(const std::vector<SeasonFile>& seasons, int first, int last, const TuneGrid& grid,
                int from_week, unsigned threads);

}  // namespace gt
