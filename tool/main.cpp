// gridtip-ratings: the ratings file to and from CSV, its check, and the season commands: ratings
// fitted from results, a pick explained, a week's slate and a walk-forward backtest. This file is
// the program around the commands: the parser, its help and its errors, and what only the program
// knows (where it was installed); each command's line and its work are in a file of their own,
// the work itself done by the engine.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/build_config.hpp"
#include "base/message_text.hpp"
#include "engine/calibration.hpp"
#include "ratings/data_dir.hpp"
#include "tool/command_line.hpp"

namespace {

// In the order the help lists them.
constexpr gt::cli::CommandLine (*kCommands[])(CLI::App&) = {
    gt::cli::DeclareExport,  gt::cli::DeclareImport, gt::cli::DeclareCheck,    gt::cli::DeclareFit,
    gt::cli::DeclarePredict, gt::cli::DeclareSlate,  gt::cli::DeclareBacktest, gt::cli::DeclareTune,
    gt::cli::DeclareGrade,   gt::cli::DeclareSeason};

int Usage(std::string_view problem, std::string_view command) {
    return gt::ReportUsageError(std::cerr, problem, command);
}

constexpr std::string_view kToolFooter = R"(
A file name beginning with - can be given after --. Where a CSV file is read or
written, - is the standard input or output (./- is a file of that name). No
output may be one of the inputs; numbers are written in decimal.

Exit status: 0 success (check: no problems), 1 failure (check: problems found
or the file cannot be read; an input fault is reported with its line and
field), 2 wrong usage.
)";

}  // namespace

static int Run(int argc, char** argv) {
    CLI::App app(
        "Converts, checks and fits the Gridtip ratings file (GTPSCF93.DAT: 36-byte records "
        "of a 24-character name and six 16-bit ratings), and explains, lists and backtests "
        "its picks. Each command has a help of its own: gridtip-ratings COMMAND --help.",
        std::string(gt::kToolName));
    std::vector<gt::cli::CommandLine> commands;
    // Set before the commands are declared: each takes these from the tool.
    app.formatter(gt::cli::HelpFormatter(commands, std::string(kToolFooter)));
    app.set_help_flag("-h,--help", "show this help and exit");
    app.require_subcommand(1);
    for (const auto declare : kCommands) commands.push_back(declare(app));
    app.set_version_flag("--version", std::string(gt::kToolName) + " " GRIDTIP_VERSION,
                         "show the version and exit");

    // A mistyped command is named, escaped, before the parser takes it for an operand.
    if (argc > 1) {
        const std::string_view first = argv[1];
        const bool known = std::any_of(commands.begin(), commands.end(), [&](const auto& c) {
            return c.command->get_name() == first;
        });
        if (first.starts_with("-") && first != "--" && first != "--help" && first != "-h" &&
            first != "--version") {
            return Usage("unknown option " + gt::QuoteForMessage(first), "");
        }
        if (!first.starts_with("-") && !known) {
            return Usage("unknown command " + gt::QuoteForMessage(first), "");
        }
        if (known) {
            if (const auto problem =
                    gt::cli::FlagWithValue(*app.get_subcommand(argv[1]), argc, argv, 2)) {
                return Usage(*problem, first);
            }
        }
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const CLI::CallForVersion&) {
        std::cout << app.version() << "\n";
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const CLI::ParseError& e) {
        const CLI::App* sub = gt::cli::GivenCommand(app);
        return Usage(gt::cli::ParseProblem(app, commands, e), sub ? sub->get_name() : "");
    }

    const auto given = std::find_if(commands.begin(), commands.end(),
                                    [](const auto& c) { return c.command->parsed(); });
    if (given == commands.end()) return Usage("no command: name one", "");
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
    context.shipped_calibration = [argv0 = argv[0]]() -> std::optional<gt::ToolPath> {
        const auto exe_dir = gt::ExecutableDir(argv0);
        const auto path =
            exe_dir ? gt::FindBundledFile(*exe_dir, GRIDTIP_DATA_FROM_BIN, gt::kCalibrationFileName)
                    : std::nullopt;
        if (!path) return std::nullopt;
        return gt::ToolPath::File(path->string());
    };
    return gt::RunToolCommand(*command, context);
}

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << gt::kToolPrefix << "out of memory\n";
        return 1;
    }
}
