/*
 * Turns key and mouse events into changes of focus, selection, caret, scrolling and menus, and
 * into handler runs. `OnKey` and `OnMouse` offer each event first to an open message box, then to
 * an open menu, and only then to the visible screen, so the upper layers are modal. Keys go on to
 * the focused control, clicks to the control `HitTest` finds; both ways meet in `SelectItem`,
 * `FireClick` and `CarryOut`. State shared with the rest of the toolkit is reached through `f_`,
 * where `dirty_` is set after most changes.
 */
#include "toolkit/input.hpp"

#include <algorithm>
#include <cctype>

#include "toolkit/hit_test.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/text_edit.hpp"

namespace gt {
namespace {

int InnerHeight(const Control& c) {
    return InnerRect(c.def->rect, IsBoxed(*c.def)).height;
}

// The item a letter jumps to: the next one after the selection whose text begins with it.
int NextWithInitial(const Control& c, char want) {
    // The search wraps round and tries the selection itself last: with item 2 of 4 selected it
    // looks at 3, 0, 1, 2. With nothing selected it starts at item 0. `want` must be lower case,
    // as only the item's letter is folded.
    const int count = static_cast<int>(c.items.size());
    for (int k = 1; k <= count; ++k) {
        const int i = (std::max(c.selected, -1) + k) % count;
        const std::string& item = c.items[i];
        if (!item.empty() &&
            std::tolower(static_cast<unsigned char>(item[0])) == static_cast<unsigned char>(want)) {
            return i;
        }
    }
    return c.selected;
}

// Scrolling that keeps the caret of a field in view.
void KeepCaretInView(Control& c) {
    if (c.def->multiLine) {
        const std::vector<LineSpan> lines = WrapText(c.text, TextAreaWidth(c));
        const int line = LineOfCaret(lines, c.caret);
        const int rows = std::max(1, InnerHeight(c));
        if (line < c.top) c.top = line;
        if (line >= c.top + rows) c.top = line - rows + 1;
        return;
    }
    const int width = TextAreaWidth(c);
    const int caret = static_cast<int>(c.caret);
    if (caret < c.scroll) c.scroll = caret;
    // The caret may stand just after the last character, so it needs a cell of its own: at width
    // 10 and scroll 0, caret 10 moves the scroll to 1.
    if (caret >= c.scroll + width) c.scroll = caret - width + 1;
}

// The number of lines a list or multi-line field has to scroll through.
int ScrollLines(const Control& c) {
    if (c.def->kind == ControlKind::ListBox) return static_cast<int>(c.items.size());
    return static_cast<int>(WrapText(c.text, TextAreaWidth(c)).size());
}

void ScrollBy(Control& c, int delta) {
    // The last page stays full: 20 lines in 5 rows stop at `top` 15, and content shorter than the
    // view stays at 0. Selection and caret do not move.
    const int maxTop = std::max(0, ScrollLines(c) - InnerHeight(c));
    c.top = std::clamp(c.top + delta, 0, maxTop);
}

}  // namespace

// `tabStop` is left out on purpose of this test: a button outside the tab order can still be
// focused by its access key. `TabOrder` checks it separately.
bool TakesFocus(const Control& c) {
    const ControlKind k = c.def->kind;
    return (k == ControlKind::TextField || k == ControlKind::ListBox || k == ControlKind::Button) &&
           c.visible && c.enabled;
}

std::vector<int> TabOrder(const LoadedScreen& s) {
    std::vector<int> order;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        if (c.def->tabStop && TakesFocus(c)) order.push_back(static_cast<int>(i));
    }
    // Being stable, the sort leaves controls with equal `tabIndex` in the order the screen holds
    // them.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return s.controls[a].def->tabIndex < s.controls[b].def->tabIndex;
    });
    return order;
}

// ---- Keys -----------------------------------------------------------------------------------

