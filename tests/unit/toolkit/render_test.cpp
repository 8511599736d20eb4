// A change confined to one control redraws only that control's cells. That is a shortcut: every
// frame presented must still be exactly the whole render of the state it shows, menus, message
// boxes and overlaps included, and the backend's frame on show exactly the frame presented. And
// a scroll bar's thumb drawn where its list is scrolled.
#include <memory>
#include <optional>
#include <random>

#include "tests/support/random_input.hpp"
#include "tests/unit/screens/harness.hpp"
#include "tests/unit/toolkit/parts_screen.hpp"

namespace gt::test {
namespace {

// Checks each frame as it is presented, the passing ones inside a handler too.
class CheckingBackend : public HeadlessBackend {
  public:
    void Present(const Grid& grid) override {
        const Grid drawn = grid;
        if (forms != nullptr && ++count % 3 != 0) {
            // A whole render of the same state, into the same grid (one frame in three keeps
            // the partial bookkeeping of the grid, so the backend's own shortcut is exercised).
            const Grid& whole = forms->Render();
            if (!(drawn == whole) && failures++ < 3) {
                ADD_FAILURE() << "frame " << count << " drawn in part:\n"
                              << drawn.ToText() << drawn.ColoursToText() << "drawn whole:\n"
                              << whole.ToText() << whole.ColoursToText();
            }
        }
        const std::uint64_t changed_before = changed_frames;
        HeadlessBackend::Present(grid);
        if (!(last == drawn) && failures++ < 3) ADD_FAILURE() << "frame on show differs";
        const bool changed = !(previous == drawn);
        if ((changed_frames != changed_before) != changed && failures++ < 3) {
            ADD_FAILURE() << "frame " << count
                          << " counted as changed: " << (changed_frames != changed_before)
                          << ", changed: " << changed;
        }
        previous = drawn;
    }

