// The parts Forms is made of, each on its own: text editing from a table, the menu's keys, the
// mouse's targets against what is drawn, scroll-bar thumbs, and a screen that hides itself under
// its own open menu.
#include <gtest/gtest.h>

#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/menus.hpp"
#include "toolkit/mouse_target.hpp"
#include "toolkit/text_edit.hpp"

namespace gt::test {
namespace {

// ---- Text editing ----------------------------------------------------------------------------

TEST(TextEdit, EachKeyFromATable) {
    const TextShape single{false, 10, 1};
    const TextShape multi{true, 5, 3};  // "aaa bbb ccc" wraps as "aaa", "bbb", "ccc"
    struct Case {
        std::string_view what;
        std::string_view text;
        std::size_t caret;
        KeyEvent key;
        TextShape shape;
        TextEdit want;
    };
    const std::vector<Case> cases = {
        {"a character inserts at the caret", "abc", 1, CharKey('x'), single, {"axbc", 2, true}},
        {"a Unicode character goes in as its CP437 byte",
         "",
         0,
         CharKey(U'é'),
         single,
         {"\x82", 1, true}},
        {"a character CP437 lacks is refused",
         "ab",
         1,
         CharKey(U'\u4E00'),
         single,
         {"ab", 1, false, true}},
        {"NUL cannot be typed", "ab", 1, CharKey(0), single, {"ab", 1, false, true}},
        {"Alt+letter is not typing", "ab", 1, AltKey('x'), single, {"ab", 1}},
        {"Enter in a single-line field does nothing",
         "ab",
         1,
         KeyOf(Key::Enter),
         single,
         {"ab", 1}},
        {"Enter in a multi-line field breaks the line",
         "ab",
         1,
         KeyOf(Key::Enter),
         multi,
         {"a\r\nb", 3, true}},
        {"Backspace at the start does nothing", "ab", 0, KeyOf(Key::Backspace), single, {"ab", 0}},
        {"Backspace removes the character before",
         "abc",
         2,
         KeyOf(Key::Backspace),
         single,
         {"ac", 1, true}},
        {"Backspace removes a whole line break",
         "a\r\nb",
         3,
         KeyOf(Key::Backspace),
         multi,
         {"ab", 1, true}},
        {"Delete at the end does nothing", "ab", 2, KeyOf(Key::Delete), single, {"ab", 2}},
        {"Delete removes a whole line break",
         "a\r\nb",
         1,
         KeyOf(Key::Delete),
         multi,
         {"ab", 1, true}},
        {"Left at the start does nothing", "ab", 0, KeyOf(Key::Left), single, {"ab", 0}},
        {"Left steps over a line break at once",
         "a\r\nb",
         3,
         KeyOf(Key::Left),
         multi,
         {"a\r\nb", 1, true}},
        {"Right at the end does nothing", "ab", 2, KeyOf(Key::Right), single, {"ab", 2}},
        {"Right steps over a line break at once",
         "a\r\nb",
         1,
         KeyOf(Key::Right),
         multi,
         {"a\r\nb", 3, true}},
        {"Home goes to the start", "abc", 2, KeyOf(Key::Home), single, {"abc", 0, true}},
        {"End goes to the end", "abc", 1, KeyOf(Key::End), single, {"abc", 3, true}},
        {"Home in a wrapped line goes to its start",
         "aaa bbb ccc",
         5,
         KeyOf(Key::Home),
         multi,
         {"aaa bbb ccc", 4, true}},
        {"End in a wrapped line goes to its end",
         "aaa bbb ccc",
         5,
         KeyOf(Key::End),
         multi,
         {"aaa bbb ccc", 7, true}},
        {"Down keeps the column",
         "aaa bbb ccc",
         5,
         KeyOf(Key::Down),
         multi,
         {"aaa bbb ccc", 9, true}},
        {"Up on the first line stays there",
         "aaa bbb ccc",
         1,
         KeyOf(Key::Up),
         multi,
         {"aaa bbb ccc", 1, true}},
        {"PgDn moves a page less one line",
         "aaa bbb ccc",
         0,
         KeyOf(Key::PageDown),
         multi,
         {"aaa bbb ccc", 8, true}},
        {"PgUp moves a page less one line",
         "aaa bbb ccc",
         9,
         KeyOf(Key::PageUp),
         multi,
         {"aaa bbb ccc", 1, true}},
        {"a single-line field takes Up without moving",
         "abc",
         2,
         KeyOf(Key::Up),
         single,
         {"abc", 2, true}},
        {"a caret past the end is brought back", "ab", 9, KeyOf(Key::Tab), single, {"ab", 2}},
        {"a key fields do not take changes nothing", "ab", 1, KeyOf(Key::F10), multi, {"ab", 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditText(c.text, c.caret, c.key, c.shape), c.want) << c.what;
    }
}

// ---- Timers ---------------------------------------------------------------------------------

TEST(TimerIntervals, RoundToTheNearestClockTickAndAtLeastOne) {
    // n ms is n x 18.2 / 1000 ticks; 2500 ms is 45.5 exactly, which rounds up.
    const std::vector<std::pair<int, int>> cases = {
        {1, 1},     {27, 1},    {82, 1},
        {83, 2},    {500, 9},   {1000, 18},
        {2000, 36}, {2500, 46}, {2147483647, 39084202},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) names.push_back("T" + std::to_string(c.first));
    ScreenDef def{.name = "Timers", .module = "TIMERS", .title = "Timers", .window = {0, 0, 5, 20}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        def.controls.push_back(ControlDef{
            .name = names[i], .kind = ControlKind::Timer, .interval_ms = cases[i].first});
    }
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms({&def}, backend, printer);
    forms.Start("Timers");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(forms.FindControl("Timers", names[i])->interval_ticks, cases[i].second)
            << cases[i].first << " ms";
    }
}

// ---- Menus -----------------------------------------------------------------------------------

TEST(Menus, KeysOnAScreenWithoutTitlesCloseTheMenu) {
    const ScreenDef bare{.name = "Bare", .window = {0, 0, 25, 80}};
    for (const Key k : {Key::Left, Key::Right, Key::Down, Key::Enter}) {
        MenuState bar = MenuState::BarActive();
        EXPECT_TRUE(MenuKey(bare, bar, KeyOf(k)).close);
        MenuState dropped = MenuState::Title(0);
        EXPECT_TRUE(MenuKey(bare, dropped, KeyOf(k)).close);
    }
}

// ---- A screen of its own ---------------------------------------------------------------------

bool g_vanish = false;

void Parts_Load(Forms& f, int) {
    for (int i = 0; i < 30; ++i) {
        f.ListAppend("Parts", "Short", "Item " + std::to_string(i));
        f.ListAppend("Parts", "Tall", "Item " + std::to_string(i));
    }
    f.WriteText("Parts", "Notes", std::string(200, 'n'));
}
void Vanish_Timer(Forms& f, int) {
    if (g_vanish) f.HideScreen("Parts");
}

const ScreenDef& PartsScreen() {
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

TEST(Menus, AScreenHiddenByItsTimerUnderItsOpenMenuClosesTheMenuAndEndsTheProgram) {
    PartsRig r;
    r.forms.Dispatch(KeyOf(Key::F10));
    ASSERT_TRUE(r.forms.MenuOpen());
    g_vanish = true;
    r.forms.Tick();  // the timer hides the only screen while its menu is open
    EXPECT_FALSE(r.forms.MenuOpen());
    EXPECT_EQ(r.forms.VisibleScreen(), "");
    // Nothing is left on show, so the program has ended as it does after a key.
    EXPECT_TRUE(r.forms.Ended());
    EXPECT_EQ(r.forms.ExitStatus(), 0);
    r.forms.Dispatch(KeyOf(Key::Left));  // once divided by the number of titles, 0
    EXPECT_FALSE(r.forms.Error().has_value());
}

TEST(MouseTarget, TheTitleBarBoxesAreWhereTheyAreDrawn) {
    PartsRig r;
    const Grid& g = r.forms.Render();
    const int row = WindowRect(PartsScreen()).row;
    std::u32string control_box, size_boxes;
    for (int col = 0; col < kScreenCols; ++col) {
        const TargetKind kind = TargetAt(r.Screen(), row, col).kind;
        if (kind == TargetKind::ControlMenuBox) control_box += g.at(row, col).glyph;
        if (kind == TargetKind::SizeBoxes) size_boxes += g.at(row, col).glyph;
    }
    EXPECT_EQ(control_box, U"[≡]");
    EXPECT_EQ(size_boxes, U"[▼][▲]");
}

TEST(MouseTarget, ScrollBarPartsAreWhereTheirGlyphsAreDrawn) {
    PartsRig r;
    const Grid& g = r.forms.Render();
    for (const std::string_view name : {"Short", "Tall", "Notes"}) {
        const Rect bar = ScrollBarRect(r.Inner(name));
        for (int row = bar.row; row < bar.row + bar.height; ++row) {
            const char32_t glyph = g.at(row, bar.col).glyph;
            const ScrollPart part = TargetAt(r.Screen(), row, bar.col).bar;
            EXPECT_EQ(part == ScrollPart::LineUp, glyph == U'▲') << name << " row " << row;
            EXPECT_EQ(part == ScrollPart::LineDown, glyph == U'▼') << name << " row " << row;
            EXPECT_NE(part, ScrollPart::None) << name << " row " << row;
        }
        // The column left of the bar is the control's text, not its bar.
        EXPECT_EQ(TargetAt(r.Screen(), bar.row, bar.col - 1).bar, ScrollPart::None) << name;
    }
}

TEST(MouseTarget, AClickOnAListRowSelectsTheItemDrawnThere) {
    PartsRig r;
    r.forms.Dispatch(MouseEvent{MouseButton::WheelDown, r.Inner("Tall").row, r.Inner("Tall").col});
    const Rect in = r.Inner("Tall");
    const std::string drawn = [&] {
        const Grid& g = r.forms.Render();
        std::string text;
        for (int col = in.col; col < in.col + 6; ++col)
            text += static_cast<char>(g.at(in.row + 2, col).glyph);
        return text;
    }();
    r.forms.Dispatch(MouseEvent{MouseButton::Left, in.row + 2, in.col + 1});
    const int sel = r.forms.ListSelection("Parts", "Tall");
    EXPECT_EQ(sel, 5);  // three down by the wheel, then the third row
    EXPECT_EQ(r.forms.ListItemText("Parts", "Tall", sel).substr(0, 6), drawn);
}

TEST(ScrollBar, TheThumbShowsWhereTheListIsScrolled) {
    PartsRig r;
    auto thumb_row = [&](std::string_view list) {
        const Grid& g = r.forms.Render();
        const Rect bar = ScrollBarRect(r.Inner(list));
        for (int row = bar.row + 1; row < bar.row + bar.height - 1; ++row) {
            const char32_t glyph = g.at(row, bar.col).glyph;
            if (glyph != U'░') return std::make_pair(row - bar.row - 1, glyph);
        }
        return std::make_pair(-1, U' ');
    };
    // A track of one cell: a half block at either end, a whole one between.
    EXPECT_EQ(thumb_row("Short"), std::make_pair(0, U'▀'));
    r.forms.FocusControl("Parts", "Short");
    r.forms.Dispatch(KeyOf(Key::PageDown));
    r.forms.Dispatch(KeyOf(Key::PageDown));
    EXPECT_EQ(thumb_row("Short"), std::make_pair(0, U'█'));
    r.forms.Dispatch(KeyOf(Key::End));
    EXPECT_EQ(thumb_row("Short"), std::make_pair(0, U'▄'));
    // A longer track: the thumb moves along it, from the first cell to the last.
    EXPECT_EQ(thumb_row("Tall"), std::make_pair(0, U'█'));
    r.forms.FocusControl("Parts", "Tall");
    r.forms.Dispatch(KeyOf(Key::End));
    const int track = r.Inner("Tall").height - 2;
    EXPECT_EQ(thumb_row("Tall"), std::make_pair(track - 1, U'█'));
}

}  // namespace
}  // namespace gt::test
