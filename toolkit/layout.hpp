// Geometry shared by drawing and mouse hit-testing, so that a click lands where the eye sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_wrap.hpp"
#include "toolkit/grid.hpp"
#include "toolkit/model.hpp"

namespace gt {

// A caption without its "&" marker, and the position of the access key in it (-1: none).
struct Caption {
    std::string text;
    int access_pos = -1;
};
Caption ParseCaption(std::string_view caption);
// The access key of a caption, lower case; 0 when there is none.
char AccessKey(std::string_view caption);
// A typed character as an access key compares with AccessKey: lower case, 0 outside ASCII.
char AccessKeyOf(char32_t ch);

// The outer rectangle a screen occupies on the 80 x 25 screen.
Rect WindowRect(const ScreenDef& def);
// The top-left cell of the client area, in screen cells.
int ClientRow(const ScreenDef& def);
int ClientCol(const ScreenDef& def);
// A control's rectangle in screen cells.
Rect ScreenRect(const ScreenDef& def, const ControlDef& control);

// Menu bar titles: the screen column and width of each, on the bar row.
struct TitleSpan {
    int col = 0;
    int width = 0;
};
int MenuBarRow(const ScreenDef& def);
std::vector<TitleSpan> MenuBarLayout(const ScreenDef& def);

// A drop-down (or submenu) box: its outer rectangle; items stand on rows row + 1 ...
Rect DropDownRect(const ScreenDef& def, const std::vector<int>& path, std::size_t level);

// The message box and its OK button.
Rect MessageBoxRect(const MessageBoxState& box);
Rect MessageBoxButton(const MessageBoxState& box);

// Lists always stand in a box; other controls when their border says so.
inline bool IsBoxed(const ControlDef& d) {
    return d.kind == ControlKind::ListBox || d.border == Border::Single;
}
// Inner area of a boxed control (the whole rectangle when it has no box).
Rect InnerRect(const Rect& outer, bool boxed);
int TextAreaWidth(const Control& field);  // wrap width of a text field

// The control-menu box and the minimise / maximise boxes on a sizable frame's top row.
Rect ControlBoxRect(const ScreenDef& def);
Rect SizeBoxesRect(const ScreenDef& def);
// The control menu's drop-down box, below the control-menu box.
Rect ControlMenuRect(const ScreenDef& def);

// A vertical scroll bar: an arrow in its first and last cell, the track between them.
enum class ScrollPart { None, LineUp, LineDown, PageUp, PageDown };
// Whether a control draws a scroll bar in the right column of its inner area: a list whose
// items do not fit, a multi-line field that asks for one.
bool HasScrollBar(const Control& control);
Rect ScrollBarRect(const Rect& inner);
// What a click on the bar's row does.
ScrollPart ScrollPartAt(const Rect& bar, int row);
// How far that moves the first line on show.
int ScrollStep(ScrollPart part, int height);
// The track cell that holds the thumb, counted from the first track cell (-1: no thumb).
int ThumbCell(int track_cells, int first, int shown, int total);

// The cells a rectangle covers.
inline CellArea CellsOf(const Rect& r) {
    return CellArea{r.row, r.col, r.row + r.height, r.col + r.width};
}

inline bool Contains(const Rect& r, int row, int col) {
    return row >= r.row && row < r.row + r.height && col >= r.col && col < r.col + r.width;
}

}  // namespace gt
