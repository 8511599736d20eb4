// The event loop: waiting in poll for input, the next frame due or the next tick that cannot run
// late; input handled before its frame is presented; the ticks owed run before what follows.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <variant>

#include "toolkit/forms.hpp"

namespace gt {

void Forms::HandleInput() {
    // Everything at hand is handled before a frame is presented. A request to end comes ahead
    // of the input typed before it, as a terminal's interrupt key discards what was typed ahead.
    batch_.clear();
    while (auto event = backend_.Read()) {
        const auto* key = std::get_if<KeyEvent>(&*event);
        if (std::holds_alternative<QuitEvent>(*event) ||
            (key != nullptr && key->key == Key::CtrlC)) {
            batch_.assign(1, *event);
            break;
        }
        batch_.push_back(*event);
    }
    for (std::size_t i = 0; i < batch_.size() && !ended_; ++i) {
        scheduler_.Overtake(i + 1 < batch_.size());
        Dispatch(batch_[i]);
    }
    scheduler_.Settle(grid_);
}

int Forms::Run(Clock& clock) {
    scheduler_.Pace(clock, grid_);
    timers_.StartAt(clock.Ticks());
    while (!ended_) {
        // Wait for input, the next frame due, or the next tick that cannot run late.
        const bool timers = HasTimers() && !error_;
        const std::uint64_t on_time = timers ? timers_.NextOnTime(loaded_) : kNoTick;
        std::int64_t deadline = on_time == kNoTick ? INT64_MAX : Clock::StartOfTick(on_time);
        if (const auto due = scheduler_.NextDue()) deadline = std::min(deadline, *due);
        int timeout = clock.MillisecondsTo(deadline);
        if (timeout == INT_MAX) timeout = -1;
        const bool input = backend_.Wait(timeout);
        const std::uint64_t now = clock.Ticks();
        if (!timers) {
            timers_.NothingOwed(now);
        } else if (input || now >= on_time) {
            // Ticks due come before the input that followed them.
            const std::uint64_t owed = timers_.CatchUp(now, on_time);
            for (std::uint64_t i = 0; i < owed && !ended_; ++i) Tick();
        }
        if (input) HandleInput();
        if (!ended_) scheduler_.PresentDue();
    }
    scheduler_.Drop();
    return exit_status_;
}

}  // namespace gt
