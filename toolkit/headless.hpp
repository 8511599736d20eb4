// The backend for tests: frames, beeps and input stay in memory, and the clock moves only when
// the test says so.
#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "toolkit/backend.hpp"

namespace gt {

class HeadlessBackend : public Backend {
  public:
    void Present(const Grid& grid) override;
    std::optional<Event> Wait(int timeout_ms) override;
    void Beep() override { ++beeps; }
    int rows() const override { return rows_; }
    int cols() const override { return cols_; }

    void Resize(int rows, int cols) {
        rows_ = rows;
        cols_ = cols;
    }
    void Push(const Event& event) { input.push_back(event); }

    Grid last;                        // the frame on show
    std::uint64_t presents = 0;       // frames presented
    std::uint64_t changedFrames = 0;  // frames that differed from the one before
    std::vector<Grid> history;        // every changed frame, when recordHistory is set
    bool recordHistory = false;
    int beeps = 0;
    std::deque<Event> input;

  private:
    int rows_ = kScreenRows;
    int cols_ = kScreenCols;
};

// A clock that moves only when the program waits on it: asking how long until a tick means the
// wait has passed, so the event loop runs through its ticks without sleeping. `onTick`, if set,
// runs at each tick reached, so that a test can feed input at a given moment.
class ManualClock : public Clock {
  public:
    std::uint64_t Ticks() override { return ticks; }
    int MillisecondsUntil(std::uint64_t tick) override {
        while (ticks < tick) {
            ++ticks;
            if (onTick) onTick(ticks);
        }
        return 0;
    }
    std::uint64_t ticks = 0;
    std::function<void(std::uint64_t)> onTick;
};

}  // namespace gt
