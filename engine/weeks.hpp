// Weeks of a season as the tool numbers them everywhere: the regular season's as the file has
// them, and the postseason, a month under one number in the files, cut into weeks of 7 days
// from its first game.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace gt {

inline constexpr int kPostseasonWeekDays = 7;

struct WeekChoice {
    bool postseason = false;
    int number = 0;  // from 1

    std::string Label() const;  // "week 4", "post 2"
    bool operator==(const WeekChoice&) const = default;
};

// The postseason week of a game played on day, the postseason's first game being on first_day.
int PostseasonWeek(int day, int first_day);

// A week as a file of picks writes it: "4" or "week 4" for regular week 4, "post 1" or "post1"
// (any letter case) for the first postseason week; from 1, at most four digits.
std::optional<WeekChoice> WeekFromText(std::string_view text);

}  // namespace gt
