// What fit says about the ratings it wrote: what they were fitted on, with which settings, how
// well they predict the margins against the closing spread, and what was written where.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/fit.hpp"
#include "engine/season_set.hpp"

namespace gt {

// What the report tells beside the fit itself.
struct FitReportFacts {
    std::optional<int> before;           // days since 1970-01-01: only games before it were fitted
    ModelParams params;                  // the settings the fit ran with
    bool ridge_given = false;            // the ridge was given rather than a default
    std::string written_to;              // the ratings file, as messages show it
    std::optional<std::string> kept_in;  // where the ratings it held are kept, if anywhere
};

// The report, each line ending in a newline: the games and teams fitted, the carry-over, the cap
// and the ridge, the mean points and home edge, the margin errors, and the records written with
// their flags.
std::string FitReport(const SeasonFit& fit, const WrittenRatings& written,
                      const std::vector<SeasonFile>& seasons, const FitReportFacts& facts);

}  // namespace gt
