// The screen flow: the first screen, every navigation command, and what each keeps or discards.
#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

class Flow : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Flow, StartsOnInstructWithNothingElseLoadedAndOkFocused) {
    Program p;
    EXPECT_EQ(p.forms.VisibleScreen(), "Instruct");
    for (std::string_view s :
         {"Intro", "General", "Matchups", "StepForm", "Updates", "Special", "frmTeams"}) {
        EXPECT_EQ(p.forms.StateOf(s), ScreenState::NotLoaded) << s;
    }
    EXPECT_EQ(p.forms.FocusedControl("Instruct"), "Command1");
    p.Key(Key::Enter);
    EXPECT_EQ(p.forms.VisibleScreen(), "Intro");
    EXPECT_EQ(p.forms.StateOf("Instruct"), ScreenState::Hidden);
    EXPECT_EQ(p.forms.FocusedControl("Intro"), "");  // nothing on Intro takes the focus
}

// Each row: the keys that reach a screen, the command given there, and where it leads. Menu
// commands are spelled as their access keys after Alt.
struct Move {
    std::string_view name;
    std::vector<std::string_view> path;  // menu key strings ("mg") or "@Button" clicks by key
    std::string_view expect;
};

void Do(Program& p, std::string_view step) {
    if (step == "Enter") {
        p.Key(Key::Enter);
    } else if (step == "Tab") {
        p.Key(Key::Tab);
    } else {
        p.Menu(step);
    }
}

TEST_F(Flow, EveryNavigationCommandLeadsWhereItShould) {
    const std::vector<Move> moves = {
        {"Instruct OK", {"Enter"}, "Intro"},
        {"Instruct Start Over", {"hs"}, "Instruct"},
        {"Intro General", {"Enter", "mg"}, "General"},
        {"Intro Pick", {"Enter", "mp"}, "Matchups"},
        {"Intro Update", {"Enter", "mu"}, "Updates"},
        {"Intro Start Over", {"Enter", "mhs"}, "Instruct"},
        {"General Back", {"Enter", "mg", "Enter"}, "Intro"},
        {"General Start Over", {"Enter", "mg", "hs"}, "Instruct"},
        {"Matchups Step", {"Enter", "mp", "mis"}, "StepForm"},
        {"Matchups About", {"Enter", "mp", "mia"}, "Matchups"},
        {"Matchups Update", {"Enter", "mp", "mu"}, "Updates"},
        {"Matchups Start Over", {"Enter", "mp", "mhs"}, "Instruct"},
        {"Matchups List", {"Enter", "mp", "cl"}, "Matchups"},
        {"StepForm Return", {"Enter", "mp", "mis", "Enter"}, "Matchups"},
        {"Updates Matchups", {"Enter", "mu", "mrm"}, "Matchups"},
        {"Updates General", {"Enter", "mu", "mrg"}, "General"},
        {"Updates Special", {"Enter", "mu", "ms"}, "Special"},
        {"Updates Start Over", {"Enter", "mu", "mhs"}, "Instruct"},
        {"Updates List", {"Enter", "mu", "cl"}, "Updates"},
        {"Special Return", {"Enter", "mu", "ms", "Tab", "Enter"}, "Updates"},
    };
    for (const Move& m : moves) {
        TempDir d;
        Program p;
        for (std::string_view step : m.path) Do(p, step);
        EXPECT_EQ(p.forms.VisibleScreen(), m.expect) << m.name;
        EXPECT_EQ(p.forms.StateOf(m.expect), ScreenState::Visible) << m.name;
        EXPECT_FALSE(p.forms.MenuOpen()) << m.name;
        EXPECT_FALSE(p.forms.Ended()) << m.name;
    }
}

