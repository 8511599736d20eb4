#include "toolkit/routing.hpp"

#include <algorithm>
#include <cctype>

#include "toolkit/layout.hpp"
#include "toolkit/menus.hpp"
#include "toolkit/mouse_target.hpp"
#include "toolkit/text_edit.hpp"

namespace gt {
namespace {

// The rectangle of the definition will do, since the height does not depend on where the window
// stands.
int InnerHeight(const Control& c) {
    return InnerRect(c.def->rect, IsBoxed(*c.def)).height;
}

// The item a letter jumps to: the next one after the selection whose text begins with it.
int NextWithInitial(const Control& c, char want) {
    const int count = static_cast<int>(c.items.size());
    // Starting at 1 and wrapping round makes the selected item the last one tried: with 5 items
    // and item 3 selected, the order is 4, 0, 1, 2, 3. Without a selection the search starts at
    // item 0.
    for (int k = 1; k <= count; ++k) {
        const int i = (std::max(c.selected, -1) + k) % count;
        const std::string& item = c.items[i];
        // Just the item's letter is lowered, so want has to arrive in lower case. Empty items have
        // no first letter and are passed over.
        if (!item.empty() &&
            std::tolower(static_cast<unsigned char>(item[0])) == static_cast<unsigned char>(want)) {
            return i;
        }
    }
    return c.selected;
}

// The number of lines a list or multi-line field has to scroll through.
int ScrollLines(const Control& c) {
    if (c.def->kind == ControlKind::ListBox) return static_cast<int>(c.items.size());
    return static_cast<int>(WrapText(c.text, TextAreaWidth(c)).size());
}

ask::Scroll ScrollBy(const Control& c, int ci, int delta) {
    const int max_top = std::max(0, ScrollLines(c) - InnerHeight(c));
    return ask::Scroll{ci, std::clamp(c.top + delta, 0, max_top)};
}

// A list item selected, scrolled into view.
ask::Select SelectItem(const Control& c, int ci, int item) {
    // The list must not be empty: std::clamp needs its upper bound to be no lower than the first,
    // and count - 1 would be -1.
    const int count = static_cast<int>(c.items.size());
    item = std::clamp(item, 0, count - 1);
    // At least one row is assumed; with 0 the second test below would push top past the item
    // itself.
    const int rows = std::max(1, InnerHeight(c));
    // The view moves no further than it must. With top 5 and 8 rows, items 5 to 12 are in view;
    // item 13 gives top 6, item 3 gives top 3, and item 9 leaves it alone.
    int top = c.top;
    if (item < top) top = item;
    if (item >= top + rows) top = item - rows + 1;
    return ask::Select{ci, item, top};
}

// The text after a key, scrolled so that the caret of the field stays in view.
ask::Edit EditField(const Control& c, int ci, TextEdit edit) {
    ask::Edit out{ci, std::move(edit.text), edit.caret, c.top, c.scroll};
    if (!edit.taken) return out;
    if (c.def->multi_line) {
        const std::vector<LineSpan> lines = WrapText(out.text, TextAreaWidth(c));
        const int line = LineOfCaret(lines, out.caret);
        const int rows = std::max(1, InnerHeight(c));
        if (line < out.top) out.top = line;
        if (line >= out.top + rows) out.top = line - rows + 1;
        return out;
    }
    const int width = TextAreaWidth(c);
    const int caret = static_cast<int>(out.caret);
    if (caret < out.scroll) out.scroll = caret;
    if (caret >= out.scroll + width) out.scroll = caret - width + 1;
    return out;
}

// What a key or a click on an open menu leaves to do: the menu where it moved, unless it closes.
Route FollowMenu(MenuState moved, const MenuOutcome& out) {
    if (out.carry_out != nullptr) return ask::CarryOut{out.carry_out};
    if (out.close) return ask::CloseMenu{};
    return ask::SetMenu{std::move(moved)};
}

// An access key: the menu title that has it, else the button.
Route OnAccessKey(const LoadedScreen& s, char32_t ch) {
    const char want = AccessKeyOf(ch);
    if (want == 0) return {};
    // Titles are searched before buttons, so a title wins when both have the same letter.
    if (const int t = TitleWithAccessKey(*s.def, want); t >= 0) {
        return ask::SetMenu{MenuState::Title(t)};
    }
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        // A hidden or disabled button is passed over, which lets a later button with the same
        // letter answer. Among those that can take the focus, the first in control order wins.
        if (c.def->kind == ControlKind::Button && TakesFocus(c) && AccessKey(c.text) == want) {
            const int ci = static_cast<int>(i);
            // The focus step comes first, so the button already has the focus when its handler
            // runs.
            return Route(ask::Focus{ci}).Then(ask::Click{ci});
        }
    }
    return {};
}

Route OnListKey(const Control& c, int ci, const KeyEvent& key) {
    const int count = static_cast<int>(c.items.size());
    if (count == 0) return {};
    const int rows = std::max(1, InnerHeight(c));
    const int sel = c.selected;
    int next = 0;  // each key that moves sets it
    switch (key.key) {
        case Key::Up:
            next = sel < 0 ? 0 : sel - 1;
            break;
        case Key::Down:
            next = sel + 1;
            break;
        case Key::PageUp:
            next = sel < 0 ? 0 : sel - (rows - 1);
            break;
        case Key::PageDown:
            next = sel < 0 ? rows - 1 : sel + (rows - 1);
            break;
        case Key::Home:
            next = 0;
            break;
        case Key::End:
            next = count - 1;
            break;
        case Key::Char: {
            const char want = AccessKeyOf(key.ch);
            if (want == 0 || key.ch == U' ') return {};
            next = NextWithInitial(c, want);
            break;
        }
        default:
            return {};
    }
    next = std::clamp(next, 0, count - 1);
    if (next == sel) return {};
    return SelectItem(c, ci, next);
}

Route OnControlKey(const LoadedScreen& s, int ci, const KeyEvent& key) {
    const Control& c = s.controls[ci];
    switch (c.def->kind) {
        case ControlKind::Button:
            if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' ')) {
                return ask::Click{ci};
            }
            return {};
        case ControlKind::ListBox:
            return OnListKey(c, ci, key);
        case ControlKind::TextField: {
            const TextShape shape{c.def->multi_line, TextAreaWidth(c), InnerHeight(c)};
            TextEdit edit = EditText(c.text, c.caret, key, shape);
            // A character the code page lacks cannot be stored.
            Route route = edit.refused ? Route(ask::Beep{}) : Route();
            return route.Then(EditField(c, ci, std::move(edit)));
        }
        default:
            return {};
    }
}