void Input::OnKey(const KeyEvent& key) {
    // Tested before the box and the menu, so that neither can swallow it.
    if (key.key == Key::CtrlC) f_.EndProgram();
    // While a box is open the other keys are dropped, so nothing beneath it reacts.
    if (f_.box_) {
        if (key.key == Key::Enter || key.key == Key::Escape ||
            (key.key == Key::Char && key.ch == U' ' && !key.alt)) {
            f_.CloseBox();
        }
        return;
    }
    if (f_.menu_) {
        OnMenuKey(key);
        return;
    }
    LoadedScreen* s = f_.visible_;
    if (s == nullptr) return;
    if (key.key == Key::F10) {
        if (!s->def->menu.empty()) OpenMenu(MenuState::BarActive());
        return;
    }
    if (key.key == Key::Char && key.alt) {
        // Without a sizable frame there is no control menu, and Alt+Space goes on as an ordinary
        // access key.
        if (key.ch == U' ' && s->def->frame == FrameStyle::Sizable) {
            OpenMenu(MenuState::ControlMenu());
            return;
        }
        OnAccessKey(key.ch);
        return;
    }
    // Handled before the focused control sees the key, so Tab cannot be typed into a text field.
    if (key.key == Key::Tab || key.key == Key::BackTab) {
        MoveFocus(*s, key.key == Key::Tab ? 1 : -1);
        return;
    }
    if (s->focus >= 0) {
        // Outside text fields and lists a plain letter works as an access key, as in dialogs.
        if (s->controls[s->focus].def->kind == ControlKind::Button && key.key == Key::Char &&
            key.ch != U' ') {
            OnAccessKey(key.ch);
            return;
        }
        OnControlKey(*s, s->focus, key);
        return;
    }
    if (key.key == Key::Char) OnAccessKey(key.ch);
}

void Input::OnMenuKey(const KeyEvent& key) {
    f_.dirty_ = true;
    if (f_.visible_ == nullptr) {  // the screen it stood on has gone
        f_.menu_.reset();
        return;
    }
    Follow(MenuKey(*f_.visible_->def, *f_.menu_, key));
}

void Input::Follow(const MenuOutcome& out) {
    // An item to carry out goes before `close`, since `CarryOut` closes the menu itself. With
    // neither set, the menu stays open.
    if (out.carryOut != nullptr) {
        CarryOut(*out.carryOut);
    } else if (out.close) {
        f_.menu_.reset();
    }
}

