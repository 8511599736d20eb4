// The backend for tests: frames, beeps and input stay in memory, and the clock moves only when
// the test says so.
#pragma once

#include <deque>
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

// A clock that ticks only when the test advances it.
class ManualClock : public Clock {
  public:
    std::uint64_t Ticks() override { return ticks; }
    // Never waits: a test advances the clock itself.
    int MillisecondsUntil(std::uint64_t /*tick*/) override { return 0; }
    std::uint64_t ticks = 0;
};

}  // namespace gt
