// The tuning's reports: for people (80 columns) and for spreadsheets, and why no setting can be
// chosen when none can.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/season_set.hpp"
#include "engine/tune.hpp"

namespace gt {

// Why no setting can be chosen when no game of the training seasons was graded (their first
// season only starts the carry-over, no game has a closing spread, or no week has games before
// it); nothing when one was.
std::optional<std::string> NothingToChooseOn(const TuneResult& result,
                                             const std::vector<SeasonFile>& seasons, int from_week);

std::string TuneReport(const TuneResult& result, int from_week);  // 80 columns
std::string TuneCsv(const TuneResult& result);

}  // namespace gt
