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
volatile sig_atomic_t g_quitSignal = 0;  // the signal that asked us to end
int g_wakeFd = -1;                       // write end of the self-pipe
int g_ttyFd = -1;
struct termios g_savedTermios;
volatile sig_atomic_t g_haveTermios = 0;
struct sigaction g_ncursesWinch;  // the SIGWINCH handler ncurses installed; we chain to it
char g_reset[1024];
std::size_t g_resetLength = 0;

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void Wake(char why) {
    if (g_wakeFd < 0) return;
    int saved = errno;
    ssize_t ignored = write(g_wakeFd, &why, 1);  // a full pipe already wakes the loop
    (void)ignored;
    errno = saved;
}

extern "C" void OnQuitSignal(int sig) {
    g_quit = 1;
    g_quitSignal = sig;
    Wake('q');
}

extern "C" void OnWinch(int sig, siginfo_t* info, void* context) {
    // ncurses notes the new size and reports KEY_RESIZE; the pipe wakes the poll.
    if (g_ncursesWinch.sa_flags & SA_SIGINFO) {
        if (g_ncursesWinch.sa_sigaction != nullptr) g_ncursesWinch.sa_sigaction(sig, info, context);
    } else if (g_ncursesWinch.sa_handler != SIG_DFL && g_ncursesWinch.sa_handler != SIG_IGN) {
        g_ncursesWinch.sa_handler(sig);
    }
    Wake('w');
}

extern "C" void OnFatalSignal(int sig) {
    // Only async-signal-safe calls: put the terminal back, then die of the signal as usual
    // (SA_RESETHAND restored the default action).
    ssize_t ignored = write(STDOUT_FILENO, g_reset, g_resetLength);
    (void)ignored;
    if (g_haveTermios && g_ttyFd >= 0) tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
    raise(sig);
}

}  // namespace

void SaveTerminalModes() {
    g_ttyFd = STDOUT_FILENO;
    if (tcgetattr(g_ttyFd, &g_savedTermios) != 0) g_ttyFd = STDIN_FILENO;
    g_haveTermios = g_ttyFd == STDOUT_FILENO || tcgetattr(g_ttyFd, &g_savedTermios) == 0 ? 1 : 0;
}

void RestoreTerminalModes() {
    if (g_haveTermios) tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
    g_haveTermios = 0;
}

TerminalSignals::TerminalSignals(int wake_fd, std::string_view reset) {
    static_assert(std::extent_v<decltype(old_quit_)> == std::size(kQuitSignals));
    static_assert(std::extent_v<decltype(old_fatal_)> == std::size(kFatalSignals));
    g_resetLength = std::min(reset.size(), sizeof g_reset);
    std::memcpy(g_reset, reset.data(), g_resetLength);
    g_wakeFd = wake_fd;
    g_quit = 0;
    g_quitSignal = 0;

    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnQuitSignal;
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &sa, &old_quit_[i]);

    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnFatalSignal;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &sa, &old_fatal_[i]);

    std::memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_sigaction = OnWinch;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGWINCH, nullptr, &g_ncursesWinch);
    sigaction(SIGWINCH, &sa, &old_winch_);
}

TerminalSignals::~TerminalSignals() {
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
        sigaction(kQuitSignals[i], &old_quit_[i], nullptr);
    for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &old_fatal_[i], nullptr);
    sigaction(SIGWINCH, &old_winch_, nullptr);
    g_wakeFd = -1;
    g_haveTermios = 0;
}

bool TerminalSignals::QuitRequested() {
    return g_quit != 0;
}

int TerminalSignals::QuitSignal() {
    return g_quitSignal;
}

void TerminalSignals::RequestQuit() {
    g_quit = 1;
}

void TerminalSignals::ClearQuit() {
    g_quit = 0;
}

}  // namespace gt