TEST_F(Flow, OnlyTheTwoDiscardingCommandsUnloadTheirScreen) {
    Program p;
    p.Key(Key::Enter);
    p.Menu("mp");
    p.Menu("mis");
    EXPECT_EQ(p.forms.StateOf("Matchups"), ScreenState::Hidden);
    p.Key(Key::Enter);
    p.Menu("mu");  // discards Matchups
    EXPECT_EQ(p.forms.StateOf("Matchups"), ScreenState::NotLoaded);
    p.Menu("ms");
    EXPECT_EQ(p.forms.StateOf("Updates"), ScreenState::Hidden);
    p.Key(Key::Tab);
    p.Key(Key::Enter);
    p.Menu("mrg");
    EXPECT_EQ(p.forms.StateOf("Updates"), ScreenState::Hidden);
    EXPECT_EQ(p.forms.VisibleScreen(), "General");
    p.Key(Key::Enter);  // Back to Intro, not back to Updates
    EXPECT_EQ(p.forms.VisibleScreen(), "Intro");
    p.Menu("mu");
    p.Menu("mrm");  // discards Updates
    EXPECT_EQ(p.forms.StateOf("Updates"), ScreenState::NotLoaded);
    EXPECT_EQ(p.forms.VisibleScreen(), "Matchups");
}

TEST_F(Flow, EveryQuitCommandEndsAtOnceWithStatusZero) {
    const std::vector<std::vector<std::string_view>> quits = {
        {"Tab", "Enter"},                 // Instruct Quit
        {"Enter", "mq"},                  // Intro Quit
        {"Enter", "mg", "Tab", "Enter"},  // General Quit
        {"Enter", "mp", "mq"},            // Matchups Quit
        {"Enter", "mu", "mq"},            // Updates Quit
    };
    for (const auto& path : quits) {
        TempDir d;
        Program p;
        for (std::string_view step : path) Do(p, step);
        EXPECT_TRUE(p.forms.Ended()) << path.back();
        EXPECT_EQ(p.forms.ExitStatus(), 0);
    }
}

TEST_F(Flow, CtrlCAndQuitEventsEndAsEndProgramDoes) {
    {
        Program p;
        p.Key(Key::CtrlC);
        EXPECT_TRUE(p.forms.Ended());
        EXPECT_EQ(p.forms.ExitStatus(), 0);
    }
    {
        Program p;
        p.forms.Dispatch(QuitEvent{});
        EXPECT_TRUE(p.forms.Ended());
        EXPECT_EQ(p.forms.ExitStatus(), 0);
    }
}

TEST_F(Flow, HiddenScreensComeBackWithTheirFocus) {
    Program p;
    p.Key(Key::Tab);  // focus on Quit
    p.Menu("hs");     // Start Over on Instruct: hidden and shown again, unchanged
    EXPECT_EQ(p.forms.VisibleScreen(), "Instruct");
    EXPECT_EQ(p.forms.FocusedControl("Instruct"), "Command2");
    p.Key(Key::Tab);
    p.Key(Key::Enter);  // OK
    p.Menu("mg");
    p.Key(Key::Tab);  // General: focus on Quit
    p.Menu("hs");
    p.Key(Key::Enter);
    p.Menu("mg");
    EXPECT_EQ(p.forms.FocusedControl("General"), "Command2");
}

TEST_F(Flow, SpecialKeepsTypedTextUntilTheProgramEnds) {
    Program p;
    p.Key(Key::Enter);
    p.Menu("mu");
    p.Menu("ms");
    EXPECT_EQ(p.forms.FocusedControl("Special"), "Text1");
    const std::string before = p.Text("Special", "Text1");
    p.Type("Hi");
    p.Key(Key::Tab);
    p.Key(Key::Enter);  // Return to Updates
    p.Menu("ms");
    EXPECT_EQ(p.Text("Special", "Text1"), "Hi" + before);
    // A character the code page lacks is refused with a beep.
    const int beeps = p.forms.BeepCount();
    p.Key(Key::BackTab);
    p.forms.Dispatch(CharKey(U'€'));
    EXPECT_EQ(p.forms.BeepCount(), beeps + 1);
    EXPECT_EQ(p.Text("Special", "Text1"), "Hi" + before);
    p.forms.Dispatch(CharKey(U'é'));  // CP437 has this one
    EXPECT_EQ(p.Text("Special", "Text1"), "Hi\x82" + before);
}

