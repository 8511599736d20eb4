// Drawing what is on show into the 80 x 25 cell grid. The renderer only reads the model.
#pragma once

#include "toolkit/grid.hpp"
#include "toolkit/model.hpp"

namespace gt {

// The whole screen drawn anew.
void RenderView(const ScreenView& view, Grid& grid);
// The same drawing confined to an area: inside it every cell gets the writes a whole render
// would give it, in the same order; outside it nothing changes.
void RenderViewArea(const ScreenView& view, const CellArea& area, Grid& grid);

}  // namespace gt
