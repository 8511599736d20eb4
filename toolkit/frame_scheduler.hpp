// Frames between the toolkit and the backend. Every moment a handler paints is a frame; while
// the event loop runs they are presented in order and each kept on show for at least one
// terminal frame (1/60 s): a frame that finds nothing held goes on show at once, the ones after
// it are queued and presented by the loop when the wait deadline it sets has passed, never by
// sleeping. Input overtakes them: frames it made stale are dropped, and the newest state is
// presented at once.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "toolkit/backend.hpp"

namespace gt {

class FrameScheduler {
  public:
    static constexpr std::int64_t kFrameNs = 1000000000 / 60;  // one terminal frame at 60 Hz
    static constexpr std::size_t kMaxQueued = 64;              // about a second of frames

    explicit FrameScheduler(Backend& backend) : backend_(backend) {}

    // From now on frames are paced on `clock` (the event loop runs); before that, each frame is
    // presented as it is made, so that a test driving the toolkit by hand sees every one.
    void Pace(Clock& clock, const Grid& on_show);

    // A moment of the model: `grid` is what the screen shows now. A moment that changes
    // nothing holds the frame before it on show one frame longer, as a handler writing the
    // same text again and again keeps it on show while it writes.
    void Submit(const Grid& grid);

    // Input is about to be handled. Queued frames show states it overtakes, and the frame on
    // show need be held no longer. `more`: further input follows at once, so the frames this
    // input makes are stale before they are shown and are not kept either.
    void Overtake(bool more);
    // After input: makes sure the newest state reaches the screen even if every frame that
    // showed it was dropped as stale.
    void Settle(const Grid& newest);

    // Presents the frames whose time has come. Returns when the next queued frame is due (ns on
    // the clock), or nothing when none is queued.
    std::optional<std::int64_t> PresentDue();
    std::optional<std::int64_t> NextDue() const;

    // The program ends: nothing queued is shown any more.
    void Drop() { queue_.clear(); }

  private:
    struct Frame {
        Grid grid;
        int holds = 1;  // frames it stays on show
    };
    void Show(Grid& grid, int holds, std::int64_t at);

    Backend& backend_;
    Clock* clock_ = nullptr;
    std::deque<Frame> queue_;  // oldest first
    Grid on_show_;
    bool have_shown_ = false;
    std::int64_t held_until_ = 0;  // the frame on show stays until then
    bool stale_ = false;           // frames made now are overtaken before they can be shown
    bool dropped_ = false;         // a frame was dropped since the newest one was shown
};

}  // namespace gt
