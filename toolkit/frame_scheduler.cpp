#include "toolkit/frame_scheduler.hpp"

namespace gt {

void FrameScheduler::Pace(Clock& clock, const Grid& on_show) {
    clock_ = &clock;
    on_show_ = on_show;
    have_shown_ = true;
    held_until_ = clock.Now();
}

void FrameScheduler::Show(Grid& grid, int holds, std::int64_t at) {
    backend_.Present(grid);
    on_show_ = grid;  // a Grid is an array of cells: a move would copy it all the same
    have_shown_ = true;
    held_until_ = at + holds * kFrameNs;
}

void FrameScheduler::Submit(const Grid& grid) {
    if (clock_ == nullptr) {
        backend_.Present(grid);
        return;
    }
    if (stale_) {
        dropped_ = true;
        return;
    }
    if (!queue_.empty()) {
        Frame& tail = queue_.back();
        if (tail.grid == grid) {
            ++tail.holds;
        } else if (queue_.size() >= kMaxQueued) {
            // A handler painting without end: its passing states merge, their time kept.
            tail.grid = grid;
            ++tail.holds;
        } else {
            queue_.push_back(Frame{grid, 1});
        }
        return;
    }
    const std::int64_t now = clock_->Now();
    if (have_shown_ && on_show_ == grid) {
        // Unchanged: it stands for a moment only while the frame on show is still held.
        if (now < held_until_) held_until_ += kFrameNs;
        return;
    }
    if (now >= held_until_) {
        // Nothing is held and no input waits: the first moment goes on show at once, and what
        // the handler does after it (a file read, say) does not delay the answer.
        backend_.Present(grid);
        on_show_ = grid;
        have_shown_ = true;
        held_until_ = now + kFrameNs;
        return;
    }
    queue_.push_back(Frame{grid, 1});
}

void FrameScheduler::Overtake(bool more) {
    if (clock_ == nullptr) return;
    if (!queue_.empty()) {
        queue_.clear();
        dropped_ = true;
    }
    held_until_ = clock_->Now();
    stale_ = more;
}

void FrameScheduler::Settle(const Grid& newest) {
    stale_ = false;
    if (clock_ == nullptr || !dropped_) return;
    dropped_ = false;
    if (queue_.empty() && !(have_shown_ && on_show_ == newest)) queue_.push_back(Frame{newest, 1});
}

std::optional<std::int64_t> FrameScheduler::NextDue() const {
    if (queue_.empty()) return std::nullopt;
    return held_until_;
}

std::optional<std::int64_t> FrameScheduler::PresentDue() {
    if (clock_ == nullptr || queue_.empty()) return std::nullopt;
    const std::int64_t now = clock_->Now();
    if (now < held_until_) return held_until_;
    // Frames are held from when they are shown: a late wake-up shifts what follows, so no
    // frame is cut short.
    Frame& head = queue_.front();
    Show(head.grid, head.holds, now);
    queue_.pop_front();
    if (queue_.empty()) return std::nullopt;
    return held_until_;
}

}  // namespace gt
