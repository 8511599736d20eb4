#include "engine/weeks.hpp"

#include "base/message_text.hpp"
#include "ratings/csv.hpp"
#include "base/number_text.hpp"

namespace gt {

std::string WeekChoice::Label() const {
    return (postseason ? "post " : "week ") + std::to_string(number);
}

int PostseasonWeek(int day, int first_day) {
    return (day - first_day) / kPostseasonWeekDays + 1;
}

std::optional<WeekChoice> ParseWeekChoice(std::string_view text, std::string& problem) {
    WeekChoice week;
    std::string_view number = text;
    if (number.size() > 4 && EqualIgnoringCase(number.substr(0, 4), "post")) {
        week.postseason = true;
        number.remove_prefix(4);
    }
    std::string why;
    const auto value = ParseOptionNumber(number, kWeekOption, why);
    if (!value || number.front() == '+' || number.front() == '-') {
        problem = QuoteForMessage(text) +
                  " is not a week: a regular-season week from 1 to 99, or post1, post2 ... for "
                  "the postseason's weeks of 7 days";
        return std::nullopt;
    }
    week.number = static_cast<int>(*value);
    return week;
}

}  // namespace gt
