// The options that several commands of gridtip-ratings take, declared in one place.
#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "tool/calibration_file.hpp"
#include "tool/command_line.hpp"

namespace gt::cli {
namespace {

// "9" for regular week 9, "post1" or "post 1" (any letter case) for the first postseason week;
// 1 to 99. A reason otherwise.
std::optional<WeekChoice> ParseWeekChoice(std::string_view text, std::string& problem) {
    WeekChoice week;
    std::string_view number = text;
    if (number.size() > 4 && EqualIgnoringCase(number.substr(0, 4), "post")) {
        week.postseason = true;
        number.remove_prefix(4);
        if (number.size() > 1 && number.front() == ' ') number.remove_prefix(1);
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

}  // namespace

CLI::Option* AddNumber(CLI::App* command, const std::string& name, std::optional<double>& value,
                       const NumberOption& kind, const std::string& help, const std::string& type) {
    return command->add_option(name, help)
        ->type_name(type)
        ->check(CLI::Validator(
            [kind](std::string& text) {
                std::string problem;
                ParseOptionNumber(text, kind, problem);
                return problem;
            },
            ""))
        ->each([&value, kind](const std::string& text) {
            std::string problem;
            value = ParseOptionNumber(text, kind, problem);
        });
}

CLI::Option* AddDate(CLI::App* command, const std::string& name, std::optional<int>& day,
                     const std::string& help) {
    return command->add_option(name, help)
        ->type_name("DATE")
        ->check(CLI::Validator(
            [](std::string& text) {
                return ParseDate(text) ? std::string()
                                       : QuoteForMessage(text) + " is not a date YYYY-MM-DD";
            },
            ""))
        ->each([&day](const std::string& text) { day = ParseDate(text); });
}

CLI::Option* AddRatings(CLI::App* command, std::optional<std::string>& file) {
    return command
        ->add_option("--ratings", file, "ratings file (default: yours, the one gridtip opens)")
        ->type_name("FILE");
}

ToolPath RatingsPath(const std::optional<std::string>& file) {
    return file ? ToolPath::File(*file) : ToolPath::UserRatings();
}

CLI::Option* AddSpread(CLI::App* command, std::optional<std::string>& text) {
    return command
        ->add_option("--spread", text,
                     "the home team's line: -3 it gives 3 points, +3 it gets 3, PK a pick 'em")
        ->type_name("S")
        ->check(CLI::Validator(
            [](std::string& value) {
                std::string problem;
                ParseSpread(value, problem);
                return problem;
            },
            ""));
}

CLI::Option* AddWeek(CLI::App* command, std::optional<WeekChoice>& week) {
    return command
        ->add_option("--week", "regular-season week N, or postN: the postseason's Nth week")
        ->type_name("N")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                ParseWeekChoice(text, problem);
                return problem;
            },
            ""))
        ->each([&week](const std::string& text) {
            std::string problem;
            week = ParseWeekChoice(text, problem);
        });
}

void AddPricing(CLI::App* command, std::optional<std::string>& calibration, int& price) {
    command
        ->add_option("--calibration", calibration,
                     "the probabilities' calibration (default: the one shipped)")
        ->type_name("FILE");
    command->add_option("--price", "the price of a bet on the spread, American odds (-110)")
        ->type_name("ODDS")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                ParseAmericanOdds(text, problem);
                return problem;
            },
            ""))
        ->each([&price](const std::string& text) {
            std::string problem;
            price = *ParseAmericanOdds(text, problem);
        });
}

std::optional<ToolPath> CalibrationPath(const std::optional<std::string>& file) {
    return file ? std::optional(ToolPath::CsvInput(*file)) : std::nullopt;
}

std::optional<std::pair<int, int>> TrainingRange(std::string_view text) {
    const std::size_t dash = text.find('-');
    if (dash != 4 || text.size() != 9) return std::nullopt;
    const std::string_view a = text.substr(0, 4), b = text.substr(5);
    if (a.find_first_not_of("0123456789") != std::string_view::npos ||
        b.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const int first = std::stoi(std::string(a)), last = std::stoi(std::string(b));
    if (first > last) return std::nullopt;
    return std::pair{first, last};
}

CLI::Option* AddTraining(CLI::App* command, std::string& text) {
    return command->add_option("--train", text, "the training seasons")
        ->type_name("FIRST-LAST")
        ->check(CLI::Validator(
            [](const std::string& value) {
                return TrainingRange(value)
                           ? std::string()
                           : QuoteForMessage(value) + " is not two years FIRST-LAST, FIRST <= LAST";
            },
            ""));
}

std::optional<int> Whole(const std::optional<double>& value) {
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

std::vector<ToolPath> SeasonPaths(const std::vector<std::string>& names) {
    std::vector<ToolPath> paths;
    paths.reserve(names.size());
    for (const std::string& name : names) paths.push_back(ToolPath::CsvInput(name));
    return paths;
}

void AddModel(CLI::App* command, ModelGiven& model) {
    AddNumber(command, "--ridge", model.ridge, kRidgeOption, "the ridge lambda", "L");
    AddNumber(command, "--carry", model.carry, kCarryOption, "carry-over from season to season",
              "R");
    AddNumber(command, "--cap", model.cap, kCapOption, "margins capped at C for fitting (0: none)",
              "C");
}

}  // namespace gt::cli