bool Input::OnAccessKey(char32_t ch) {
    LoadedScreen* s = f_.visible_;
    if (s == nullptr) return false;
    const char want = AccessKeyOf(ch);
    if (want == 0) return false;
    // Menu titles win over buttons with the same letter; among buttons the first in control order
    // wins.
    if (const int t = TitleWithAccessKey(*s->def, want); t >= 0) {
        OpenMenu(MenuState::Title(t));
        return true;
    }
    for (std::size_t i = 0; i < s->controls.size(); ++i) {
        Control& c = s->controls[i];
        if (c.def->kind == ControlKind::Button && TakesFocus(c) && AccessKey(c.text) == want) {
            // The focus moves before the click runs, so the handler already finds it on this
            // button.
            s->focus = static_cast<int>(i);
            f_.dirty_ = true;
            FireClick(*s, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void Input::OnControlKey(LoadedScreen& s, int ci, const KeyEvent& key) {
    Control& c = s.controls[ci];
    switch (c.def->kind) {
        case ControlKind::Button:
            if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' ')) FireClick(s, ci);
            break;
        case ControlKind::ListBox:
            OnListKey(s, ci, key);
            break;
        case ControlKind::TextField:
            OnTextKey(c, key);
            f_.dirty_ = true;
            break;
        default:
            break;
    }
}

void Input::OnListKey(LoadedScreen& s, int ci, const KeyEvent& key) {
    const Control& c = s.controls[ci];
    const int count = static_cast<int>(c.items.size());
    if (count == 0) return;
    const int rows = std::max(1, InnerHeight(c));
    const int sel = c.selected;
    int next = sel;
    switch (key.key) {
        case Key::Up:
            // With nothing selected (-1), Up goes to the first item, as Down does by adding 1.
            next = sel < 0 ? 0 : sel - 1;
            break;
        case Key::Down:
            next = sel + 1;
            break;
        case Key::PageUp:
            // A page is one row less than the view, so one item carries over: with 10 rows, Page
            // Down takes item 12 to 21.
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
            // Space and characters that cannot be access keys leave the selection alone.
            if (want == 0 || key.ch == U' ') return;
            next = NextWithInitial(c, want);
            break;
        }
        default:
            return;
    }
    next = std::clamp(next, 0, count - 1);
    // Pressing on at either end of the list must not fire Click again.
    if (next == sel) return;
    SelectItem(s, ci, next);
}

void Input::OnTextKey(Control& c, const KeyEvent& key) {
    const TextShape shape{c.def->multiLine, TextAreaWidth(c), InnerHeight(c)};
    TextEdit edit = EditText(c.text, c.caret, key, shape);
    if (edit.refused) f_.Beep();  // a character the code page lacks cannot be stored
    c.text = std::move(edit.text);
    c.caret = edit.caret;
    // The new text and caret must be stored first, as the scrolling is worked out from them. A key
    // the edit did not take leaves a view scrolled by the wheel where it is.
    if (edit.taken) KeepCaretInView(c);
}

void Input::MoveFocus(LoadedScreen& s, int direction) {
    const std::vector<int> order = TabOrder(s);
    if (order.empty()) return;
    int next = 0;
    auto here = std::find(order.begin(), order.end(), s.focus);
    const int n = static_cast<int>(order.size());
    if (here != order.end()) {
        // Adding `n` keeps the remainder from going negative: among 4 controls, stepping back from
        // place 0 gives (0 - 1 + 4) % 4 = 3.
        next = (static_cast<int>(here - order.begin()) + direction + n) % n;
    } else if (s.focus >= 0) {
        // The focus sits on a control outside the tab order (a clicked button): continue from
        // its place in the order.
        const int at = s.controls[s.focus].def->tabIndex;
        // The fallback when no control lies further on, which wraps round. With tab indexes 1, 3
        // and 5 and the focus at 4, Tab finds 5 and back-tab 3; from 6, Tab wraps to 1.
        next = direction > 0 ? 0 : n - 1;
        for (int k = 0; k < n; ++k) {
            const int idx = direction > 0 ? k : n - 1 - k;
            const int ti = s.controls[order[idx]].def->tabIndex;
            if ((direction > 0 && ti > at) || (direction < 0 && ti < at)) {
                next = idx;
                break;
            }
        }
    } else {
        next = direction > 0 ? 0 : n - 1;
    }
    s.focus = order[next];
    f_.dirty_ = true;
}

// ---- Actions --------------------------------------------------------------------------------

void Input::OpenMenu(const MenuState& menu) {
    f_.menu_ = menu;
    f_.dirty_ = true;
}

void Input::FireClick(LoadedScreen& s, int ci) {
    const ControlDef& d = *s.controls[ci].def;
    f_.RunHandler(s, On::Click, d.name, d.index);
}

// Shared by keys and mouse. Click fires even if the item was already selected, so a mouse click on
// the selected item runs the handler again; `OnListKey` filters that case out beforehand.
void Input::SelectItem(LoadedScreen& s, int ci, int item) {
    Control& c = s.controls[ci];
    const int count = static_cast<int>(c.items.size());
    if (count == 0) return;
    item = std::clamp(item, 0, count - 1);
    c.selected = item;
    const int rows = std::max(1, InnerHeight(c));
    if (item < c.top) c.top = item;
    if (item >= c.top + rows) c.top = item - rows + 1;
    // Selection and scrolling are final before `Painted` is called, and the handler runs last, so
    // it sees the new selection.
    f_.Painted(s, c);
    FireClick(s, ci);
}

void Input::CarryOut(const MenuDef& item) {
    // The menu closes before any handler runs, so it is no longer open while the handler works.
    f_.menu_.reset();
    f_.dirty_ = true;
    LoadedScreen* s = f_.visible_;
    if (s == nullptr) return;
    if (item.name == kControlClose) {
        // Closing the window: the screen's own close handler if it has one, else it unloads.
        const auto& handlers = s->def->handlers;
        const bool handled = std::any_of(handlers.begin(), handlers.end(), [](const HandlerDef& h) {
            return h.event == On::Menu && h.control == kControlClose;
        });
        // A close handler of the screen's own replaces the unloading: control falls through to
        // `RunHandler`, and the screen is not unloaded here.
        if (!handled) {
            f_.UnloadScreen(s->def->name);
            return;
        }
    }
    f_.RunHandler(*s, On::Menu, item.name, kNoIndex);
}

// ---- Mouse ----------------------------------------------------------------------------------

void Input::OnMouse(const MouseEvent& mouse) {
    const int row = mouse.row;
    const int col = mouse.col;
    const bool left = mouse.button == MouseButton::Left;
    if (f_.box_) {
        // Only a left click on the box's button closes it; other clicks are swallowed, like other
        // keys.
        if (left && Contains(MessageBoxButton(*f_.box_), row, col)) f_.CloseBox();
        return;
    }
    LoadedScreen* s = f_.visible_;
    if (s == nullptr) return;
    if (f_.menu_) {
        // The wheel does nothing while a menu is open, so the controls behind it keep their place.
        if (left) OnMenuClick(*s, row, col);
        return;
    }
    const Hit hit = HitTest(*s, row, col);
    switch (hit.kind) {
        case HitKind::MenuTitle:
            if (left) OpenMenu(MenuState::Title(hit.index));
            return;
        case HitKind::ControlMenuBox:
            if (left) OpenMenu(MenuState::ControlMenu());
            return;
        case HitKind::SizeBoxes:
            // A maximised window on a text screen has nowhere to grow or shrink to.
            if (left) f_.Beep();
            return;
        case HitKind::Control:
            break;
        case HitKind::Nothing:
            return;
    }
    Control& c = s->controls[hit.index];
    // A disabled control takes neither clicks nor the wheel, and does not gain the focus.
    if (!c.enabled) return;
    if (left) {
        OnControlClick(*s, hit);
    } else {
        OnWheel(c, mouse.button);
    }
}

void Input::OnMenuClick(LoadedScreen& s, int row, int col) {
    f_.dirty_ = true;
    Follow(MenuClick(*s.def, *f_.menu_, row, col));
}

void Input::OnWheel(Control& c, MouseButton button) {
    const bool scrolls = c.def->kind == ControlKind::ListBox ||
                         (c.def->kind == ControlKind::TextField && c.def->multiLine);
    if (!scrolls) return;
    // Three lines a notch, cut to the content by `ScrollBy`. Focus and selection stay put, so the
    // selected item may scroll out of view.
    ScrollBy(c, button == MouseButton::WheelUp ? -3 : 3);
    f_.dirty_ = true;
}

// A click on a control that takes the focus: it focuses it and acts.
void Input::OnControlClick(LoadedScreen& s, const Hit& hit) {
    Control& c = s.controls[hit.index];
    const ControlKind kind = c.def->kind;
    if (kind == ControlKind::Label || kind == ControlKind::Timer) return;
    s.focus = hit.index;
    f_.dirty_ = true;
    // A click on the scroll bar moves the view only; returning here keeps it from selecting an
    // item or moving the caret.
    if (hit.bar != ScrollPart::None) {
        ScrollBy(c, ScrollStep(hit.bar, InnerHeight(c)));
        return;
    }
    switch (kind) {
        case ControlKind::Button:
            FireClick(s, hit.index);
            return;
        case ControlKind::ListBox:
            // Below the last item there is nothing to select, so the list gains the focus and no
            // handler runs.
            if (hit.item >= 0) SelectItem(s, hit.index, hit.item);
            return;
        case ControlKind::TextField:
            // `HitTest` has already allowed for scrolling and wrapping and kept the position
            // within the text.
            c.caret = hit.caret;
            return;
        default:
            return;
    }
}

}  // namespace gt
