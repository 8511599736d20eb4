// The pick sheet of a slate for people and as CSV, and the block of its skipped games.
#pragma once

#include <string>

#include "engine/slate.hpp"

namespace gt {

// 80 columns, with a key to the rule numbers; and the same rows as CSV, with the date, season
// and week where the file gives them, and the score and the bet's result where the game has been
// played. A sheet of played games says that a ratings file may have seen their results.
// With a calibration, the chances' lines under each game and their columns in the CSV.
std::string SlateSheet(const Slate& slate, const std::string& title, bool bets_only,
                       const SlatePricing& pricing = {});
std::string SlateCsv(const Slate& slate, bool bets_only, const SlatePricing& pricing = {});

// The most unknown teams the skip report names; the rest are counted.
inline constexpr std::size_t kMostUnknownTeamsListed = 100;

// The skipped games and their teams in one block: how many, then the teams of the file that
// ratings (the ratings file's name, as shown) lacks, most games first, each once with its games,
// the line of its first and the nearest name, wrapped to 80 columns.
std::string UnknownTeamsReport(const Slate& slate, const std::string& ratings);

}  // namespace gt