TEST_F(Flow, MouseClicksOnButtonsAndMenus) {
    Program p;
    // "OK" is at client row 15, column 45 of Instruct; the client area starts at row 5, col 6.
    p.Click(5 + 15 + 1, 6 + 45 + 3);
    EXPECT_EQ(p.forms.VisibleScreen(), "Intro");
    // The "Menu" title on Intro's bar (row 4), then "Pick This Week's Matchups".
    p.Click(4, 18);
    EXPECT_TRUE(p.forms.MenuOpen());
    p.Click(5 + 2, 20);
    EXPECT_EQ(p.forms.VisibleScreen(), "Matchups");
    // A click outside an open menu closes it and does nothing else.
    p.Click(3, 5);
    EXPECT_TRUE(p.forms.MenuOpen());
    p.Click(20, 70);
    EXPECT_FALSE(p.forms.MenuOpen());
    EXPECT_EQ(p.forms.VisibleScreen(), "Matchups");
}

TEST_F(Flow, MenuKeysMoveSwitchAndCloseOneLevelAtATime) {
    Program p;
    p.Key(Key::Enter);
    p.Menu("mp");
    p.Key(Key::F10);
    EXPECT_TRUE(p.forms.MenuOpen());
    p.Key(Key::Right);   // College Version
    p.Key(Key::Left);    // back to Menu
    p.Key(Key::Down);    // drops Menu down on "Instructions"
    p.Key(Key::Right);   // opens the Instructions submenu
    p.Key(Key::Escape);  // closes the submenu
    p.Key(Key::Escape);  // closes the drop-down, the bar stays active
    EXPECT_TRUE(p.forms.MenuOpen());
    p.Key(Key::Escape);
    EXPECT_FALSE(p.forms.MenuOpen());
    // Down, Down, Enter: "Update Last Week's Scores" is the second item.
    p.Key(Key::F10);
    p.Key(Key::Enter);
    p.Key(Key::Down);
    p.Key(Key::Enter);
    EXPECT_EQ(p.forms.VisibleScreen(), "Updates");
}

TEST_F(Flow, TeamsOptionStartsOnTeamsAndItsExitEndsTheProgram) {
    Program p(kTeamsScreen);
    EXPECT_EQ(p.forms.VisibleScreen(), "frmTeams");
    p.Alt('x');
    EXPECT_TRUE(p.forms.Ended());
    EXPECT_EQ(p.forms.ExitStatus(), 0);
    EXPECT_FALSE(TeamFileIsOpen());
}

}  // namespace
}  // namespace gt::test

namespace gt::test {
namespace {

// The event loop itself, on the headless backend and a clock that moves as the loop waits.
TEST(EventLoop, RunsTimersBetweenEventsAndEndsOnQuit) {
    TempDir dir;
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms(Catalogue(), backend, printer);
    WireProgram(forms);
    forms.Start(kFirstScreen);
    // OK, then Alt+M, P: the Matchups screen with both timers; at tick 20 the user quits.
    backend.Push(KeyOf(Key::Enter));
    backend.Push(AltKey('m'));
    backend.Push(CharKey('p'));
    ManualClock clock;
    std::string bet_at_quit;
    clock.on_tick = [&](std::uint64_t tick) {
        if (tick == 20) {
            bet_at_quit = forms.ReadText("Matchups", "Bet");
            backend.Push(QuitEvent{});
        }
    };
    EXPECT_EQ(forms.Run(clock), 0);
    EXPECT_TRUE(forms.Ended());
    // The timers ran inside the loop: BetTimer had written its text by then.
    EXPECT_EQ(bet_at_quit, "         NO BET!");
    EXPECT_FALSE(TeamFileIsOpen());
}

TEST(EventLoop, WithoutTimersItWaitsForInputAndNotForTheClock) {
    TempDir dir;
    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms(Catalogue(), backend, printer);
    forms.Start(kFirstScreen);
    ManualClock clock;
    backend.Push(KeyOf(Key::Tab));
    backend.Push(KeyOf(Key::Enter));  // Quit
    EXPECT_EQ(forms.Run(clock), 0);
    EXPECT_EQ(clock.Ticks(), 0u);  // no timer was loaded, so the loop never asked for a tick
}

}  // namespace
}  // namespace gt::test
