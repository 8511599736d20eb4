// The help texts of gridtip-ratings and its usage errors, written by us rather than by CLI11, so
// that they read as the rest of the tool's messages and fit 80 columns.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <string_view>

#include "base/message_text.hpp"
#include "tool/command_line.hpp"

namespace gt::cli {
namespace {

constexpr std::size_t kWidth = 80;
constexpr std::size_t kLabelWidth = 20;  // of the left column, its indent included

// Text filled into lines of at most kWidth columns, each after indent blanks, the first after
// first_indent.
std::string Fill(std::string_view text, std::size_t first_indent, std::size_t indent) {
    std::string out, line(first_indent, ' ');
    std::size_t used = first_indent, words = 0;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) {
        if (words > 0 && used + 1 + word.size() > kWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
            used = indent;
            words = 0;
        }
        if (words++ > 0) {
            line += ' ';
            ++used;
        }
        line += word;
        used += word.size();
    }
    return out + line + "\n";
}

// "--week N", "-h, --help", "HOME".
std::string Label(const CLI::Option& opt) {
    if (!opt.nonpositional()) return opt.get_name(true, false);
    std::string label;
    for (const std::string& s : opt.get_snames()) label += (label.empty() ? "-" : ", -") + s;
    for (const std::string& l : opt.get_lnames()) label += (label.empty() ? "--" : ", --") + l;
    if (opt.get_items_expected_max() > 0) label += " " + opt.get_type_name();
    return label;
}

std::string Row(const CLI::Option& opt) {
    const std::string label = "  " + Label(opt);
    std::string text = Fill(opt.get_description(), kLabelWidth, kLabelWidth);
    if (label.size() + 1 > kLabelWidth) return label + "\n" + text;
    return text.replace(0, label.size(), label);
}

const CommandLine* Find(const std::vector<CommandLine>& commands, const CLI::App* app) {
    for (const CommandLine& c : commands) {
        if (c.command == app) return &c;
    }
    return nullptr;
}

std::string Sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] -= 'a' - 'A';
    return text + ".";
}

std::string CommandHelp(const CLI::App* app, const CommandLine* line) {
    const std::string usage = "Usage: " + std::string(kToolName) + " ";
    std::string out;
    const std::vector<std::string> synopsis =
        line ? line->synopsis : std::vector<std::string>{app->get_name()};
    const std::size_t indent = usage.size() + app->get_name().size() + 1;
    for (std::size_t i = 0; i < synopsis.size(); ++i) {
        out += (i == 0 ? usage : std::string(indent, ' ')) + synopsis[i] + "\n";
    }
    out += "\n" + Fill(Sentence(app->get_description()), 0, 0);
    const auto options =
        app->get_options([](const CLI::Option* o) { return !o->get_group().empty(); });
    std::string operands, named;
    for (const CLI::Option* opt : options) {
        if (opt == app->get_help_ptr()) continue;
        (opt->nonpositional() ? named : operands) += Row(*opt);
    }
    if (app->get_help_ptr()) named += Row(*app->get_help_ptr());
    if (!operands.empty()) out += "\nOperands:\n" + operands;
    out += "\nOptions:\n" + named;
    const std::string footer = app->get_footer();
    if (!footer.empty()) out += (footer.front() == '\n' ? "" : "\n") + footer + "\n";
    return out;
}

std::string ToolHelp(const CLI::App* app, const std::vector<CommandLine>& commands,
                     const std::string& footer) {
    const std::string tool(kToolName);
    std::string out = "Usage: " + tool + " COMMAND [OPERANDS] [OPTIONS]\n" + "       " + tool +
                      " COMMAND --help\n" + "       " + tool + " --help | --version\n\n" +
                      Fill(app->get_description(), 0, 0) + "\nCommands:\n";
    std::size_t width = 0;
    for (const CommandLine& c : commands) width = std::max(width, c.command->get_name().size());
    for (const CommandLine& c : commands) {
        std::string name = "  " + c.command->get_name();
        name.resize(width + 5, ' ');
        out += name + c.command->get_description() + "\n";
    }
    out += "\nOptions:\n";
    for (const CLI::Option* opt :
         app->get_options([](const CLI::Option* o) { return !o->get_group().empty(); })) {
        out += Row(*opt);
    }
    return out + footer;
}

