#include "toolkit/mouse_target.hpp"

#include <algorithm>

#include "toolkit/menus.hpp"

namespace gt {
namespace {

MouseTarget OnList(const Control& c, const Rect& inner, int row, int col) {
    MouseTarget target;
    // The bar lies in the last column of the inner area, so it must be tested before the items or
    // a click on it would pick one.
    if (HasScrollBar(c)) {
        const Rect bar = ScrollBarRect(inner);
        if (Contains(bar, row, col)) {
            target.bar = ScrollPartAt(bar, row);
            return target;
        }
    }
    if (Contains(inner, row, col)) {
        // With top at 5, the third inner row is item 7. Blank rows below the last item leave the
        // item at -1, as does the list's frame.
        const int item = c.top + (row - inner.row);
        if (item < static_cast<int>(c.items.size())) target.item = item;
    }
    return target;
}

MouseTarget OnTextField(const Control& c, const Rect& inner, int row, int col) {
    MouseTarget target;
    const std::size_t along = static_cast<std::size_t>(std::max(0, col - inner.col));
    if (!c.def->multi_line) {
        target.caret = std::min(along + static_cast<std::size_t>(c.scroll), c.text.size());
        return target;
    }
    if (HasScrollBar(c)) {
        const Rect bar = ScrollBarRect(inner);
        if (Contains(bar, row, col)) {
            target.bar = ScrollPartAt(bar, row);
            return target;
        }
    }
    const std::vector<LineSpan> lines = WrapText(c.text, TextAreaWidth(c));
    const int line = std::clamp(c.top + (row - inner.row), 0, static_cast<int>(lines.size()) - 1);
    target.caret = lines[line].start + std::min(along, lines[line].length);
    return target;
}

}  // namespace

MouseTarget TargetAt(const LoadedScreen& s, int row, int col) {
    const ScreenDef& def = *s.def;
    if (const int t = TitleAt(def, row, col); t >= 0) return MouseTarget{TargetKind::MenuTitle, t};
    if (def.frame == FrameStyle::Sizable) {
        if (Contains(ControlBoxRect(def), row, col)) return MouseTarget{TargetKind::ControlMenuBox};
        if (Contains(SizeBoxesRect(def), row, col)) return MouseTarget{TargetKind::SizeBoxes};
    }
    // The last drawn wins.
    for (int i = static_cast<int>(s.controls.size()) - 1; i >= 0; --i) {
        const Control& c = s.controls[i];
        const ControlKind kind = c.def->kind;
        // Labels are drawn last, yet a click passes through them to the control beneath; hidden
        // controls are passed over too.
        if (kind == ControlKind::Label || kind == ControlKind::Timer || !c.visible) continue;
        const Rect r = ScreenRect(def, *c.def);
        if (!Contains(r, row, col)) continue;
        const Rect inner = InnerRect(r, IsBoxed(*c.def));
        MouseTarget target;
        if (kind == ControlKind::ListBox) target = OnList(c, inner, row, col);
        if (kind == ControlKind::TextField) target = OnTextField(c, inner, row, col);
        target.kind = TargetKind::Control;
        target.index = i;
        return target;
    }
    return {};
}

}  // namespace gt
