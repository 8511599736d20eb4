#include "toolkit/headless.hpp"

#include <climits>

namespace gt {

void HeadlessBackend::Present(const Grid& grid) {
    ++presents;
    if (grid == last) return;
    ++changed_frames;
    last.CopyCells(grid, CellArea{});
    last.cursor = grid.cursor;
    if (record_history) history.push_back(grid);
}

bool HeadlessBackend::Wait(int timeout_ms) {
    if (input.empty() && timeout_ms < 0) input_ended = true;
    return !input.empty() || input_ended;
}

std::optional<Event> HeadlessBackend::Read() {
    if (input.empty()) {
        if (!input_ended) return std::nullopt;
        input_ended = false;
        return QuitEvent{};
    }
    Event e = input.front();
    input.pop_front();
    return e;
}

int ManualClock::MillisecondsTo(std::int64_t when) {
    // Moves to `when`, stopping at each tick on the way for its hook and at the first moment
    // something was scheduled for.
    if (when == INT64_MAX && scheduled.empty() && !on_tick) return INT_MAX;
    while (now < when) {
        std::int64_t next = when;
        if (!scheduled.empty()) next = std::min(next, scheduled.begin()->first);
        const std::uint64_t tick = TicksAt(now) + 1;
        if (on_tick) next = std::min(next, StartOfTick(tick));
        if (next == INT64_MAX) return INT_MAX;
        now = std::max(now, next);
        bool acted = false;
        if (on_tick && TicksAt(now) >= tick) {
            on_tick(tick);
            acted = true;
        }
        while (!scheduled.empty() && scheduled.begin()->first <= now) {
            auto action = std::move(scheduled.begin()->second);
            scheduled.erase(scheduled.begin());
            action();
            acted = true;
        }
        if (acted) break;  // the wait ends here, as a poll does when input may have arrived
    }
    return 0;
}

}  // namespace gt
