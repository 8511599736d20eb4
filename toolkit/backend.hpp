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

    // Shows a painted frame. A real terminal sends only the cells that changed since the last
    // frame, and holds each frame on show for at least one terminal frame before the next, so
    // that a short-lived state (a field blanked and rewritten) can be seen.
    virtual void Present(const Grid& grid) = 0;

    // Waits for the next input event, at most `timeout_ms` milliseconds (-1: no limit). Returns
    // nothing when the time ran out.
    virtual std::optional<Event> Wait(int timeout_ms) = 0;

    virtual void Beep() = 0;

    // Terminal size in cells.
    virtual int rows() const = 0;
    virtual int cols() const = 0;
};

// The system clock that paces the timers: 1193182 / 65536 ticks a second (about 18.2 Hz).
class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::uint64_t Ticks() = 0;
    // Milliseconds from now until tick `tick` is reached (0 if it has been).
    virtual int MillisecondsUntil(std::uint64_t tick) = 0;
};

class SteadyClock : public Clock {
  public:
    SteadyClock();
    std::uint64_t Ticks() override;
    int MillisecondsUntil(std::uint64_t tick) override;

  private:
    std::int64_t start_ns_;
};

}  // namespace gt