    Forms* forms = nullptr;
    std::uint64_t count = 0;
    int failures = 0;
    Grid previous;
};

struct CheckedProgram {
    explicit CheckedProgram(std::string_view first) : forms(Catalogue(), backend, printer) {
        WireProgram(forms);
        backend.forms = &forms;
        forms.Start(first);
    }
    CheckingBackend backend;
    MemoryPrinter printer;
    Forms forms;
};

std::vector<TeamRow> Teams(int n) {
    std::vector<TeamRow> rows;
    for (int i = 0; i < n; ++i) {
        rows.push_back(TeamRow{"Team " + std::to_string(i + 1), static_cast<std::int16_t>(i % 40),
                               static_cast<std::int16_t>((i * 7) % 33),
                               static_cast<std::int16_t>(i % 2), static_cast<std::int16_t>(i % 3),
                               static_cast<std::int16_t>((i + 1) % 2),
                               static_cast<std::int16_t>(i % 4)});
    }
    return rows;
}

// Random keys, clicks and ticks from every first screen (started again whenever the program
// ends); after each event the frame on show is the whole render of the state.
TEST(PartialRedraw, EveryFrameEqualsTheWholeRender) {
    const char* firsts[] = {"Instruct", "Intro",   "General", "Matchups",
                            "StepForm", "Updates", "Special", "frmTeams"};
    std::uint64_t total = 0;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        for (const char* first : firsts) {
            TempDir dir;
            WriteFileBytes(dir.path() / std::string(kTeamFileName), MakeTeamFile(Teams(200)));
            std::mt19937 rng(seed * 131 + static_cast<unsigned>(std::string_view(first).size()));
            std::uint64_t frames = 0;
            auto p = std::make_unique<CheckedProgram>(first);
            for (int i = 0; i < 400; ++i) {
                if (p->forms.Ended()) {
                    ASSERT_EQ(p->backend.failures, 0) << first << " seed " << seed;
                    frames += p->backend.count;
                    p.reset();
                    CloseTeamFile();
                    p = std::make_unique<CheckedProgram>(first);
                }
                if (const std::optional<Event> e = RandomEvent(rng)) {
                    p->forms.Dispatch(*e);
                } else {
                    for (int t = static_cast<int>(rng() % 10); t >= 0; --t) p->forms.Tick();
                }
                if (p->forms.Ended()) continue;
                const Grid shown = p->backend.last;
                ASSERT_TRUE(shown == p->forms.Render())
                    << first << " seed " << seed << " event " << i << ":\n"
                    << shown.ToText() << "whole:\n"
                    << p->forms.Render().ToText();
            }
            ASSERT_EQ(p->backend.failures, 0) << first << " seed " << seed;
            frames += p->backend.count;
            total += frames;
        }
    }
    EXPECT_GT(total, 5000u);  // frames were checked at all
}

// The bet flashing under the open disclaimer and under the open menu: the box and the menu stay
// on top of every partial frame.
TEST(PartialRedraw, TimersUnderTheMessageBoxAndTheMenu) {
    TempDir dir;
    WriteFileBytes(dir.path() / std::string(kTeamFileName), MakeTeamFile(Teams(195)));
    CheckedProgram p("Matchups");
    p.forms.Dispatch(KeyOf(Key::Down));
    p.forms.Dispatch(KeyOf(Key::Tab));
    p.forms.Dispatch(KeyOf(Key::Down));
    for (int i = 0; i < 20; ++i) p.forms.Tick();
    for (char ch : std::string_view("mia")) {  // Menu, Instructions, About the Bet
        p.forms.Dispatch(ch == 'm' ? AltKey(U'm') : CharKey(static_cast<unsigned char>(ch)));
    }
    ASSERT_TRUE(p.forms.MessageBoxOpen());
    const std::uint64_t before = p.backend.count;
    for (int i = 0; i < 40; ++i) p.forms.Tick();
    EXPECT_GT(p.backend.count, before + 40);
    p.forms.Dispatch(KeyOf(Key::Enter));
    p.forms.Dispatch(AltKey(U'm'));
    ASSERT_TRUE(p.forms.MenuOpen());
    for (int i = 0; i < 40; ++i) p.forms.Tick();
    EXPECT_EQ(p.backend.failures, 0);
    EXPECT_TRUE(p.backend.last == p.forms.Render());
}

}  // namespace
}  // namespace gt::test

namespace gt::test {
namespace {

// A hidden control shows nothing, so writing it is no frame; a visible one is a frame even when
// its text stays the same. Selecting a team is therefore one frame, however many hidden ratings
// it writes.
TEST(PartialRedraw, HiddenControlsPresentNoFrame) {
    TempDir dir;
    WriteFileBytes(dir.path() / std::string(kTeamFileName),
                   MakeTeamFile({{"Alpha", 30, 10, 1, 0, 0, 0}, {"Beta", 15, 20, 0, 0, 1, 0}}));
    CheckedProgram p("Matchups");
    std::uint64_t before = p.backend.presents;
    p.forms.WriteText("Matchups", "homeOff", " 7");
    EXPECT_EQ(p.backend.presents, before);
    EXPECT_EQ(p.forms.ReadText("Matchups", "homeOff"), " 7");

    before = p.backend.presents;
    p.forms.WriteText("Matchups", "homeFav", "3");
    p.forms.WriteText("Matchups", "homeFav", "3");
    EXPECT_EQ(p.backend.presents, before + 2);

    before = p.backend.presents;
    p.forms.Dispatch(KeyOf(Key::Down));  // List1 has the focus: Alpha
    EXPECT_EQ(p.backend.presents, before + 1);
    EXPECT_EQ(p.forms.ReadText("Matchups", "homeOff"), " 30");
    EXPECT_EQ(p.forms.ReadText("Matchups", "homeHF"), " 1");
    EXPECT_EQ(p.backend.failures, 0);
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