int NextFocus(const LoadedScreen& s, int direction) {
    const std::vector<int> order = TabOrder(s);
    if (order.empty()) return -1;
    int next = 0;
    auto here = std::find(order.begin(), order.end(), s.focus);
    const int n = static_cast<int>(order.size());
    if (here != order.end()) {
        next = (static_cast<int>(here - order.begin()) + direction + n) % n;
    } else if (s.focus >= 0) {
        // The focus sits on a control outside the tab order (a clicked button): continue from
        // its place in the order.
        const int at = s.controls[s.focus].def->tab_index;
        next = direction > 0 ? 0 : n - 1;
        for (int k = 0; k < n; ++k) {
            const int idx = direction > 0 ? k : n - 1 - k;
            const int ti = s.controls[order[idx]].def->tab_index;
            if ((direction > 0 && ti > at) || (direction < 0 && ti < at)) {
                next = idx;
                break;
            }
        }
    } else {
        next = direction > 0 ? 0 : n - 1;
    }
    return order[next];
}

// A click on a control that takes the focus: it focuses it and acts.
Route OnControlClick(const LoadedScreen& s, const MouseTarget& target) {
    const Control& c = s.controls[target.index];
    const ControlKind kind = c.def->kind;
    if (kind == ControlKind::Label || kind == ControlKind::Timer) return {};
    Route route(ask::Focus{target.index});
    // A click on the scroll bar moves the view and leaves the selection or caret alone, so it has
    // to be handled before the kinds below.
    if (target.bar != ScrollPart::None) {
        return route.Then(ScrollBy(c, target.index, ScrollStep(target.bar, InnerHeight(c))));
    }
    switch (kind) {
        case ControlKind::Button:
            return route.Then(ask::Click{target.index});
        case ControlKind::ListBox:
            // Without an item under the pointer, the list just takes the focus. Unlike a key, a
            // click on the item already selected asks for Select again, so the handler runs once
            // more.
            if (target.item >= 0) route.Then(SelectItem(c, target.index, target.item));
            return route;
        case ControlKind::TextField:
            return route.Then(ask::PlaceCaret{target.index, target.caret});
        default:
            return route;
    }
}

}  // namespace

