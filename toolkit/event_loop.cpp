// The event loop: waiting in poll for input, the next frame due or the next tick that cannot run
// late; input handled before its frame is presented; ticks that changed nothing run late.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <variant>

#include "toolkit/forms.hpp"

namespace gt {

bool Forms::HasTimers() const {
    for (const auto& [name, s] : loaded_) {
        for (const Control& c : s->controls) {
            if (c.def->kind == ControlKind::Timer && c.enabled && c.intervalTicks > 0) return true;
        }
    }
    return false;
}

namespace {
constexpr std::uint64_t kNoTick = UINT64_MAX;
}  // namespace

std::uint64_t Forms::NextTimerTick(std::uint64_t done) const {
    std::uint64_t next = kNoTick;
    for (const auto& [name, s] : loaded_) {
        for (std::size_t i = 0; i < s->controls.size(); ++i) {
            const Control& c = s->controls[i];
            if (c.def->kind != ControlKind::Timer || !c.enabled || c.intervalTicks <= 0) continue;
            auto quiet = quietTimers_.find(std::make_pair(s.get(), i));
            if (quiet != quietTimers_.end() && quiet->second == activity_) continue;
            const auto n = static_cast<std::uint64_t>(c.intervalTicks);
            next = std::min(next, done + (n - s->ticks % n));
        }
    }
    return next;
}

void Forms::CatchUp(std::uint64_t& done, std::uint64_t now, std::uint64_t onTime) {
    // Ticks left to run late run now, all of them and in order; after a stall (a suspended
    // process) past a tick that was to run on time, at most a second's worth more.
    while (done < std::min(now, onTime) && !ended_) {
        Tick();
        ++done;
    }
    const std::uint64_t behind = std::min<std::uint64_t>(now > done ? now - done : 0, 18);
    for (std::uint64_t i = 0; i < behind && !ended_; ++i) Tick();
    done = std::max(done, now);
}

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
    std::uint64_t done = clock.Ticks();
    while (!ended_) {
        // Wait for input, the next frame due, or the next tick that cannot run late.
        const bool timers = HasTimers() && !error_;
        const std::uint64_t onTime = timers ? NextTimerTick(done) : kNoTick;
        std::int64_t deadline = onTime == kNoTick ? INT64_MAX : Clock::StartOfTick(onTime);
        if (const auto due = scheduler_.NextDue()) deadline = std::min(deadline, *due);
        int timeout = clock.MillisecondsTo(deadline);
        if (timeout == INT_MAX) timeout = -1;
        const bool input = backend_.Wait(timeout);
        const std::uint64_t now = clock.Ticks();
        if (!timers) {
            done = now;  // no timer was waiting: nothing to catch up on
        } else if (input || now >= onTime) {
            CatchUp(done, now, onTime);  // ticks due come before the input that followed them
        }
        if (input) HandleInput();
        if (!ended_) scheduler_.PresentDue();
    }
    scheduler_.Drop();
    return exitStatus_;
}

}  // namespace gt
