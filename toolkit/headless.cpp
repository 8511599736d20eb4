#include "toolkit/headless.hpp"

namespace gt {

void HeadlessBackend::Present(const Grid& grid) {
    ++presents;
    // Cells the toolkit has not written since its last frame still match the frame on show.
    const CellArea touched = grid.Touched();
    if (grid.cursor == last.cursor && grid.SameCells(last, touched)) return;
    ++changedFrames;
    last.CopyCells(grid, touched);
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
