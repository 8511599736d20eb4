// The change count: every operation that really changes the model counts one, one that leaves it
// as it was counts none, and no change goes uncounted anywhere in the program.
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/random_input.hpp"
#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

void Go_Click(Forms& f, int) {
    f.MessageBox("Gone", "GO");
}
void Count_Load(Forms& f, int) {
    for (int i = 0; i < 5; ++i) f.ListAppend("Count", "List", "Item " + std::to_string(i));
}

const ScreenDef& CountScreen() {
    static const ScreenDef def{
        .name = "Count",
        .module = "COUNT",
        .title = "Count",
        .window = {0, 0, 25, 80},
        .menu = {{"File", "&File", {{"FileQuit", "&Quit", {}}}}},
        .controls =
            {
                {.name = "Field",
                 .kind = ControlKind::TextField,
                 .rect = {0, 0, 3, 20},
                 .border = Border::Single,
                 .tab_stop = true,
                 .text = "abc"},
                {.name = "List",
                 .kind = ControlKind::ListBox,
                 .rect = {3, 0, 9, 20},
                 .tab_stop = true,
                 .tab_index = 1},
                {.name = "Go",
                 .kind = ControlKind::Button,
                 .rect = {12, 0, 3, 10},
                 .tab_stop = true,
                 .tab_index = 2,
                 .text = "&Go"},
                {.name = "Note", .rect = {15, 0, 1, 20}, .text = "note"},
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Count_Load},
                {On::Click, "Go", "Go_Click", Go_Click},
            },
    };
    return def;
}

const ScreenDef& OtherScreen() {
    static const ScreenDef def{
        .name = "Other", .module = "OTHER", .title = "Other", .window = {5, 5, 10, 30}};
    return def;
}

