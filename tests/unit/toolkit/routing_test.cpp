// Routing from a table: what a key or a click asks for, read from what is on show, with nothing
// changed until the runtime carries it out.
#include "toolkit/routing.hpp"

#include <functional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

void Nothing(Forms&, int) {}

const ScreenDef& RoutedScreen() {
    static const ScreenDef def{
        .name = "Routed",
        .module = "ROUTED",
        .title = "Routed",
        .window = {0, 0, 25, 80},
        .menu = {{"File", "&File", {{"FileQuit", "&Quit", {}}}}},
        .controls =
            {
                {.name = "Field",
                 .kind = ControlKind::TextField,
                 .rect = {0, 0, 3, 12},
                 .border = Border::Single,
                 .tab_stop = true,
                 .text = "abc"},
                {.name = "List",
                 .kind = ControlKind::ListBox,
                 .rect = {3, 0, 5, 20},
                 .tab_stop = true,
                 .tab_index = 1},
                {.name = "Go",
                 .kind = ControlKind::Button,
                 .rect = {8, 0, 3, 10},
                 .tab_stop = true,
                 .tab_index = 2,
                 .text = "&Go"},
            },
        .handlers = {{On::Load, "", "Form_Load",
                      [](Forms& f, int) {
                          for (const char* item : {"alpha", "beta", "gamma", "delta", "bravo"}) {
                              f.ListAppend("Routed", "List", item);
                          }
                      }},
                     {On::Click, "Go", "Go_Click", Nothing}},
    };
    return def;
}

// A route as text: one word a step, with what it names.
std::string Describe(const Route& route) {
    std::string out;
    for (const Ask& ask : route) {
        if (!out.empty()) out += ' ';
        out += std::visit(
            [](const auto& a) -> std::string {
                using A = std::decay_t<decltype(a)>;
                const auto n = [](auto v) { return std::to_string(v); };
                if constexpr (std::is_same_v<A, ask::EndProgram>) return "End";
                if constexpr (std::is_same_v<A, ask::CloseBox>) return "CloseBox";
                if constexpr (std::is_same_v<A, ask::Beep>) return "Beep";
                if constexpr (std::is_same_v<A, ask::SetMenu>) {
                    std::string path;
                    for (int i : a.menu.path) path += (path.empty() ? "" : ",") + n(i);
                    return "Menu(" + path + (a.menu.dropped ? " dropped)" : ")");
                }
                if constexpr (std::is_same_v<A, ask::CloseMenu>) return "CloseMenu";
                if constexpr (std::is_same_v<A, ask::CarryOut>) {
                    return "CarryOut(" + std::string(a.item->name) + ")";
                }
                if constexpr (std::is_same_v<A, ask::Focus>) return "Focus(" + n(a.control) + ")";
                if constexpr (std::is_same_v<A, ask::Click>) return "Click(" + n(a.control) + ")";
                if constexpr (std::is_same_v<A, ask::Select>) {
                    return "Select(" + n(a.control) + "," + n(a.item) + " top " + n(a.top) + ")";
                }
                if constexpr (std::is_same_v<A, ask::Edit>) {
                    return "Edit(" + n(a.control) + "," + a.text + " at " + n(a.caret) + ")";
                }
                if constexpr (std::is_same_v<A, ask::PlaceCaret>) {
                    return "Caret(" + n(a.control) + "," + n(a.caret) + ")";
                }
                if constexpr (std::is_same_v<A, ask::Scroll>) {
                    return "Scroll(" + n(a.control) + "," + n(a.top) + ")";
                }
            },
            ask);
    }
    return out;
}

