// Start-up: options, the terminal, the toolkit on the first screen, and the way out.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/build_config.hpp"
#include "app/catalogue.hpp"
#include "app/startup.hpp"
#include "base/message_text.hpp"
#include "ratings/data_dir.hpp"
#include "ratings/team_file.hpp"
#include "terminal/terminal_ncurses.hpp"
#include "toolkit/backend.hpp"
#include "toolkit/forms.hpp"

namespace {

constexpr std::string_view kVersion = "gridtip " GRIDTIP_VERSION;

void Usage(std::FILE* out) {
    std::fputs(
        "Usage: gridtip [--here] [--teams] [--printer PATH]\n"
        "       gridtip -h | --help | --version\n"
        "Forecasts college football games against the point spread.\n"
        "\n"
        "  --here           work on GTPSCF93.DAT in the current directory instead of the\n"
        "                   one in the data directory ($XDG_DATA_HOME/gridtip)\n"
        "  --teams          start on the team maintenance screen\n"
        "  --printer PATH   send printed lines to the device or file PATH\n"
        "                   (default /dev/lp0)\n"
        "  -h, --help       show this help and exit\n"
        "  --version        show the version and exit\n",
        out);
}

struct Options {
    bool teams = false;
    bool here = false;
    std::string printer = "/dev/lp0";
};

// A start-up message: its paths and names come from the environment and the file system, so
// the whole line goes through the escaping.
void Refuse(std::string_view message, std::string_view hint = {}) {
    std::fprintf(stderr, "gridtip: %s\n", gt::EscapeForMessage(message).c_str());
    if (!hint.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(hint.size()), hint.data());
}

// Ends the program by the signal that asked it to end, with the default action, so that the
// shell or the program that started it sees the signal and not a normal exit.
[[noreturn]] void DieOf(int sig) {
    std::fflush(nullptr);
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);  // not reached: the default action of these signals ends the process
}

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
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("%.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
            return 0;
        } else if (arg == "--here") {
            options.here = true;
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
            std::fprintf(stderr, "gridtip: unknown option %s\n", gt::QuoteForMessage(arg).c_str());
            Usage(stderr);
            return 2;
        }
    }

    if (const std::optional<std::string> why = gt::NotATerminal()) {
        Refuse(*why);
        return 1;
    }

    std::string error;
    if (!options.here) {
        // A relative printer path names a file where the user started the program.
        const std::filesystem::path printer(options.printer);
        std::error_code ec;
        if (!printer.empty() && printer.is_relative()) {
            const std::filesystem::path absolute = std::filesystem::absolute(printer, ec);
            if (!ec) options.printer = absolute.string();
        }
        if (!gt::EnterUserDataDir(argv[0], GRIDTIP_DATA_FROM_BIN, error)) {
            Refuse(error, "(--here works on GTPSCF93.DAT in the current directory)");
            return 1;
        }
    }
    if (const std::optional<std::string> why = gt::BrokenLink(std::string(gt::kTeamFileName))) {
        Refuse(*why);
        return 1;
    }
    // Printed lines appended to the ratings file would become records of it. Checked in the
    // directory the program works in, with a relative printer path already made absolute.
    if (gt::WritesInto(options.printer, std::string(gt::kTeamFileName))) {
        std::fprintf(stderr,
                     "gridtip: --printer names the ratings file %s; the printed lines would be "
                     "appended to it. Name another printer.\n",
                     std::string(gt::kTeamFileName).c_str());
        return 2;
    }
    std::unique_ptr<gt::TerminalBackend> backend = gt::TerminalBackend::Create(error);
    if (!backend) {
        Refuse(error);
        return 1;
    }

    int status = 0;
    std::optional<gt::ErrorReport> report;
    try {
        gt::DevicePrinter printer(options.printer);
        printer.WatchForQuit(backend.get());
        // The check above looked at a name; this one at what each open of the printer gives.
        printer.RefuseToWriteInto(gt::IsOpenTeamFile);
        gt::SteadyClock clock;
        gt::Forms forms(gt::Catalogue(), *backend, printer);
        gt::WireProgram(forms);
        forms.Start(options.teams ? gt::kTeamsScreen : gt::kFirstScreen);
        status = forms.Run(clock);
        report = forms.Error();
    } catch (const std::exception& e) {
        backend->Close();
        Refuse(e.what());
        return 1;
    } catch (...) {
        backend->Close();
        std::fputs("gridtip: unexpected internal error\n", stderr);
        return 1;
    }
    // The report goes to the restored terminal, where it stays readable.
    backend->Close();
    if (report) std::fprintf(stderr, "%s\n", report->Text().c_str());
    if (const int sig = backend->QuitSignal()) DieOf(sig);
    return status;
}