TEST(ChangeCount, EachOperationCountsTheChangesItReallyMade) {
    struct Case {
        const char* what;
        std::function<void(Forms&)> act;
        std::uint64_t changes;
    };
    const std::vector<Case> cases = {
        {"the same text written", [](Forms& f) { f.WriteText("Count", "Note", "note"); }, 0},
        {"a new text", [](Forms& f) { f.WriteText("Count", "Note", "new"); }, 1},
        {"a field blanked and written back",
         [](Forms& f) {
             f.WriteText("Count", "Note", "");
             f.WriteText("Count", "Note", "note");
         },
         2},
        {"the same text written to a field whose caret stood elsewhere",
         [](Forms& f) {
             f.Dispatch(KeyOf(Key::End));
             f.WriteText("Count", "Field", "abc");
         },
         2},
        {"an item appended", [](Forms& f) { f.ListAppend("Count", "List", "more"); }, 1},
        {"the focus where it is", [](Forms& f) { f.FocusControl("Count", "Field"); }, 0},
        {"the focus moved", [](Forms& f) { f.FocusControl("Count", "List"); }, 1},
        {"the same colour", [](Forms& f) { f.SetForeColour("Count", "Note", kBlack); }, 0},
        {"another colour", [](Forms& f) { f.SetForeColour("Count", "Note", kRed); }, 1},
        {"the visible screen shown", [](Forms& f) { f.ShowScreen("Count"); }, 0},
        {"another screen shown", [](Forms& f) { f.ShowScreen("Other"); }, 1},
        {"a hidden screen hidden", [](Forms& f) { f.HideScreen("Other"); }, 0},
        {"a screen unloaded", [](Forms& f) { f.UnloadScreen("Other"); }, 1},
        {"a message box", [](Forms& f) { f.MessageBox("Hello", "HI"); }, 1},
        {"the button's box opened and closed",
         [](Forms& f) {
             f.Dispatch(AltKey('g'));
             f.Dispatch(KeyOf(Key::Enter));
         },
         3},  // the focus, the box, the box closed
        {"the menu bar, a move that goes nowhere, Esc",
         [](Forms& f) {
             f.Dispatch(KeyOf(Key::F10));
             f.Dispatch(KeyOf(Key::Right));  // one title: it stays lit
             f.Dispatch(KeyOf(Key::Escape));
         },
         2},
        {"Tab", [](Forms& f) { f.Dispatch(KeyOf(Key::Tab)); }, 1},
        {"a character typed", [](Forms& f) { f.Dispatch(CharKey('x')); }, 1},
        {"Left and Backspace at the start of the field",
         [](Forms& f) {
             f.Dispatch(KeyOf(Key::Left));
             f.Dispatch(KeyOf(Key::Backspace));
         },
         0},
        {"a click on the field where its caret is",
         [](Forms& f) {
             f.Dispatch(MouseEvent{MouseButton::Left, 3, 2});
         },
         0},
        {"Down in the list, then Up at its top",
         [](Forms& f) {
             f.FocusControl("Count", "List");
             f.Dispatch(KeyOf(Key::Down));
             f.Dispatch(KeyOf(Key::Up));
         },
         2},  // the focus, the selection
        {"the wheel on a list that fits its box",
         [](Forms& f) {
             f.Dispatch(MouseEvent{MouseButton::WheelDown, 6, 3});
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessBackend backend;
        MemoryPrinter printer;
        Forms forms({&CountScreen(), &OtherScreen()}, backend, printer);
        forms.Start("Count");
        forms.HideScreen("Other");  // loaded, hidden
        ASSERT_EQ(forms.FocusedControl("Count"), "Field");
        const std::uint64_t before = forms.Changes();
        c.act(forms);
        EXPECT_EQ(forms.Changes() - before, c.changes);
    }
}

TEST(ChangeCount, TheBetFlashIsTwoChangesAndTheWinnerRewrittenNone) {
    TempDir dir;
    WriteFileBytes(dir.path() / std::string(kTeamFileName),
                   MakeTeamFile({{"Auburn Tigers", 30, 10, 1, 0, 0, 0},
                                 {"Baylor Bears", 15, 20, 0, 0, 1, 0}}));
    Program p("Matchups");
    p.Click(10, 10);  // Auburn at home
    p.Click(11, 50);  // Baylor visiting
    p.Click(16, 11);  // 7 points on Auburn
    p.Type("7");
    p.Ticks(9);
    ASSERT_EQ(p.Text("Matchups", "Bet").substr(0, 12), "Baylor Bears");
    for (int tick = 10; tick <= 27; ++tick) {
        const std::uint64_t before = p.forms.Changes();
        p.Ticks(1);
        // Every ninth tick BetTimer blanks the bet and writes it again; WinTimer writes the same
        // winner at every tick.
        EXPECT_EQ(p.forms.Changes() - before, tick % 9 == 0 ? 2u : 0u) << "tick " << tick;
    }
}

// Everything a handler or the user can change, as the inspection functions show it.
struct ModelSnapshot {
    std::vector<ScreenState> states;
    std::vector<std::optional<Control>> controls;
    std::vector<std::string> focus;
    std::optional<MenuState> menu;
    std::optional<std::pair<std::string, std::vector<std::string>>> box;
    std::optional<std::string> error;
    bool operator==(const ModelSnapshot&) const = default;
};

ModelSnapshot Snapshot(const Forms& forms, const std::vector<const ScreenDef*>& catalogue) {
    ModelSnapshot m;
    for (const ScreenDef* def : catalogue) {
        m.states.push_back(forms.StateOf(def->name));
        m.focus.push_back(forms.FocusedControl(def->name));
        for (const ControlDef& d : def->controls) {
            const Control* c = forms.FindControl(def->name, d.name, d.index);
            m.controls.push_back(c != nullptr ? std::optional<Control>(*c) : std::nullopt);
        }
    }
    const ScreenView view = forms.View();
    if (view.menu != nullptr) m.menu = *view.menu;
    if (view.box != nullptr) m.box.emplace(view.box->title, view.box->lines);
    if (view.error != nullptr) m.error = view.error->Text();
    return m;
}

// The whole program walked at random from each first screen: whenever the model differs after
// an event or a run of ticks, the count has moved.
TEST(ChangeCount, NoChangeAnywhereInTheProgramGoesUncounted) {
    const char* firsts[] = {"Instruct", "Intro",   "General", "Matchups",
                            "StepForm", "Updates", "Special", "frmTeams"};
    const std::vector<const ScreenDef*> catalogue = Catalogue();
    std::uint64_t changed = 0;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (const char* first : firsts) {
            TempDir dir;
            std::vector<TeamRow> teams;
            for (int i = 0; i < 60; ++i) {
                teams.push_back({"Team " + std::to_string(i), static_cast<std::int16_t>(i % 40),
                                 static_cast<std::int16_t>(i % 30), 1, 0, 1, 0});
            }
            WriteFileBytes(dir.path() / std::string(kTeamFileName), MakeTeamFile(teams));
            std::mt19937 rng(seed * 977 + static_cast<unsigned>(std::string_view(first).size()));
            auto p = std::make_unique<Program>(first);
            for (int i = 0; i < 400; ++i) {
                if (p->forms.Ended()) {
                    p.reset();
                    CloseTeamFile();
                    p = std::make_unique<Program>(first);
                }
                const ModelSnapshot before = Snapshot(p->forms, catalogue);
                const std::uint64_t count = p->forms.Changes();
                if (const std::optional<Event> e = RandomEvent(rng)) {
                    p->forms.Dispatch(*e);
                } else {
                    for (int t = static_cast<int>(rng() % 10); t >= 0; --t) p->forms.Tick();
                }
                if (p->forms.Ended()) continue;
                if (Snapshot(p->forms, catalogue) == before) continue;
                ++changed;
                ASSERT_NE(p->forms.Changes(), count) << first << " seed " << seed << " event " << i;
            }
        }
    }
    EXPECT_GT(changed, 2000u);  // the walk changed the model often
}

}  // namespace
}  // namespace gt::test
