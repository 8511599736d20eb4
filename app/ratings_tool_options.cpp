// The options that several commands of gridtip-ratings take, declared in one place.
#include "app/ratings_tool.hpp"
#include "base/message_text.hpp"
#include "season/season.hpp"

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
            type))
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
            "YYYY-MM-DD"))
        ->each([&day](const std::string& text) { day = ParseDate(text); });
}

std::optional<int> Whole(const std::optional<double>& value) {
    // The cast cuts off any fraction, so 4.7 would become 4, and the value must lie within the
    // range of int. An empty optional stays empty, so the command can still tell that nothing was
    // given.
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

}  // namespace gt::cli
