// The toolkit at the edges a user meets: keys at both ends of a list, a dropped menu and a
// multi-line field, each from a table, with enough items and lines that no clamp hides a page
// that is one too long; a handler writing the same text again, which holds the frame on show;
// and a label across a list's border, redrawn in part with the list. Everything is driven and
// read as a user would: keys, clicks and the drawn screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {
namespace {

constexpr std::string_view kEdges = "Edges";
constexpr int kRows = 5;  // inner rows of the list and of the field: a page moves 4

std::string g_ran;  // the last menu command carried out
int g_rewrites = 0;

template <char C>
void Ran(Forms&, int) {
    g_ran = std::string(1, C);
}
void Go_Click(Forms& f, int) {
    f.WriteText(kEdges, "Status", "X");
    for (int i = 0; i < g_rewrites; ++i) f.WriteText(kEdges, "Status", "X");
    f.WriteText(kEdges, "Status", "Y");
}
void Edges_Load(Forms& f, int) {
    for (int i = 0; i < 20; ++i) {
        f.ListAppend(kEdges, "Items", "Item " + std::string(i < 10 ? "0" : "") + std::to_string(i));
    }
}

std::string Lines20() {
    std::string text;
    for (int i = 0; i < 20; ++i) {
        if (i > 0) text += "\r\n";
        text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    }
    return text;
}

const ScreenDef& EdgesScreen() {
    static const std::string notes = Lines20();
    static const ScreenDef def{
        .name = kEdges,
        .module = "EDGES",
        .title = "Edges",
        .window = {0, 0, 25, 80},
        .menu = {{"Pick",
                  "&Pick",
                  {{"One", "&One", {}},
                   {"Sub", "&Sub", {{"A", "&A", {}}, {"B", "&B", {}}, {"C", "&C", {}}}},
                   {"Three", "&Three", {}},
                   {"Four", "F&our", {}},
                   {"Five", "&Five", {}}}}},
        .controls =
            {
                {.name = "Items",
                 .kind = ControlKind::ListBox,
                 .rect = {2, 4, kRows + 2, 30},
                 .tab_stop = true,
                 .tab_index = 0},
                {.name = "Notes",
                 .kind = ControlKind::TextField,
                 .rect = {11, 4, kRows + 2, 24},
                 .border = Border::Single,
                 .tab_stop = true,
                 .tab_index = 1,
                 .text = notes,
                 .multi_line = true},
                {.name = "Go",
                 .kind = ControlKind::Button,
                 .rect = {19, 40, 3, 10},
                 .tab_stop = true,
                 .tab_index = 2,
                 .text = "&Go"},
                {.name = "Status", .kind = ControlKind::Label, .rect = {19, 52, 1, 10}},
                // Across the list's top border and out past its right edge, on a fill of its own.
                {.name = "Caption",
                 .kind = ControlKind::Label,
                 .rect = {2, 22, 1, 24},
                 .back = kCyan,
                 .text = " Across the border "},
                // Across its left border, over the first column of two item rows.
                {.name = "Side",
                 .kind = ControlKind::Label,
                 .rect = {5, 1, 2, 5},
                 .text = "Left\r\nside"},
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Edges_Load},
                {On::Menu, "One", "One_Click", Ran<'1'>},
                {On::Menu, "A", "A_Click", Ran<'A'>},
                {On::Menu, "B", "B_Click", Ran<'B'>},
                {On::Menu, "C", "C_Click", Ran<'C'>},
                {On::Menu, "Three", "Three_Click", Ran<'3'>},
                {On::Menu, "Four", "Four_Click", Ran<'4'>},
                {On::Menu, "Five", "Five_Click", Ran<'5'>},
                {On::Click, "Go", "Go_Click", Go_Click},
            },
    };
    return def;
}

const ControlDef& DefOf(std::string_view name) {
    for (const ControlDef& c : EdgesScreen().controls) {
        if (c.name == name) return c;
    }
    throw std::logic_error("no such control");
}

// The inner area of a boxed control, in screen cells.
Rect Inner(std::string_view control) {
    return InnerRect(ScreenRect(EdgesScreen(), DefOf(control)), true);
}

std::string Cells(const Grid& g, int row, int col, int width) {
    std::string text;
    for (int c = col; c < col + width; ++c) text += static_cast<char>(g.at(row, c).glyph);
    return text;
}

struct Rig {
    explicit Rig(Backend& b) : forms({&EdgesScreen()}, b, printer) {
        g_ran.clear();
        forms.Start(kEdges);
    }
    Rig() : Rig(backend) {}
    void Keys(const std::vector<Key>& keys) {
        for (Key k : keys) forms.Dispatch(KeyOf(k));
    }
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms;
};

