#include "terminal/cell_look.hpp"

// Only the colour numbers are taken from ncurses: nothing here calls it.
#include <curses.h>

#include "toolkit/grid.hpp"

namespace gt {
namespace {

// Text-mode colour numbers run blue, green, cyan, red...; curses numbers run red, green, yellow,
// blue...
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// How light a text-mode colour looks, for terminals without colour.
int Lightness(int colour) {
    if (colour == kBlack) return 0;
    if (colour < kLightGrey) return 1;
    if (colour == kDarkGrey) return 2;
    if (colour == kLightGrey) return 3;
    return 4;
}

}  // namespace

CellLook LookOf(int fore, int back, int colours) {
    fore &= 15;
    back &= 15;
    CellLook look;
    const bool lighter_behind = Lightness(back) > Lightness(fore);
    if (colours <= 0) {
        look.reverse = lighter_behind;
        look.bold = !lighter_behind && fore >= kDarkGrey;
        return look;
    }
    look.colour = true;
    if (colours >= 16) {
        look.fore = static_cast<short>(kCursesColour[fore & 7] + (fore & 8));
        look.back = static_cast<short>(kCursesColour[back & 7] + (back & 8));
    } else {
        // Bright foregrounds as bold, bright backgrounds as their dark partner.
        look.fore = kCursesColour[fore & 7];
        look.back = kCursesColour[back & 7];
        look.bold = (fore & 8) != 0;
    }
    look.reverse_without_pair = lighter_behind;
    return look;
}

}  // namespace gt