TEST(Routing, WhatEachKeyAndClickAsksFor) {
    using Setup = std::function<void(Forms&)>;
    const Setup as_loaded = [](Forms&) {};
    const Setup on_list = [](Forms& f) { f.FocusControl("Routed", "List"); };
    const Setup on_first = [](Forms& f) {
        f.FocusControl("Routed", "List");
        f.Dispatch(KeyOf(Key::Down));
    };
    const Setup on_go = [](Forms& f) { f.FocusControl("Routed", "Go"); };
    const Setup box_open = [](Forms& f) { f.MessageBox("Hello", "HI"); };
    const Setup menu_open = [](Forms& f) { f.Dispatch(AltKey('f')); };
    // The client area starts at row 2 (below the menu bar), column 1.
    const int list_row = 6, list_col = 3;
    struct Case {
        const char* what;
        Setup setup;
        Event event;
        std::string route;
    };
    const std::vector<Case> cases = {
        {"Ctrl+C goes ahead of the box", box_open, KeyOf(Key::CtrlC), "End"},
        {"Esc closes the box", box_open, KeyOf(Key::Escape), "CloseBox"},
        {"a letter under the box does nothing", box_open, CharKey('x'), ""},
        {"a click on the box's OK closes it", box_open, MouseEvent{MouseButton::Left, 14, 38},
         "CloseBox"},
        {"F10 lights the bar", as_loaded, KeyOf(Key::F10), "Menu(0)"},
        {"Alt+F drops the title down", as_loaded, AltKey('f'), "Menu(0,0 dropped)"},
        {"Enter in the dropped menu carries out its item", menu_open, KeyOf(Key::Enter),
         "CarryOut(FileQuit)"},
        {"F10 in the menu closes it", menu_open, KeyOf(Key::F10), "CloseMenu"},
        {"Alt+G focuses the button and clicks it", as_loaded, AltKey('g'), "Focus(2) Click(2)"},
        {"Tab moves to the list", as_loaded, KeyOf(Key::Tab), "Focus(1)"},
        {"Shift+Tab wraps to the button", as_loaded, KeyOf(Key::BackTab), "Focus(2)"},
        {"a letter types into the field", as_loaded, CharKey('x'), "Edit(0,xabc at 1)"},
        {"a character CP437 lacks beeps and leaves the text", as_loaded, CharKey(U'\u4E00'),
         "Beep Edit(0,abc at 0)"},
        {"Down selects the first item", on_list, KeyOf(Key::Down), "Select(1,0 top 0)"},
        {"End selects the last item and scrolls to it", on_list, KeyOf(Key::End),
         "Select(1,4 top 2)"},
        {"a letter selects the next item it begins", on_list, CharKey('b'), "Select(1,1 top 0)"},
        {"Home with nothing selected selects the first item", on_list, KeyOf(Key::Home),
         "Select(1,0 top 0)"},
        {"Up on the first item asks for nothing", on_first, KeyOf(Key::Up), ""},
        {"Enter on the button clicks it", on_go, KeyOf(Key::Enter), "Click(2)"},
        {"a letter on the button is an access key", on_go, CharKey('g'), "Focus(2) Click(2)"},
        {"a click on a list row focuses the list and selects it", as_loaded,
         MouseEvent{MouseButton::Left, list_row + 1, list_col}, "Focus(1) Select(1,1 top 0)"},
        {"a click in the field puts the caret there", as_loaded,
         MouseEvent{MouseButton::Left, 3, 4}, "Focus(0) Caret(0,2)"},
        {"the wheel scrolls the list as far as it goes", as_loaded,
         MouseEvent{MouseButton::WheelDown, list_row, list_col}, "Scroll(1,2)"},
        {"a click on the title opens it", as_loaded, MouseEvent{MouseButton::Left, 1, 3},
         "Menu(0,0 dropped)"},
        {"a click on nothing asks for nothing", as_loaded, MouseEvent{MouseButton::Left, 20, 60},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessBackend backend;
        MemoryPrinter printer;
        Forms forms({&RoutedScreen()}, backend, printer);
        forms.Start("Routed");
        c.setup(forms);
        const std::uint64_t changes = forms.Changes();
        const Route route = std::holds_alternative<KeyEvent>(c.event)
                                ? RouteKey(forms.View(), std::get<KeyEvent>(c.event))
                                : RouteMouse(forms.View(), std::get<MouseEvent>(c.event));
        EXPECT_EQ(Describe(route), c.route);
        EXPECT_EQ(forms.Changes(), changes);  // routing only reads
    }
}

}  // namespace
}  // namespace gt::test
