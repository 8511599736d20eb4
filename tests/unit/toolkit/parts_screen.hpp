// A screen of the toolkit's parts on their own, for the tests of menus, mouse targets and
// scroll bars: two lists of 30 items (one shorter than its items, one taller), a multi-line
// field with a scroll bar, a sizable frame, and a timer that hides the screen when asked to.
#pragma once

#include <string>
#include <string_view>

#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {

inline bool g_vanish = false;

inline void Parts_Load(Forms& f, int) {
    for (int i = 0; i < 30; ++i) {
        f.ListAppend("Parts", "Short", "Item " + std::to_string(i));
        f.ListAppend("Parts", "Tall", "Item " + std::to_string(i));
    }
    f.WriteText("Parts", "Notes", std::string(200, 'n'));
}
inline void Vanish_Timer(Forms& f, int) {
    if (g_vanish) f.HideScreen("Parts");
}

inline const ScreenDef& PartsScreen() {
    static const ScreenDef def{
        .name = "Parts",
        .module = "PARTS",
        .title = "Parts",
        .window = {1, 4, 22, 70},
        .frame = FrameStyle::Sizable,
        .menu = {{"File", "&File", {{"FileQuit", "&Quit", {}}}}},
        .controls =
            {
                {.name = "Short",
                 .kind = ControlKind::ListBox,
                 .rect = {0, 0, 5, 20},
                 .tab_stop = true},
                {.name = "Tall",
                 .kind = ControlKind::ListBox,
                 .rect = {0, 22, 9, 20},
                 .tab_stop = true,
                 .tab_index = 1},
                {.name = "Notes",
                 .kind = ControlKind::TextField,
                 .rect = {9, 0, 6, 30},
                 .border = Border::Single,
                 .tab_stop = true,
                 .tab_index = 2,
                 .multi_line = true,
                 .v_scroll = true},
                {.name = "Vanish", .kind = ControlKind::Timer, .interval_ms = 1},
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Parts_Load},
                {On::Timer, "Vanish", "Vanish_Timer", Vanish_Timer},
            },
    };
    return def;
}

struct PartsRig {
    PartsRig() : forms({&PartsScreen()}, backend, printer) {
        g_vanish = false;
        forms.Start("Parts");
    }
    const LoadedScreen& Screen() const { return *forms.View().screen; }
    Rect Inner(std::string_view control) const {
        const Control* c = forms.FindControl("Parts", control);
        return InnerRect(ScreenRect(PartsScreen(), *c->def), true);
    }
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms;
};

}  // namespace gt::test
