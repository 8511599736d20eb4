#include "toolkit/headless.hpp"

namespace gt {

void HeadlessBackend::Present(const Grid& grid) {
    ++presents;
    // Rows the toolkit has not written since its last frame still match the frame on show.
    const std::uint32_t rows = grid.TouchedRows();
    if (grid.cursor == last.cursor && grid.RowsEqual(last, rows)) return;
    ++changedFrames;
    last.CopyRows(grid, rows);
    last.cursor = grid.cursor;
    if (recordHistory) history.push_back(grid);
}

std::optional<Event> HeadlessBackend::Wait(int /*timeout_ms*/) {
    if (input.empty()) return std::nullopt;
    Event e = input.front();
    input.pop_front();
    return e;
}

}  // namespace gt
