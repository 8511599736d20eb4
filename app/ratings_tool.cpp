// gridtip-ratings: the ratings file to and from CSV, its check, and the season commands: ratings
// fitted from results, a pick explained, a week's slate and a walk-forward backtest. This file is
// the program around the commands: the parser, its help and its errors, and what only the program
// knows (where it was installed); each command's line is declared in a file of its own, and its
// work is done in season/.
#include "app/ratings_tool.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/build_config.hpp"
#include "app/data_dir.hpp"
#include "base/message_text.hpp"

namespace {

// In the order the help lists them.
constexpr gt::cli::CommandLine (*kCommands[])(CLI::App&) = {
    gt::cli::DeclareExport,  gt::cli::DeclareImport, gt::cli::DeclareCheck,   gt::cli::DeclareFit,
    gt::cli::DeclarePredict, gt::cli::DeclareSlate,  gt::cli::DeclareBacktest};

int Usage(std::string_view problem, std::string_view command) {
    return gt::ReportUsageError(std::cerr, problem, command);
}

std::string Synopsis(const std::vector<gt::cli::CommandLine>& commands) {
    std::string out = "Usage:\n";
    for (const auto& c : commands) {
        for (const std::string& line : c.synopsis) out += "  gridtip-ratings " + line + "\n";
    }
    return out +
           "  gridtip-ratings [COMMAND] --help\n\n"
           "A file name beginning with - can be given after --. Where a CSV file is read or\n"
           "written, - is the standard input or output (./- is a file of that name). No\n"
           "output may be one of the inputs; numbers are written in decimal.\n";
}

}  // namespace

static int Run(int argc, char** argv) {
    CLI::App app(
        "Converts, checks and fits the Gridtip ratings file (GTPSCF93.DAT: 36-byte\n"
        "records of a 24-character name and six 16-bit ratings), and explains, lists\n"
        "and backtests its picks.",
        "gridtip-ratings");
    app.require_subcommand(1);
    std::vector<gt::cli::CommandLine> commands;
    for (const auto declare : kCommands) commands.push_back(declare(app));
    std::string details;
    for (const char* name : {"export", "import", "check"}) {
        details += (details.empty() ? "" : "\n") + app.get_subcommand(name)->get_footer();
    }
    app.footer(Synopsis(commands) +
               "\nExit status: 0 success (check: no problems), 1 failure (check: problems found\n"
               "or the file cannot be read; an input fault is reported with its line and\n"
               "field), 2 wrong usage. Export, import and check:\n" +
               details);

    // CLI11 says only that a command is missing; a mistyped one is named, escaped.
    if (argc > 1) {
        const std::string_view first = argv[1];
        if (first.starts_with("-") && first != "--" && first != "--help" && first != "-h") {
            return Usage("unknown option " + gt::QuoteForMessage(first), "");
        }
        const bool known = std::any_of(commands.begin(), commands.end(), [&](const auto& c) {
            return c.command->get_name() == first;
        });
        if (!first.starts_with("-") && !known) {
            return Usage("unknown command " + gt::QuoteForMessage(first), "");
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        std::string command;
        for (const CLI::App* sub : app.get_subcommands()) command = sub->get_name();
        return Usage(e.what(), command);
    }

    const auto given = std::find_if(commands.begin(), commands.end(),
                                    [](const auto& c) { return c.command->parsed(); });
    if (given == commands.end()) return Usage("a command is required", "");
    std::optional<gt::ToolCommand> command;
    try {
        command = given->make();
    } catch (const gt::UsageError& e) {
        return Usage(e.what(), given->command->get_name());
    }

    gt::ToolContext context{std::cin, std::cout, std::cerr};
    // Only the program knows where it was installed, and so where its bundled file lies.
    context.user_ratings = [argv0 = argv[0]] {
        std::string error;
        const auto path = gt::UserRatingsFile(argv0, GRIDTIP_DATA_FROM_BIN, error);
        if (!path) throw gt::FileError(error);
        return gt::ToolPath::File(path->string());
    };
    return gt::RunToolCommand(*command, context);
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "gridtip-ratings: out of memory\n";
        return 1;
    }
}