using K = Key;

TEST(ControlEdges, ListKeysFromBothEnds) {
    struct Case {
        std::vector<Key> before;  // from a fresh list, nothing selected, the first item on top
        Key key;
        int selected;
        int first_shown;
    };
    const std::vector<Case> cases = {
        {{}, K::Down, 0, 0},
        {{}, K::Up, 0, 0},
        {{}, K::PageDown, 4, 0},
        {{}, K::PageUp, 0, 0},
        {{K::Home}, K::Up, 0, 0},
        {{K::Home}, K::PageDown, 4, 0},
        // The last row of the old page stays on screen, now at the top.
        {{K::Home, K::PageDown}, K::PageDown, 8, 4},
        {{K::Home, K::Down, K::Down}, K::PageUp, 0, 0},
        {{K::Home}, K::End, 19, 15},
        {{K::End}, K::Down, 19, 15},
        {{K::End}, K::Home, 0, 0},
        // And the first row of the old page, now at the bottom.
        {{K::End}, K::PageUp, 15, 15},
        {{K::End, K::PageUp}, K::PageUp, 11, 11},
        {{K::End, K::Up, K::Up}, K::PageDown, 19, 15},
    };
    const Rect inner = Inner("Items");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Rig rig;
        rig.Keys(c.before);
        rig.Keys({c.key});
        const Grid& shown = rig.backend.last;
        const std::string first =
            "Item " + std::string(c.first_shown < 10 ? "0" : "") + std::to_string(c.first_shown);
        EXPECT_EQ(rig.forms.ListSelection(kEdges, "Items"), c.selected) << "case " << i;
        EXPECT_EQ(Cells(shown, inner.row, inner.col, 7), first) << "case " << i;
    }
}

TEST(ControlEdges, DroppedMenuKeysWrapAtBothEnds) {
    struct Case {
        std::vector<Key> before;  // after Alt+P, the first item highlighted
        Key key;
        std::string ran;  // the command Enter then carries out
    };
    const std::vector<Case> cases = {
        {{}, K::Up, "5"},
        {{}, K::Down, "Sub"},  // Enter opens the submenu and carries out nothing
        {{K::End}, K::Down, "1"},
        {{K::End}, K::Up, "4"},
        {{K::Down, K::Down}, K::Home, "1"},
        {{}, K::End, "5"},
        {{K::Down, K::Enter}, K::Up, "C"},
        {{K::Down, K::Enter, K::Up}, K::Down, "A"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Rig rig;
        rig.forms.Dispatch(AltKey('p'));
        ASSERT_TRUE(rig.forms.MenuOpen());
        rig.Keys(c.before);
        rig.Keys({c.key, K::Enter});
        if (c.ran == "Sub") {
            EXPECT_TRUE(rig.forms.MenuOpen()) << "case " << i;
            EXPECT_EQ(g_ran, "") << "case " << i;
        } else {
            EXPECT_FALSE(rig.forms.MenuOpen()) << "case " << i;
            EXPECT_EQ(g_ran, c.ran) << "case " << i;
        }
    }
}

TEST(ControlEdges, MultiLineFieldKeysFromBothEnds) {
    struct Case {
        std::vector<Key> before;  // from the caret at the start of line 0, line 0 on top
        Key key;
        int line;  // where the cursor then stands
        int col;
        int first_shown;
    };
    const std::vector<Case> cases = {
        {{}, K::PageDown, 4, 0, 0},
        {{K::PageDown}, K::PageDown, 8, 0, 4},
        {{K::Right, K::Right, K::Right}, K::PageDown, 4, 3, 0},
        {{K::PageDown, K::PageDown, K::PageDown, K::PageDown}, K::PageDown, 19, 0, 15},
        {{K::PageDown, K::PageDown, K::PageDown, K::PageDown, K::PageDown}, K::PageUp, 15, 0, 15},
        {{K::PageDown, K::PageDown, K::PageDown, K::PageDown, K::PageDown, K::PageUp},
         K::PageUp,
         11,
         0,
         11},
        {{}, K::PageUp, 0, 0, 0},
        {{K::Down}, K::PageUp, 0, 0, 0},
        {{}, K::Up, 0, 0, 0},
        {{K::PageDown, K::PageDown, K::PageDown, K::PageDown, K::PageDown}, K::Down, 19, 0, 15},
        {{K::Down, K::Down}, K::Down, 3, 0, 0},
        {{K::Down, K::Right, K::Right}, K::Home, 1, 0, 0},
        {{K::Down}, K::End, 1, 7, 0},
        {{K::PageDown, K::PageDown, K::PageDown, K::PageDown, K::PageDown}, K::End, 19, 7, 15},
    };
    const Rect inner = Inner("Notes");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Rig rig;
        rig.Keys({K::Tab});  // from the list to the field
        rig.Keys(c.before);
        rig.Keys({c.key});
        const Grid& shown = rig.backend.last;
        ASSERT_TRUE(shown.cursor.visible) << "case " << i;
        auto name = [](int line) {
            return "Line " + std::string(line < 10 ? "0" : "") + std::to_string(line);
        };
        EXPECT_EQ(Cells(shown, shown.cursor.row, inner.col, 7), name(c.line)) << "case " << i;
        EXPECT_EQ(shown.cursor.col - inner.col, c.col) << "case " << i;
        EXPECT_EQ(Cells(shown, inner.row, inner.col, 7), name(c.first_shown)) << "case " << i;
    }
}

