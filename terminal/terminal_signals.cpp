#include "terminal/terminal_signals.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace gt {

namespace {

// Signal handlers can only reach file-level state; nothing outside them and the set-up below
// touches it.

volatile sig_atomic_t g_quit = 0;
volatile sig_atomic_t g_quit_signal = 0;  // the signal that asked us to end
int g_wake_fd = -1;                       // write end of the self-pipe
int g_tty_fd = -1;
struct termios g_saved_termios;
volatile sig_atomic_t g_have_termios = 0;
struct sigaction g_ncurses_winch;  // the SIGWINCH handler ncurses installed; we chain to it
char g_reset[1024];
std::size_t g_reset_length = 0;

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void Wake(char why) {
    if (g_wake_fd < 0) return;
    int saved = errno;
    ssize_t ignored = write(g_wake_fd, &why, 1);  // a full pipe already wakes the loop
    (void)ignored;
    errno = saved;
}

extern "C" void OnQuitSignal(int sig) {
    g_quit = 1;
    g_quit_signal = sig;
    Wake('q');
}

extern "C" void OnWinch(int sig, siginfo_t* info, void* context) {
    // ncurses notes the new size and reports KEY_RESIZE; the pipe wakes the poll.
    if (g_ncurses_winch.sa_flags & SA_SIGINFO) {
        if (g_ncurses_winch.sa_sigaction != nullptr)
            g_ncurses_winch.sa_sigaction(sig, info, context);
    } else if (g_ncurses_winch.sa_handler != SIG_DFL && g_ncurses_winch.sa_handler != SIG_IGN) {
        g_ncurses_winch.sa_handler(sig);
    }
    Wake('w');
}

extern "C" void OnFatalSignal(int sig) {
    // Only async-signal-safe calls: put the terminal back, then die of the signal as usual
    // (SA_RESETHAND restored the default action).
    ssize_t ignored = write(STDOUT_FILENO, g_reset, g_reset_length);
    (void)ignored;
    if (g_have_termios && g_tty_fd >= 0) tcsetattr(g_tty_fd, TCSANOW, &g_saved_termios);
    raise(sig);
}

// The action of one handler: its flags, nothing blocked beyond the signal itself.
struct sigaction Action(void (*handler)(int), int flags) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = handler;
    sa.sa_flags = flags;
    return sa;
}

struct sigaction Action(void (*handler)(int, siginfo_t*, void*), int flags) {
    struct sigaction sa = Action(static_cast<void (*)(int)>(nullptr), flags);
    sa.sa_sigaction = handler;
    return sa;
}

}  // namespace

void SaveTerminalModes() {
    g_tty_fd = STDOUT_FILENO;
    if (tcgetattr(g_tty_fd, &g_saved_termios) != 0) g_tty_fd = STDIN_FILENO;
    g_have_termios =
        g_tty_fd == STDOUT_FILENO || tcgetattr(g_tty_fd, &g_saved_termios) == 0 ? 1 : 0;
}

void RestoreTerminalModes() {
    if (g_have_termios) tcsetattr(g_tty_fd, TCSANOW, &g_saved_termios);
    g_have_termios = 0;
}

TerminalSignals::TerminalSignals(int wake_fd, std::string_view reset) {
    static_assert(std::extent_v<decltype(old_quit_)> == std::size(kQuitSignals));
    static_assert(std::extent_v<decltype(old_fatal_)> == std::size(kFatalSignals));
    g_reset_length = std::min(reset.size(), sizeof g_reset);
    std::memcpy(g_reset, reset.data(), g_reset_length);
    g_wake_fd = wake_fd;
    g_quit = 0;
    g_quit_signal = 0;

    const struct sigaction quit = Action(OnQuitSignal, 0);
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &quit, &old_quit_[i]);
    const struct sigaction fatal = Action(OnFatalSignal, SA_RESETHAND | SA_NODEFER);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &fatal, &old_fatal_[i]);
    const struct sigaction winch = Action(OnWinch, SA_SIGINFO | SA_RESTART);
    sigaction(SIGWINCH, nullptr, &g_ncurses_winch);
    sigaction(SIGWINCH, &winch, &old_winch_);
}

TerminalSignals::~TerminalSignals() {
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &old_quit_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &old_fatal_[i], nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    g_wake_fd = -1;
    g_have_termios = 0;
}

bool TerminalSignals::QuitRequested() {
    return g_quit != 0;
}

int TerminalSignals::QuitSignal() {
    return g_quit_signal;
}

void TerminalSignals::RequestQuit() {
    g_quit = 1;
}

void TerminalSignals::ClearQuit() {
    g_quit = 0;
}

}  // namespace gt
