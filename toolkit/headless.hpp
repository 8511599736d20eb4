// The backend for tests: frames, beeps and input stay in memory, and the clock moves only when
// the program waits on it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "toolkit/backend.hpp"

namespace gt {

class HeadlessBackend : public Backend {
  public:
    void Present(const Grid& grid) override;
    // Input pushed is there at once; with none, the wait is over (a test's ManualClock has
    // already moved through it). Waiting for ever with nothing to come is the end of input.
    bool Wait(int timeout_ms) override;
    std::optional<Event> Read() override;
    void Beep() override { ++beeps; }

    void Push(const Event& event) { input.push_back(event); }

    Grid last;                         // the frame on show
    std::uint64_t presents = 0;        // frames presented
    std::uint64_t changed_frames = 0;  // frames that differed from the one before
    std::vector<Grid> history;         // every changed frame, when record_history is set
    bool record_history = false;
    int beeps = 0;
    std::deque<Event> input;
    bool input_ended = false;  // a wait without limit found nothing: the loop was told to end
};

// A clock that moves only when the program waits on it: asking how long until a moment means
// the wait has passed, so the event loop runs through its ticks and frames without sleeping. A
// wait ends early at a moment given to `At`, whose action runs then (a test feeds input at a
// given time that way); `on_tick`, if set, runs at each tick reached.
class ManualClock : public Clock {
  public:
    std::int64_t Now() override { return now; }
    int MillisecondsTo(std::int64_t when) override;

    // Runs `action` when the clock reaches `when` (ns) in a wait.
    void At(std::int64_t when, std::function<void()> action) {
        scheduled.emplace(when, std::move(action));
    }
    // Moves the clock on by `ns` as a wait would (the actions and tick hooks on the way run).
    void Advance(std::int64_t ns) { MillisecondsTo(now + ns); }

    std::int64_t now = 0;
    std::function<void(std::uint64_t)> on_tick;
    std::multimap<std::int64_t, std::function<void()>> scheduled;
};

}  // namespace gt
