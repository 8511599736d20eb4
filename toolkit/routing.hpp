// Where keys and clicks go, and what they ask for. Keys go to the message box or an open menu
// first, then to the focused control, then to the visible screen's access keys; clicks go to
// what lies under the pointer. Routing only reads what is on show: it says what should happen,
// in order, and the runtime carries it out.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "toolkit/events.hpp"
#include "toolkit/model.hpp"

namespace gt {

// Whether a control can have the focus.
bool TakesFocus(const Control& c);
// The screen's tab stops in tab order.
std::vector<int> TabOrder(const LoadedScreen& s);

// What a key or a click asks of the runtime. A control is an index into the visible screen's
// controls; positions and scrolling are given as they are to be, already kept in bounds.
namespace ask {
struct EndProgram {};
struct CloseBox {};  // the message box closes, then what was to follow it runs
struct Beep {};
struct SetMenu {  // a menu opens, or the open one moves to another entry
    MenuState menu;
};
struct CloseMenu {};
struct CarryOut {  // the menu closes and the item's command runs
    const MenuDef* item = nullptr;
};
struct Focus {
    int control = -1;
};
struct Click {  // the control's click handler runs
    int control = -1;
};
struct Select {  // a list item is selected and shown, then the list's click handler runs
    int control = -1;
    int item = 0;
    int top = 0;
};
struct Edit {  // a text field's text, caret and view after a key
    int control = -1;
    std::string text;
    std::size_t caret = 0;
    int top = 0;
    int scroll = 0;
};
struct PlaceCaret {
    int control = -1;
    std::size_t caret = 0;
};
struct Scroll {
    int control = -1;
    int top = 0;
};
}  // namespace ask

using Ask = std::variant<ask::EndProgram, ask::CloseBox, ask::Beep, ask::SetMenu, ask::CloseMenu,
                         ask::CarryOut, ask::Focus, ask::Click, ask::Select, ask::Edit,
                         ask::PlaceCaret, ask::Scroll>;

// What one key or click asks for, in the order it is to be carried out (at most two things: a
// focus and what the control then does, or a beep and an edit).
class Route {
  public:
    Route() = default;
    template <typename A>
    requires std::is_constructible_v<Ask, A> Route(A first) { Then(Ask(std::move(first))); }
    Route& Then(Ask next) {
        steps_.at(count_++) = std::move(next);
        return *this;
    }
    Ask* begin() { return steps_.data(); }
    Ask* end() { return steps_.data() + count_; }
    const Ask* begin() const { return steps_.data(); }
    const Ask* end() const { return steps_.data() + count_; }
    bool Empty() const { return count_ == 0; }

  private:
    std::array<Ask, 2> steps_;
    std::size_t count_ = 0;
};

Route RouteKey(const ScreenView& view, const KeyEvent& key);
Route RouteMouse(const ScreenView& view, const MouseEvent& mouse);

}  // namespace gt
