#include "toolkit/layout.hpp"

#include <algorithm>
#include <cctype>

namespace gt {

Caption ParseCaption(std::string_view caption) {
    Caption out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            if (caption[i + 1] == '&') {  // "&&" shows one ampersand
                out.text += '&';
                ++i;
                continue;
            }
            if (out.access_pos < 0) out.access_pos = static_cast<int>(out.text.size());
            continue;
        }
        out.text += caption[i];
    }
    return out;
}

char AccessKey(std::string_view caption) {
    const Caption c = ParseCaption(caption);
    if (c.access_pos < 0) return 0;
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c.text[c.access_pos])));
}

char AccessKeyOf(char32_t ch) {
    if (ch < 0x80) return static_cast<char>(std::tolower(static_cast<int>(ch)));
    return 0;
}

Rect WindowRect(const ScreenDef& def) {
    if (def.maximised) return Rect{0, 0, kScreenRows, kScreenCols};
    return def.window;
}

int ClientRow(const ScreenDef& def) {
    // One row for the frame, and one more for the menu bar only when the screen has titles; adding
    // a first title therefore shifts the controls down a row.
    return WindowRect(def).row + 1 + (def.menu.empty() ? 0 : 1);
}
int ClientCol(const ScreenDef& def) {
    return WindowRect(def).col + 1;
}

Rect ScreenRect(const ScreenDef& def, const ControlDef& control) {
    return Rect{ClientRow(def) + control.rect.row, ClientCol(def) + control.rect.col,
                control.rect.height, control.rect.width};
}

int MenuBarRow(const ScreenDef& def) {
    return WindowRect(def).row + 1;
}

std::vector<TitleSpan> MenuBarLayout(const ScreenDef& def) {
    std::vector<TitleSpan> spans;
    // Title spans touch each other, each two cells wider than its text. With the window at column
    // 0, "&File" and "&Edit" get columns 2 to 7 and 8 to 13.
    int col = WindowRect(def).col + 2;
    for (const MenuDef& title : def.menu) {
        const int width = static_cast<int>(ParseCaption(title.caption).text.size()) + 2;
        spans.push_back({col, width});
        col += width;
    }
    return spans;
}

namespace {

const std::vector<MenuDef>& ItemsAt(const ScreenDef& def, const std::vector<int>& path,
                                    std::size_t level) {
    const std::vector<MenuDef>* items = &def.menu;
    // The path is followed without bounds checks, so it must hold a valid index for each level
    // above the one asked for.
    for (std::size_t l = 0; l < level; ++l) items = &(*items)[path[l]].items;
    return *items;
}

}  // namespace

Rect DropDownRect(const ScreenDef& def, const std::vector<int>& path, std::size_t level) {
    const std::vector<MenuDef>& items = ItemsAt(def, path, level);
    int widest = 0;
    bool any_submenu = false;
    for (const MenuDef& item : items) {
        widest = std::max(widest, static_cast<int>(ParseCaption(item.caption).text.size()));
        any_submenu = any_submenu || !item.items.empty();
    }
    Rect r;
    r.width = widest + 4 + (any_submenu ? 2 : 0);
    r.height = static_cast<int>(items.size()) + 2;
    if (level == 1) {
        r.row = MenuBarRow(def) + 1;
        r.col = MenuBarLayout(def)[path[0]].col;
    } else {
        const Rect parent = DropDownRect(def, path, level - 1);
        r.row = parent.row + path[level - 1];
        r.col = parent.col + parent.width - 1;
    }
    r.col = std::clamp(r.col, 0, std::max(0, kScreenCols - r.width));
    r.row = std::clamp(r.row, 0, std::max(0, kScreenRows - r.height));
    return r;
}

Rect MessageBoxRect(const MessageBoxState& box) {
    int widest = static_cast<int>(box.title.size()) + 6;
    for (const std::string& line : box.lines) {
        widest = std::max(widest, static_cast<int>(line.size()) + 4);
    }
    Rect r;
    // The lower limit of 14 leaves room for the 8-cell button. A longest line of 30 characters
    // under a short title gives a width of 34.
    r.width = std::clamp(widest, 14, kScreenCols);
    r.height = std::min(static_cast<int>(box.lines.size()) + 7, kScreenRows);
    r.row = (kScreenRows - r.height) / 2;
    r.col = (kScreenCols - r.width) / 2;
    return r;
}

Rect MessageBoxButton(const MessageBoxState& box) {
    const Rect r = MessageBoxRect(box);
    // Three rows ending just above the box's last row, centred across its width.
    return Rect{r.row + r.height - 4, r.col + (r.width - 8) / 2, 3, 8};
}

Rect InnerRect(const Rect& outer, bool boxed) {
    if (!boxed) return outer;
    return Rect{outer.row + 1, outer.col + 1, std::max(0, outer.height - 2),
                std::max(0, outer.width - 2)};
}

int TextAreaWidth(const Control& field) {
    const Rect inner = InnerRect(field.def->rect, IsBoxed(*field.def));
    return std::max(1, inner.width - (field.def->v_scroll ? 1 : 0));
}

Rect ControlBoxRect(const ScreenDef& def) {
    const Rect w = WindowRect(def);
    return Rect{w.row, w.col + 1, 1, 3};
}

Rect SizeBoxesRect(const ScreenDef& def) {
    const Rect w = WindowRect(def);
    // Six cells that end one short of the right corner: in a window 80 wide at column 0, columns
    // 73 to 78.
    return Rect{w.row, w.col + w.width - 7, 1, 6};
}

Rect ControlMenuRect(const ScreenDef& def) {
    const Rect box = ControlBoxRect(def);
    // The size is fixed at one item row between two frame rows, and 9 columns for "Close" plus 4;
    // it has to change along with the control menu's entries.
    return Rect{box.row + 1, box.col, 3, 9};
}

bool HasScrollBar(const Control& control) {
    const ControlDef& d = *control.def;
    if (d.kind == ControlKind::ListBox) {
        return static_cast<int>(control.items.size()) > InnerRect(d.rect, true).height;
    }
    return d.kind == ControlKind::TextField && d.multi_line && d.v_scroll;
}

Rect ScrollBarRect(const Rect& inner) {
    return Rect{inner.row, inner.col + inner.width - 1, inner.height, 1};
}

ScrollPart ScrollPartAt(const Rect& bar, int row) {
    if (row == bar.row) return ScrollPart::LineUp;
    if (row == bar.row + bar.height - 1) return ScrollPart::LineDown;
    // The track is split at the bar's middle, not at the thumb. For a bar at row 5 with height 8,
    // rows 6 to 8 page up and rows 9 to 11 page down.
    return row < bar.row + bar.height / 2 ? ScrollPart::PageUp : ScrollPart::PageDown;
}

int ScrollStep(ScrollPart part, int height) {
    // A page is one line less than the height, so one line of the old view stays on show; a height
    // of 1 still moves.
    const int page = std::max(1, height - 1);
    switch (part) {
        case ScrollPart::LineUp:
            return -1;
        case ScrollPart::LineDown:
            return 1;
        case ScrollPart::PageUp:
            return -page;
        case ScrollPart::PageDown:
            return page;
        case ScrollPart::None:
            break;
    }
    return 0;
}

int ThumbCell(int track_cells, int first, int shown, int total) {
    if (track_cells <= 0 || total <= shown) return -1;
    const int max_first = total - shown;
    const int thumb = (first * (track_cells - 1) + max_first / 2) / max_first;
    return std::clamp(thumb, 0, track_cells - 1);
}

}  // namespace gt
