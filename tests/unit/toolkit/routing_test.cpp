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
                 .tabStop = true,
                 .text = "abc"},
                {.name = "List",
                 .kind = ControlKind::ListBox,
                 .rect = {3, 0, 5, 20},
                 .tabStop = true,
                 .tabIndex = 1},
                {.name = "Go",
                 .kind = ControlKind::Button,
                 .rect = {8, 0, 3, 10},
                 .tabStop = true,
                 .tabIndex = 2,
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
    const Setup asLoaded = [](Forms&) {};
    const Setup onList = [](Forms& f) { f.FocusControl("Routed", "List"); };
    const Setup onFirst = [](Forms& f) {
        f.FocusControl("Routed", "List");
        f.Dispatch(KeyOf(Key::Down));
    };
    const Setup onGo = [](Forms& f) { f.FocusControl("Routed", "Go"); };
    const Setup boxOpen = [](Forms& f) { f.MessageBox("Hello", "HI"); };
    const Setup menuOpen = [](Forms& f) { f.Dispatch(AltKey('f')); };
    // The client area starts at row 2 (below the menu bar), column 1.
    const int listRow = 6, listCol = 3;
    struct Case {
        const char* what;
        Setup setup;
        Event event;
        std::string route;
    };
    const std::vector<Case> cases = {
        {"Ctrl+C goes ahead of the box", boxOpen, KeyOf(Key::CtrlC), "End"},
        {"Esc closes the box", boxOpen, KeyOf(Key::Escape), "CloseBox"},
        {"a letter under the box does nothing", boxOpen, CharKey('x'), ""},
        {"a click on the box's OK closes it", boxOpen, MouseEvent{MouseButton::Left, 14, 38},
         "CloseBox"},
        {"F10 lights the bar", asLoaded, KeyOf(Key::F10), "Menu(0)"},
        {"Alt+F drops the title down", asLoaded, AltKey('f'), "Menu(0,0 dropped)"},
        {"Enter in the dropped menu carries out its item", menuOpen, KeyOf(Key::Enter),
         "CarryOut(FileQuit)"},
        {"F10 in the menu closes it", menuOpen, KeyOf(Key::F10), "CloseMenu"},
        {"Alt+G focuses the button and clicks it", asLoaded, AltKey('g'), "Focus(2) Click(2)"},
        {"Tab moves to the list", asLoaded, KeyOf(Key::Tab), "Focus(1)"},
        {"Shift+Tab wraps to the button", asLoaded, KeyOf(Key::BackTab), "Focus(2)"},
        {"a letter types into the field", asLoaded, CharKey('x'), "Edit(0,xabc at 1)"},
        {"a character CP437 lacks beeps and leaves the text", asLoaded, CharKey(U'\u4E00'),
         "Beep Edit(0,abc at 0)"},
        {"Down selects the first item", onList, KeyOf(Key::Down), "Select(1,0 top 0)"},
        {"End selects the last item and scrolls to it", onList, KeyOf(Key::End),
         "Select(1,4 top 2)"},
        {"a letter selects the next item it begins", onList, CharKey('b'), "Select(1,1 top 0)"},
        {"Home with nothing selected selects the first item", onList, KeyOf(Key::Home),
         "Select(1,0 top 0)"},
        {"Up on the first item asks for nothing", onFirst, KeyOf(Key::Up), ""},
        {"Enter on the button clicks it", onGo, KeyOf(Key::Enter), "Click(2)"},
        {"a letter on the button is an access key", onGo, CharKey('g'), "Focus(2) Click(2)"},
        {"a click on a list row focuses the list and selects it", asLoaded,
         MouseEvent{MouseButton::Left, listRow + 1, listCol}, "Focus(1) Select(1,1 top 0)"},
        {"a click in the field puts the caret there", asLoaded, MouseEvent{MouseButton::Left, 3, 4},
         "Focus(0) Caret(0,2)"},
        {"the wheel scrolls the list as far as it goes", asLoaded,
         MouseEvent{MouseButton::WheelDown, listRow, listCol}, "Scroll(1,2)"},
        {"a click on the title opens it", asLoaded, MouseEvent{MouseButton::Left, 1, 3},
         "Menu(0,0 dropped)"},
        {"a click on nothing asks for nothing", asLoaded, MouseEvent{MouseButton::Left, 20, 60},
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