class Formatter : public CLI::FormatterBase {
  public:
    Formatter(const std::vector<CommandLine>& commands, std::string footer)
        : commands_(commands), footer_(std::move(footer)) {}
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        if (app->get_parent() == nullptr) return ToolHelp(app, commands_, footer_);
        return CommandHelp(app, Find(commands_, app));
    }

  private:
    const std::vector<CommandLine>& commands_;
    std::string footer_;
};

std::string CommandNames(const std::vector<CommandLine>& commands) {
    std::string names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        names += (i == 0                     ? ""
                  : i + 1 == commands.size() ? " or "
                                             : ", ") +
                 commands[i].command->get_name();
    }
    return names;
}

// The option a parser message begins with ("--week: ..."), if it is one of the command's.
const CLI::Option* NamedIn(const CLI::App& command, std::string_view message) {
    const std::size_t colon = message.find(':');
    const std::string_view name = message.substr(0, colon);
    for (const CLI::Option* opt : command.get_options()) {
        for (const std::string& l : opt->get_lnames()) {
            if (name == "--" + l) return opt;
        }
        for (const std::string& s : opt->get_snames()) {
            if (name == "-" + s) return opt;
        }
    }
    return nullptr;
}

std::string Missing(const CLI::App& command) {
    std::vector<std::string> missing;
    for (const CLI::Option* opt : command.get_options()) {
        if (opt->get_required() && opt->count() == 0) {
            missing.push_back(opt->nonpositional() ? Label(*opt) : opt->get_name(true, false));
        }
    }
    if (missing.empty()) return "";
    std::string names;
    for (std::size_t i = 0; i < missing.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
    }
    return command.get_name() + " needs " + names;
}

}  // namespace

std::shared_ptr<CLI::FormatterBase> HelpFormatter(const std::vector<CommandLine>& commands,
                                                  std::string tool_footer) {
    return std::make_shared<Formatter>(commands, std::move(tool_footer));
}

const CLI::App* GivenCommand(const CLI::App& tool) {
    const CLI::App* command = nullptr;
    for (const CLI::App* sub : tool.get_subcommands()) command = sub;
    return command;
}

std::string ParseProblem(const CLI::App& tool, const std::vector<CommandLine>& commands,
                         const CLI::ParseError& error) {
    const CLI::App* command = GivenCommand(tool);
    if (command == nullptr) {
        for (const std::string& word : tool.remaining()) {
            if (word == "--") continue;
            return "unknown command " + QuoteForMessage(word) + "; the command comes first";
        }
        return "no command: name one of " + CommandNames(commands);
    }
    // Whatever else went wrong, a word that is not the command's is named first.
    const std::vector<std::string> extra = command->remaining();
    if (!extra.empty()) {
        const std::string& word = extra.front();
        if (word.size() > 1 && word[0] == '-') {
            return "unknown option " + QuoteForMessage(word.substr(0, word.find('=')));
        }
        const CommandLine* line = Find(commands, command);
        std::string problem = "one operand too many: " + QuoteForMessage(word);
        if (line && !line->extra_operand_hint.empty()) problem += "; " + line->extra_operand_hint;
        return problem;
    }
    std::string what = error.what();
    if (dynamic_cast<const CLI::RequiredError*>(&error)) {
        std::string missing = Missing(*command);
        if (!missing.empty()) return missing;
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error)) return what;  // our own words
    if (const CLI::Option* opt = NamedIn(*command, what)) {
        const std::string name = Label(*opt);
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
            const std::string option = name.substr(0, name.find(' '));
            if (what.find("missing") != std::string::npos) {
                return option + " needs a value (" + name + ")";
            }
            return option + " is given more than once";
        }
        if (dynamic_cast<const CLI::ConversionError*>(&error)) {
            return name.substr(0, name.find(' ')) + " takes no value";
        }
    }
    return "the command line cannot be read (" + what + ")";
}

std::optional<std::string> FlagWithValue(const CLI::App& command, int argc, const char* const* argv,
                                         int first) {
    for (int i = first; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        const std::size_t equals = arg.find('=');
        if (!arg.starts_with("--") || equals == std::string_view::npos) continue;
        const std::string name(arg.substr(2, equals - 2));
        for (const CLI::Option* opt : command.get_options()) {
            const auto& names = opt->get_lnames();
            if (opt->get_items_expected_max() == 0 &&
                std::find(names.begin(), names.end(), name) != names.end()) {
                return "--" + name + " takes no value";
            }
        }
    }
    return std::nullopt;
}

}  // namespace gt::cli
