#include "toolkit/headless.hpp"

namespace gt {

void HeadlessBackend::Present(const Grid& grid) {
    ++presents;
    if (grid == last) return;
    ++changedFrames;
    last = grid;
    if (recordHistory) history.push_back(grid);
}

std::optional<Event> HeadlessBackend::Wait(int /*timeout_ms*/) {
    if (input.empty()) return std::nullopt;
    Event e = input.front();
    input.pop_front();
    return e;
}

}  // namespace gt
