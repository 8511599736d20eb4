// The sink the toolkit draws to and the source it reads input from. One implementation talks to
// a real terminal through ncurses; the headless one keeps everything in memory for tests.
#pragma once

#include <cstdint>
#include <optional>

#include "toolkit/events.hpp"
#include "toolkit/grid.hpp"

namespace gt {

class Backend {
  public:
    virtual ~Backend() = default;

    // Shows a frame at once: a real terminal is sent only the cells that changed since the frame
    // before. How long each frame stays on show is the frame scheduler's business; nothing here
    // waits.
    virtual void Present(const Grid& grid) = 0;

    // Waits until input can be read, at most `timeout_ms` milliseconds (-1: no limit). True when
    // there is input (or a request to end) to read, false when the time ran out.
    virtual bool Wait(int timeout_ms) = 0;

    // The next input event already at hand, without waiting; nothing once all is read. A request
    // to end the program (Ctrl+C, a termination signal) comes ahead of everything else.
    virtual std::optional<Event> Read() = 0;

    virtual void Beep() = 0;
};

// The system clock that paces the timers, 1193182 / 65536 ticks a second (about 18.2 Hz), and
// the frames, in nanoseconds since the clock started.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t Now() = 0;
    // Milliseconds from now until `when` (ns), rounded up so that a wait of this length never
    // ends early; 0 if it has passed.
    virtual int MillisecondsTo(std::int64_t when) = 0;

    std::uint64_t Ticks() { return TicksAt(Now()); }

    // The ticks reached at `ns`, and the first nanosecond of tick `tick` (the largest time there
    // is for ticks beyond it).
    static std::uint64_t TicksAt(std::int64_t ns);
    static std::int64_t StartOfTick(std::uint64_t tick);
};

class SteadyClock : public Clock {
  public:
    SteadyClock();
    std::int64_t Now() override;
    int MillisecondsTo(std::int64_t when) override;

  private:
    std::int64_t start_ns_;
};

}  // namespace gt
