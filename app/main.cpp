// Start-up: options, the terminal, the toolkit on the first screen, and the way out.
#include <signal.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/catalogue.hpp"
#include "app/startup.hpp"
#include "ratings/team_file.hpp"
#include "toolkit/backend.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/terminal_ncurses.hpp"

namespace {

constexpr std::string_view kVersion = "gridtip 1.0";

void Usage(std::FILE* out) {
    std::fputs(
        "Usage: gridtip [--teams] [--printer PATH]\n"
        "       gridtip --help | --version\n"
        "Forecasts college football games against the point spread.\n"
        "\n"
        "  --teams          start on the team maintenance screen\n"
        "  --printer PATH   send printed lines to the device or file PATH (default /dev/lp0)\n"
        "  --help           show this help and exit\n"
        "  --version        show the version and exit\n",
        out);
}

struct Options {
    bool teams = false;
    std::string printer = "/dev/lp0";
};

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard descriptor would be taken by the next open.
    if (!gt::OpenStandardDescriptors()) return 1;
    // A terminal or a stream that goes away is an error on the write, not a death that leaves
    // the terminal in raw mode; the loop ends when the terminal hangs up.
    ::signal(SIGPIPE, SIG_IGN);

    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help") {
            Usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
            return 0;
        } else if (arg == "--teams") {
            options.teams = true;
        } else if (arg == "--printer") {
            if (i + 1 >= argc) {
                std::fputs("gridtip: --printer needs a path\n", stderr);
                Usage(stderr);
                return 2;
            }
            options.printer = argv[++i];
        } else if (arg.starts_with("--printer=")) {
            options.printer = std::string(arg.substr(sizeof "--printer=" - 1));
        } else {
            std::fprintf(stderr, "gridtip: unknown option '%s'\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }

    // Printed lines appended to the ratings file would become records of it.
    if (gt::WritesInto(options.printer, std::string(gt::kTeamFileName))) {
        std::fprintf(stderr,
                     "gridtip: --printer names the ratings file %s; the printed lines would be "
                     "appended to it. Name another printer.\n",
                     std::string(gt::kTeamFileName).c_str());
        return 2;
    }
    if (const std::optional<std::string> why = gt::NotATerminal()) {
        std::fprintf(stderr, "gridtip: %s\n", why->c_str());
        return 1;
    }

    std::string error;
    std::unique_ptr<gt::TerminalBackend> backend = gt::TerminalBackend::Create(error);
    if (!backend) {
        std::fprintf(stderr, "gridtip: %s\n", error.c_str());
        return 1;
    }

    int status = 0;
    std::optional<gt::ErrorReport> report;
    try {
        gt::DevicePrinter printer(options.printer);
        printer.WatchForQuit(backend.get());
        gt::SteadyClock clock;
        gt::Forms forms(gt::Catalogue(), *backend, printer);
        gt::WireProgram(forms);
        forms.Start(options.teams ? gt::kTeamsScreen : gt::kFirstScreen);
        status = forms.Run(clock);
        report = forms.Error();
    } catch (const std::exception& e) {
        backend->Close();
        std::fprintf(stderr, "gridtip: %s\n", e.what());
        return 1;
    } catch (...) {
        backend->Close();
        std::fputs("gridtip: unexpected internal error\n", stderr);
        return 1;
    }
    // The report goes to the restored terminal, where it stays readable.
    backend->Close();
    if (report) std::fprintf(stderr, "%s\n", report->Text().c_str());
    return status;
}
