#include "engine/weeks.hpp"

#include "ratings/csv.hpp"

namespace gt {

std::string WeekChoice::Label() const {
    return (postseason ? "post " : "week ") + std::to_string(number);
}

int PostseasonWeek(int day, int first_day) {
    return (day - first_day) / kPostseasonWeekDays + 1;
}

std::optional<WeekChoice> WeekFromText(std::string_view text) {
    std::string t = AsciiLower(text);
    bool post = false;
    for (const std::string_view prefix : {"post", "week"}) {
        if (t.starts_with(prefix)) {
            post = prefix == "post";
            t = t.substr(prefix.size());
            break;
        }
    }
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int n = std::stoi(t);
    if (n < 1) return std::nullopt;
    return WeekChoice{post, n};
}

}  // namespace gt
