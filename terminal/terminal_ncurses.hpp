// The real terminal, through ncurses: copies the toolkit's 80 x 25 grid to the screen (centred,
// only the cells that changed) and reads keys, mouse presses, resizes and termination signals,
// which the key decoder turns into events.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "toolkit/backend.hpp"
#include "toolkit/printer.hpp"

namespace gt {

class TerminalBackend : public Backend, public Interrupt {
  public:
    // Sets the terminal up. When it cannot be used (unknown TERM, no terminal database) the
    // terminal is left untouched and `error` says why.
    static std::unique_ptr<TerminalBackend> Create(std::string& error);

    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void Present(const Grid& grid) override;
    bool Wait(int timeout_ms) override;
    std::optional<Event> Read() override;
    void Beep() override;

    // For a wait inside a handler (the printer's): the terminal's input and the signal pipe;
    // keys other than Ctrl+C stay queued for Wait.
    std::vector<int> InterruptFds() override;
    bool QuitRequested() override;

    // Gives the terminal back as it was found (the destructor does the same); later calls do
    // nothing, so a report can be printed on the restored terminal while the object lives on.
    void Close();

    // The signal (SIGINT, SIGTERM, SIGHUP) that asked the program to end, or 0: after Close,
    // the program ends by it, so that whoever started it sees it was stopped.
    int QuitSignal() const;

    struct Impl;

  private:
    TerminalBackend();
    std::unique_ptr<Impl> impl_;
};

}  // namespace gt
