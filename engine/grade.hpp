// A user's own picks graded against the results: any CSV with home, away (or visitor), the
// spread the pick was taken at and the side, the game found by its date, or its season and
// week, or else as the last meeting of the two teams in the latest season given. The slate's
// CSV is such a file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/csv.hpp"
#include "engine/backtest.hpp"
#include "engine/season_set.hpp"
#include "engine/weeks.hpp"

namespace gt {

struct GradedPick {
    std::size_t line = 0;  // in the picks file
    std::string home, away, side;
    std::string spread_text;
    double spread = 0;      // the home team's line, negative when it gives points
    bool open = false;      // its game is not in the results yet
    int result = 0;         // 1 won, -1 lost, 0 push
    int season = 0;         // of the game graded
    WeekChoice which_week;  // and its week
    std::string week;       // that week's label: "week 4", "post 1"
    int day = 0;
};

struct PicksGraded {
    std::vector<GradedPick> picks;  // every pick, in file order
    std::vector<CsvError> errors;
    std::vector<std::string> header;
    std::size_t no_bet = 0;  // rows whose side is no bet
};

PicksGraded GradePicks(std::string_view picks_csv, const std::vector<SeasonFile>& seasons);

std::string GradeReport(const PicksGraded& graded);  // 80 columns
std::string GradeCsv(const PicksGraded& graded);

}  // namespace gt