// The control's tab stop setting plays no part here: a button outside the tab order can still be
// focused by a click or its access key.
bool TakesFocus(const Control& c) {
    const ControlKind k = c.def->kind;
    return (k == ControlKind::TextField || k == ControlKind::ListBox || k == ControlKind::Button) &&
           c.visible && c.enabled;
}

std::vector<int> TabOrder(const LoadedScreen& s) {
    std::vector<int> order;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        if (c.def->tab_stop && TakesFocus(c)) order.push_back(static_cast<int>(i));
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return s.controls[a].def->tab_index < s.controls[b].def->tab_index;
    });
    return order;
}

// ---- Keys -----------------------------------------------------------------------------------

Route RouteKey(const ScreenView& view, const KeyEvent& key) {
    // This stands before the message box and menu branches, so that Ctrl+C works whatever is open.
    if (key.key == Key::CtrlC) return ask::EndProgram{};
    if (view.box != nullptr) {
        if (key.key == Key::Enter || key.key == Key::Escape ||
            (key.key == Key::Char && key.ch == U' ' && !key.alt)) {
            return ask::CloseBox{};
        }
        // Other keys end here and do not reach the menu or the controls behind the box.
        return {};
    }
    const LoadedScreen* s = view.screen;
    if (view.menu != nullptr) {
        if (s == nullptr) return ask::CloseMenu{};  // the screen it stood on has gone
        // The view is read-only, so MenuKey moves a copy, and FollowMenu hands that copy on if the
        // menu stays open.
        MenuState menu = *view.menu;
        const MenuOutcome out = MenuKey(*s->def, menu, key);
        return FollowMenu(std::move(menu), out);
    }
    if (s == nullptr) return {};
    if (key.key == Key::F10) {
        if (s->def->menu.empty()) return {};
        return ask::SetMenu{MenuState::BarActive()};
    }
    if (key.key == Key::Char && key.alt) {
        // Alt+Space opens the control menu just for the sizable frame, the style drawn with a
        // control box.
        if (key.ch == U' ' && s->def->frame == FrameStyle::Sizable) {
            return ask::SetMenu{MenuState::ControlMenu()};
        }
        return OnAccessKey(*s, key.ch);
    }
    if (key.key == Key::Tab || key.key == Key::BackTab) {
        const int next = NextFocus(*s, key.key == Key::Tab ? 1 : -1);
        if (next < 0) return {};
        return ask::Focus{next};
    }
    if (s->focus >= 0) {
        // Outside text fields and lists a plain letter works as an access key, as in dialogs.
        if (s->controls[s->focus].def->kind == ControlKind::Button && key.key == Key::Char &&
            key.ch != U' ') {
            return OnAccessKey(*s, key.ch);
        }
        return OnControlKey(*s, s->focus, key);
    }
    if (key.key == Key::Char) return OnAccessKey(*s, key.ch);
    return {};
}

// ---- Mouse ----------------------------------------------------------------------------------

Route RouteMouse(const ScreenView& view, const MouseEvent& mouse) {
    const int row = mouse.row;
    const int col = mouse.col;
    const bool left = mouse.button == MouseButton::Left;
    if (view.box != nullptr) {
        if (left && Contains(MessageBoxButton(*view.box), row, col)) return ask::CloseBox{};
        return {};
    }
    const LoadedScreen* s = view.screen;
    if (s == nullptr) return {};
    if (view.menu != nullptr) {
        if (!left) return {};
        MenuState menu = *view.menu;
        const MenuOutcome out = MenuClick(*s->def, menu, row, col);
        return FollowMenu(std::move(menu), out);
    }
    const MouseTarget target = TargetAt(*s, row, col);
    switch (target.kind) {
        case TargetKind::MenuTitle:
            if (left) return ask::SetMenu{MenuState::Title(target.index)};
            return {};
        case TargetKind::ControlMenuBox:
            if (left) return ask::SetMenu{MenuState::ControlMenu()};
            return {};
        case TargetKind::SizeBoxes:
            // A maximised window on a text screen has nowhere to grow or shrink to.
            if (left) return ask::Beep{};
            return {};
        case TargetKind::Control:
            break;
        case TargetKind::Nothing:
            return {};
    }
    const Control& c = s->controls[target.index];
    if (!c.enabled) return {};
    if (left) return OnControlClick(*s, target);
    const bool scrolls = c.def->kind == ControlKind::ListBox ||
                         (c.def->kind == ControlKind::TextField && c.def->multi_line);
    if (!scrolls) return {};
    return ScrollBy(c, target.index, mouse.button == MouseButton::WheelUp ? -3 : 3);
}

}  // namespace gt
