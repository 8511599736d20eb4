// The options that several commands of gridtip-ratings take, declared in one place.
#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "tool/command_line.hpp"

namespace gt::cli {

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
