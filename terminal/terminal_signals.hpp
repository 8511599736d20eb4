// Signals while the terminal is in use. Quit requests (SIGINT, SIGTERM, SIGHUP) and resizes only
// set a flag and write a byte to the wake pipe, so that the event loop's poll returns and acts on
// them; a fatal signal puts the terminal back (its reset sequence and the modes it was found in),
// then the process dies of it as it would have.
#pragma once

#include <signal.h>

#include <string_view>

namespace gt {

// The terminal's modes as found, kept for the fatal-signal path: taken before ncurses changes
// them. Put back by RestoreTerminalModes when the set-up fails halfway.
void SaveTerminalModes();
void RestoreTerminalModes();

class TerminalSignals {
  public:
    // Installs the handlers. `wake_fd` is the pipe's write end: 'q' for a quit request, 'w' for a
    // resize (after ncurses' own handler has noted it). `reset` is written as it stands by a
    // fatal-signal handler, which can compute nothing; at most 1 KiB of it is kept.
    TerminalSignals(int wake_fd, std::string_view reset);
    // The handlers found before, and the saved modes forgotten.
    ~TerminalSignals();
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // Whether a quit signal came (or RequestQuit was called) since the last ClearQuit.
    static bool QuitRequested();
    // The quit signal that came since the handlers were installed, or 0; it outlives them, so
    // that the program can end by it after the terminal is given back.
    static int QuitSignal();
    static void RequestQuit();
    static void ClearQuit();

  private:
    // The actions found before, put back by the destructor; no handler reads them.
    struct sigaction old_quit_[3];   // SIGINT, SIGTERM, SIGHUP
    struct sigaction old_fatal_[5];  // SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL
    struct sigaction old_winch_;
};

}  // namespace gt