// Notes when each frame reached it, on the test's clock.
class TimedBackend : public HeadlessBackend {
  public:
    explicit TimedBackend(ManualClock& clock) : clock_(clock) {}
    void Present(const Grid& grid) override {
        HeadlessBackend::Present(grid);
        shown.emplace_back(clock_.now, grid);
    }
    std::vector<std::pair<std::int64_t, Grid>> shown;

  private:
    ManualClock& clock_;
};

TEST(FrameHold, TheSameTextWrittenAgainHoldsTheFrameOnShowAFrameLongerEachTime) {
    constexpr std::int64_t kFrame = FrameScheduler::kFrameNs;
    constexpr std::int64_t kPressed = 100000000;  // 100 ms, no timer anywhere near
    const Rect status = ScreenRect(EdgesScreen(), DefOf("Status"));
    // "X" shown, then written again `rewrites` times, then "Y": Y comes a frame after X and a
    // frame more for each rewrite, never after only one frame once X was written again.
    for (const int rewrites : {0, 1, 3}) {
        g_rewrites = rewrites;
        ManualClock clock;
        TimedBackend backend(clock);
        Rig rig(backend);
        rig.forms.FocusControl(kEdges, "Go");
        const std::size_t start = backend.shown.size();
        clock.At(kPressed, [&] { backend.Push(KeyOf(Key::Enter)); });
        clock.At(kPressed + 20 * kFrame, [&] { backend.Push(QuitEvent{}); });
        EXPECT_EQ(rig.forms.Run(clock), 0);

        std::int64_t x = -1, y = -1;
        for (std::size_t f = start; f < backend.shown.size(); ++f) {
            const std::string text = Cells(backend.shown[f].second, status.row, status.col, 1);
            if (text == "X" && x < 0) x = backend.shown[f].first;
            if (text == "Y" && y < 0) y = backend.shown[f].first;
        }
        EXPECT_EQ(x, kPressed) << rewrites << " rewrites";
        EXPECT_EQ(y - x, (1 + rewrites) * kFrame) << rewrites << " rewrites";
    }
    g_rewrites = 0;
}

TEST(PartialRedraw, LabelsAcrossAListsBorderAreRedrawnWhereTheListIs) {
    // Each of these keys changes only the focused list, so only its cells are drawn anew; the
    // labels that cross its border must then stand over it as a whole render draws them.
    const std::vector<Event> events = {
        KeyOf(Key::Down), KeyOf(Key::PageDown), KeyOf(Key::End),  KeyOf(Key::PageUp),
        KeyOf(Key::Up),   KeyOf(Key::Home),     KeyOf(Key::Down), CharKey('i'),
    };
    Rig rig;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::uint64_t before = rig.backend.presents;
        rig.forms.Dispatch(events[i]);
        ASSERT_GT(rig.backend.presents, before) << "event " << i << " drew nothing";
        const Grid shown = rig.backend.last;
        const Grid& whole = rig.forms.Render();
        ASSERT_TRUE(shown == whole) << "event " << i << ", drawn in part:\n"
                                    << shown.ToText() << "drawn whole:\n"
                                    << whole.ToText();
    }
    // The labels were there to be redrawn: across the top border and over the item rows.
    const Grid& g = rig.backend.last;
    const Rect caption = ScreenRect(EdgesScreen(), DefOf("Caption"));
    EXPECT_EQ(Cells(g, caption.row, caption.col, 19), " Across the border ");
    const Rect side = ScreenRect(EdgesScreen(), DefOf("Side"));
    EXPECT_EQ(Cells(g, side.row, side.col, 4), "Left");
}

}  // namespace
}  // namespace gt::test
