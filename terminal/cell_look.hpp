// How a cell's text-mode colours (the 16 of grid.hpp) are shown on a terminal with 16, 8 or no
// colours: a pure function, so that it is tested from a table without a terminal.
#pragma once

namespace gt {

struct CellLook {
    bool colour = false;  // false: the terminal has no colours, and fore and back mean nothing
    short fore = 0;       // curses colour numbers
    short back = 0;
    bool bold = false;
    bool reverse = false;
    // With no colour pair left for fore and back, the default pair stands in, reversed when the
    // background is the lighter colour.
    bool reverse_without_pair = false;
};

// `colours`: how many the terminal has (0 when it has none).
CellLook LookOf(int fore, int back, int colours);

}  // namespace gt
