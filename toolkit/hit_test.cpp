/*
 * Turns a screen cell into what lies there: a menu title, a part of the window frame, or a control
 * with the list item, scroll bar part or caret position under the mouse. `HitTest` picks the
 * target, and the two helpers add the details for lists and text fields. It changes no state;
 * acting on the result is left to the caller.
 */
#include "toolkit/hit_test.hpp"

#include <algorithm>

#include "toolkit/menus.hpp"

namespace gt {
namespace {

Hit OnList(const Control& c, const Rect& inner, int row, int col) {
    Hit hit;
    if (HasScrollBar(c)) {
        const Rect bar = ScrollBarRect(inner);
        if (Contains(bar, row, col)) {
            hit.bar = ScrollPartAt(bar, row);
            return hit;
        }
    }
    if (Contains(inner, row, col)) {
        // With `top` at 5, a click two rows below the first inner row means item 7. Below the last
        // item `hit.item` keeps its default.
        const int item = c.top + (row - inner.row);
        if (item < static_cast<int>(c.items.size())) hit.item = item;
    }
    return hit;
}

Hit OnTextField(const Control& c, const Rect& inner, int row, int col) {
    Hit hit;
    // A click on the left border counts as column 0; clamping before the cast keeps a negative
    // distance from becoming a huge unsigned one.
    const std::size_t along = static_cast<std::size_t>(std::max(0, col - inner.col));
    if (!c.def->multiLine) {
        // With 10 characters scrolled off, a click 4 cells in gives caret 14, or the end of a
        // shorter text.
        hit.caret = std::min(along + static_cast<std::size_t>(c.scroll), c.text.size());
        return hit;
    }
    if (HasScrollBar(c)) {
        const Rect bar = ScrollBarRect(inner);
        if (Contains(bar, row, col)) {
            hit.bar = ScrollPartAt(bar, row);
            return hit;
        }
    }
    const std::vector<LineSpan> lines = WrapText(c.text, TextAreaWidth(c));
    // Clicks on a border row or below the text go to the nearest line. The clamp needs at least
    // one line from `WrapText`.
    const int line = std::clamp(c.top + (row - inner.row), 0, static_cast<int>(lines.size()) - 1);
    hit.caret = lines[line].start + std::min(along, lines[line].length);
    return hit;
}

}  // namespace

Hit HitTest(const LoadedScreen& s, int row, int col) {
    const ScreenDef& def = *s.def;
    if (const int t = TitleAt(def, row, col); t >= 0) return Hit{HitKind::MenuTitle, t};
    if (def.frame == FrameStyle::Sizable) {
        if (Contains(ControlBoxRect(def), row, col)) return Hit{HitKind::ControlMenuBox};
        if (Contains(SizeBoxesRect(def), row, col)) return Hit{HitKind::SizeBoxes};
    }
    // The last drawn wins.
    for (int i = static_cast<int>(s.controls.size()) - 1; i >= 0; --i) {
        const Control& c = s.controls[i];
        const ControlKind kind = c.def->kind;
        // Skipped controls let the click through to whatever they cover. A disabled control is
        // still hit, and so shields those beneath it.
        if (kind == ControlKind::Label || kind == ControlKind::Timer || !c.visible) continue;
        const Rect r = ScreenRect(def, *c.def);
        if (!Contains(r, row, col)) continue;
        const Rect inner = InnerRect(r, IsBoxed(*c.def));
        Hit hit;
        if (kind == ControlKind::ListBox) hit = OnList(c, inner, row, col);
        if (kind == ControlKind::TextField) hit = OnTextField(c, inner, row, col);
        // Set after the helpers, since each returns a fresh `Hit` that would overwrite these
        // fields.
        hit.kind = HitKind::Control;
        hit.index = i;
        return hit;
    }
    return {};
}

}  // namespace gt
