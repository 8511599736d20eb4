// The backtest as a picture: cumulative units walk-forward against in-sample with the seasons
// marked, the margin-error gap to the line per season, and ATS by edge with its interval
// against 50% and the break-even. Drawn by PLplot's SVG device.
#pragma once

#include <string>

#include "engine/backtest.hpp"

namespace gt {

struct HeldOutProbabilities;

// The SVG text of the picture. FileError-free: PLplot writes into memory. With the held-out
// probabilities, a last panel of their reliability: observed against predicted by decile.
std::string BacktestSvg(const BacktestResult& result,
                        const HeldOutProbabilities* probabilities = nullptr);

// The edge buckets of the third panel: a walk-forward edge bet (k = 0) falls in the first
// bucket whose upper bound its edge does not reach.
inline constexpr double kEdgeBuckets[] = {2, 4, 6, 9, 1e9};
// A bucket's range as its panel writes it under the axis: "0-2", ..., "9+".
std::string EdgeBucketLabel(std::size_t bucket);

}  // namespace gt
