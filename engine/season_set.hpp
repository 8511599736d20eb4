// Several seasons at once: season files read and put in order, and the ratings carried from each
// season into the next, so that a season starts from what the last one ended with rather than
// from nothing.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/fit.hpp"
#include "engine/season_file.hpp"
#include "ratings/tool_path.hpp"

namespace gt {

struct SeasonFile {
    int year = 0;             // the autumn it began in
    std::string name;         // as the user gave it, escaped, for messages and reports
    std::vector<Game> games;  // the games played, in date order, the file's order within a day
    // The games not yet played (Game::played false: a file made with `season --upcoming`), in the
    // same order. Fit and backtest take only games; grade lists the picks of these as open.
    std::vector<Game> to_play;
};

// No real season has more than about 265 Division I teams; the solve grows with the cube of the
// team count, so a file of thousands of made-up teams would run for minutes.
inline constexpr std::size_t kMaxSeasonTeams = 1000;
// Each week of a season is a fit in the walk-forward; a real season has some 25 (regular weeks
// and 7-day weeks of the postseason), and a made-up file could otherwise number its games in
// thousands of weeks.
inline constexpr std::size_t kMaxSeasonWeeks = 60;

// The year a season began: that of its first game, the year before when that game is in the
// first half of a year (a file of bowls and finals alone).
int SeasonYear(const std::vector<Game>& games);

// Checks a season read from name: at most kMaxSeasonTeams teams and kMaxSeasonWeeks weeks, at
// least one game played; games put in date order, those not yet played apart in to_play. The
// fault is written to err (as "name: ...") and nothing returned when it is refused.
std::optional<SeasonFile> MakeSeason(std::vector<Game> games, const std::string& name,
                                     std::ostream& err);

// Puts seasons in order of their years; two files of the same season are refused.
bool OrderSeasons(std::vector<SeasonFile>& seasons, std::ostream& err);

// "NAME: skipped 3 games not yet played\n" for each season that has any, for the commands that
// take only results (fit, backtest, tune); empty when every game is played.
std::string SkippedToPlayNote(const std::vector<SeasonFile>& seasons);

// The fit of the last season, each season before it fitted whole and carried into the next.
// through (exclusive) cuts the games; seasons with no game before it are left out. Nothing when
// no game is left.
std::optional<SeasonFit> FitSeasons(const std::vector<SeasonFile>& seasons,
                                    const ModelParams& params, std::optional<int> through,
                                    bool cross_validate);

}  // namespace gt
