// The menu bar, its drop-down boxes and a sizable frame's control menu: what is open, and what a
// key or a click does to it. Forms carries out the command an item names.
#pragma once

#include <cstddef>
#include <vector>

#include "toolkit/events.hpp"
#include "toolkit/model.hpp"

namespace gt {

// What a key or a click on an open menu leaves to do.
struct MenuOutcome {
    bool close = false;                  // the menu closes
    const MenuDef* carry_out = nullptr;  // and this item's command runs (it closes too)
};

// The entries of a level of the open menu (level 0: the bar); nothing when none is open there.
const std::vector<MenuDef>* MenuItems(const ScreenDef& def, const MenuState& menu,
                                      std::size_t level);
// The box of an open level (1 and deeper); items stand on rows row + 1 ...
Rect MenuBoxRect(const ScreenDef& def, const MenuState& menu, std::size_t level);
// The bar title at a cell, or -1.
int TitleAt(const ScreenDef& def, int row, int col);
// The bar title with a given access key (lower case), or -1.
int TitleWithAccessKey(const ScreenDef& def, char key);

MenuOutcome MenuKey(const ScreenDef& def, MenuState& menu, const KeyEvent& key);
MenuOutcome MenuClick(const ScreenDef& def, MenuState& menu, int row, int col);

}  // namespace gt
