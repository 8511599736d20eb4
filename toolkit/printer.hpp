// The printer behind PrintLine: a device or a file, written without ever blocking the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gt {

class Printer {
  public:
    virtual ~Printer() = default;
    // The text and CR LF; failures are run-time errors ("Device unavailable", ...).
    virtual void PrintLine(std::string_view text) = 0;
};

// What a wait inside a handler watches besides its own device, so that the user can still end
// the program while it waits: the terminal's input and the wake-up of the quit signals. The
// terminal backend provides it.
class Interrupt {
  public:
    virtual ~Interrupt() = default;
    // Descriptors to watch for reading; when one is ready, ask QuitRequested.
    virtual std::vector<int> InterruptFds() = 0;
    // Takes in what is ready on those descriptors. True when the user asked to end the program
    // (Ctrl+C, SIGINT, SIGTERM, SIGHUP) or the terminal is gone; any other input stays queued
    // for the event loop.
    virtual bool QuitRequested() = 0;
};

// Thrown by a printer whose wait was cut short by a request to quit. PrintLine of the toolkit
// turns it into EndProgram.
struct PrintInterrupted {};

// Appends to a device or a file, opened for each line. The open never waits (a FIFO without a
// reader, a serial line without carrier); a printer that takes no data for `timeout` gives
// "Device timeout", one that cannot be opened "Device unavailable", and so does one that turns
// out to be a file it must never write into.
class DevicePrinter : public Printer {
  public:
    static constexpr std::chrono::milliseconds kTimeout{5000};

    explicit DevicePrinter(std::string path, std::chrono::milliseconds timeout = kTimeout,
                           Interrupt* interrupt = nullptr)
        : path_(std::move(path)), timeout_(timeout), interrupt_(interrupt) {}

    // Where the wait for a slow printer looks for a request to quit (nullptr: nowhere).
    void WatchForQuit(Interrupt* interrupt) { interrupt_ = interrupt; }

    // Whether the file with this device and inode must not be printed into. Asked of what each
    // open gave, before anything is written, so that no path (a link re-pointed since start-up,
    // /proc/self/fd/N) leads the lines into it.
    using Forbidden = std::function<bool(dev_t, ino_t)>;
    void RefuseToWriteInto(Forbidden forbidden) { forbidden_ = std::move(forbidden); }

    void PrintLine(std::string_view text) override;

  private:
    void WaitUntilWritable(int fd, std::chrono::steady_clock::time_point deadline,
                           bool& poll_trusted);

    std::string path_;
    std::chrono::milliseconds timeout_;
    Interrupt* interrupt_;
    Forbidden forbidden_;
};

}  // namespace gt
