// What lies under the mouse pointer on the visible screen, found through the same geometry the
// renderer draws with.
#pragma once

#include <cstddef>

#include "toolkit/layout.hpp"
#include "toolkit/model.hpp"

namespace gt {

enum class TargetKind { Nothing, MenuTitle, ControlMenuBox, SizeBoxes, Control };

struct MouseTarget {
    TargetKind kind = TargetKind::Nothing;
    int index = -1;                     // the menu title, or the control
    ScrollPart bar = ScrollPart::None;  // a control's scroll bar
    int item = -1;                      // a list's item under the pointer, -1: none
    std::size_t caret = 0;              // a text field: where a click puts the caret
};

// The screen's own parts (menu bar, title-bar boxes) first, then the topmost control that is
// drawn there; labels take no clicks. A disabled control is still a target: it hides what lies
// below.
MouseTarget TargetAt(const LoadedScreen& screen, int row, int col);

}  // namespace gt
