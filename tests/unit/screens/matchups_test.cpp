// The Matchups screen on the headless backend: selections, spreads, the two timers, the button,
// the disclaimer, the moves away and back, and the quiet selection trap.
#include <cerrno>

#include "base/numconv.hpp"
#include "ratings/prediction.hpp"
#include "tests/support/fault_fs.hpp"
#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

constexpr std::string_view kM = "Matchups";

// Screen cells of the controls: the client area starts at screen row 4, column 3.
constexpr int kListItemRow = 10;  // first item row of both lists
constexpr int kList1Col = 10;     // inside List1
constexpr int kList2Col = 50;     // inside List2
constexpr int kHomeFavRow = 16;   // text row of homeFav and visFav
constexpr int kHomeFavCol = 11;
constexpr int kVisFavCol = 65;
constexpr int kBetButtonRow = 19;  // caption row of cmdBet
constexpr int kBetButtonCol = 40;
constexpr int kBetTextRow = 22;  // text row of Bet
constexpr int kBetTextCol = 28;  // first inner column of Bet and Winner
constexpr int kWinnerTextRow = 16;

// A team name as the lists hold it: 24 characters, blank-padded.
std::string Padded(std::string name) {
    name.resize(24, ' ');
    return name;
}

// Ratings chosen so that each pairing below lands on a known rule.
//   A home, B visitor: HomeEdge 10, VisitorEdge 5, HomeMargin 5.
//   C home, B visitor: HomeEdge 0, VisitorEdge 5 (rule 3 backs B without a visitor spread).
const TeamRow kA{"Auburn Tigers", 30, 10, 1, 0, 0, 0};
const TeamRow kB{"Baylor Bears", 15, 20, 0, 0, 1, 0};
const TeamRow kC{"Clemson Tigers", 20, 10, 0, 1, 0, 0};

class MatchupsTest : public ::testing::Test {
  protected:
    void WriteTeams(const std::vector<TeamRow>& rows) {
        WriteFileBytes(dir.path() / std::string(kTeamFileName), MakeTeamFile(rows));
    }
    // Instruct -> OK -> Intro -> Menu, Pick This Week's Matchups: Matchups is loaded at tick 0.
    static void Arrive(Program& p) {
        p.Key(Key::Enter);
        p.Menu("mp");
        ASSERT_EQ(p.forms.VisibleScreen(), kM);
    }
    static void PickHome(Program& p, int item) { p.Click(kListItemRow + item, kList1Col); }
    static void PickVisitor(Program& p, int item) { p.Click(kListItemRow + item, kList2Col); }
    static void TypeInto(Program& p, int col, std::string_view text) {
        p.Click(kHomeFavRow, col);
        p.Type(text);
    }
    static std::string Field(Program& p, std::string_view name) { return p.Text(kM, name); }
    static std::size_t Items(Program& p, std::string_view list) {
        return p.forms.FindControl(kM, list)->items.size();
    }
    // The glyphs of a run of cells, as text.
    static std::string Cells(const Grid& g, int row, int col, int width) {
        std::string out;
        for (int c = col; c < col + width; ++c) out += static_cast<char>(g.at(row, c).glyph);
        return out;
    }
    static void ExpectNoError(Program& p) {
        EXPECT_FALSE(p.forms.Error().has_value())
            << (p.forms.Error() ? p.forms.Error()->Text() : "");
        EXPECT_FALSE(p.forms.Ended());
        EXPECT_FALSE(p.forms.MessageBoxOpen());
    }

    TempDir dir;
};

const std::string kNoBet(NoBetText);

TEST_F(MatchupsTest, AfterLoadingWinnerIsEmptyAndTheFirstBetTimerTickShowsNoBet) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    EXPECT_EQ(Items(p, "List1"), 195u);
    EXPECT_EQ(Items(p, "List2"), 195u);
    EXPECT_EQ(p.forms.ListItemText(kM, "List1", 1), Padded("Baylor Bears"));
    EXPECT_EQ(p.forms.ListItemText(kM, "List2", 0), Padded("Auburn Tigers"));
    EXPECT_EQ(p.forms.ListItemText(kM, "List2", 194), std::string(24, '\0'));
    EXPECT_EQ(p.forms.ListSelection(kM, "List1"), -1);
    EXPECT_EQ(p.forms.ListSelection(kM, "List2"), -1);
    for (std::string_view f : {"homeFav", "visFav", "Winner", "Bet", "homeOff", "homeDef", "homeHF",
                               "homeHD", "visOff", "visDef", "visRd", "visRF"}) {
        EXPECT_EQ(Field(p, f), "") << f;
    }
    EXPECT_EQ(p.forms.FocusedControl(kM), "List1");

    p.Ticks(8);  // WinTimer has run 8 times, BetTimer not yet
    EXPECT_EQ(Field(p, "Winner"), "");
    EXPECT_EQ(Field(p, "Bet"), "");
    p.Ticks(1);
    EXPECT_EQ(Field(p, "Winner"), "");
    EXPECT_EQ(Field(p, "Bet"), kNoBet);
    ExpectNoError(p);
}

TEST_F(MatchupsTest, HomeTeamOnlyWinsAndIsBackedWhenItsHomeDogFigureIsOne) {
    struct Case {
        std::int16_t hd;
        bool backed;
    };
    for (const Case& c : {Case{1, true}, Case{0, false}}) {
        TempDir d;
        WriteFileBytes(d.path() / std::string(kTeamFileName),
                       MakeTeamFile({{"Nowhere", 1, 1}, {"Home Only", 20, 10, 0, c.hd, 5, 7}}));
        Program p;
        Arrive(p);
        PickHome(p, 1);
        EXPECT_EQ(Field(p, "homeOff"), " 20");
        EXPECT_EQ(Field(p, "homeDef"), " 10");
        EXPECT_EQ(Field(p, "homeHF"), " 0");
        EXPECT_EQ(Field(p, "homeHD"), c.hd == 1 ? " 1" : " 0");
        for (std::string_view f : {"visOff", "visDef", "visRd", "visRF"}) {
            EXPECT_EQ(Field(p, f), "") << f;  // RD and RF of a home team never reach the screen
        }
        EXPECT_EQ(Field(p, "Winner"), "") << "a selection does not write the winner";
        p.Ticks(1);
        EXPECT_EQ(Field(p, "Winner"), Padded("Home Only")) << c.hd;
        p.Ticks(8);
        EXPECT_EQ(Field(p, "Bet"), c.backed ? Padded("Home Only") : kNoBet) << c.hd;
        ExpectNoError(p);
    }
}

TEST_F(MatchupsTest, VisitorSelectionShowsItsRoadFiguresOnly) {
    WriteTeams({{"Road Team", 12, 34, 5, 6, 7, 8}});
    Program p;
    Arrive(p);
    PickVisitor(p, 0);
    EXPECT_EQ(p.forms.ListSelection(kM, "List2"), 0);
    EXPECT_EQ(Field(p, "visOff"), " 12");
    EXPECT_EQ(Field(p, "visDef"), " 34");
    EXPECT_EQ(Field(p, "visRd"), " 7");
    EXPECT_EQ(Field(p, "visRF"), " 8");
    for (std::string_view f : {"homeOff", "homeDef", "homeHF", "homeHD"}) {
        EXPECT_EQ(Field(p, f), "") << f;
    }
}

TEST_F(MatchupsTest, SameTeamOnBothSidesTiesAndTheVisitorIsTheWinner) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 0);
    p.Ticks(9);
    EXPECT_EQ(Field(p, "Winner"), Padded("Auburn Tigers"));
    EXPECT_EQ(Field(p, "Bet"), kNoBet);  // edges tie, no spreads
}

TEST_F(MatchupsTest, TypedSpreadReachesBetWithinOneBetTimerPeriodAndTheButtonWritesAtOnce) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 1);
    p.Ticks(13);  // somewhere inside a BetTimer period
    EXPECT_EQ(Field(p, "Winner"), Padded("Auburn Tigers"));
    EXPECT_EQ(Field(p, "Bet"), kNoBet);

    TypeInto(p, kHomeFavCol, "3");  // HomeMargin 5 covers 3, A is a home favourite: rule 1
    EXPECT_EQ(Field(p, "homeFav"), "3");
    EXPECT_EQ(Field(p, "Bet"), kNoBet) << "typing alone writes nothing";
    int ticks = 0;
    while (ticks < 9 && Field(p, "Bet") == kNoBet) {
        p.Ticks(1);
        ++ticks;
    }
    EXPECT_EQ(Field(p, "Bet"), Padded("Auburn Tigers"));
    EXPECT_LE(ticks, 9);

    p.Key(Key::Backspace);
    p.Type("7");  // falls short of 7 and B is a road dog: rule 5
    EXPECT_EQ(Field(p, "homeFav"), "7");
    EXPECT_EQ(Field(p, "Bet"), Padded("Auburn Tigers"));
    p.Click(kBetButtonRow, kBetButtonCol);
    EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears")) << "cmdBet evaluates at once";
    EXPECT_EQ(p.forms.FocusedControl(kM), "cmdBet");
    p.Ticks(9);
    EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears")) << "the timer agrees with the button";
    EXPECT_EQ(Field(p, "Winner"), Padded("Auburn Tigers"));
    ExpectNoError(p);
}

TEST_F(MatchupsTest, AnotherHomeTeamReplacesTheFourFieldsAndTheTimersFollow) {
    WriteTeams({kA, kB, kC});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 1);
    p.Ticks(9);  // tick 9: both timers have run
    EXPECT_EQ(Field(p, "Winner"), Padded("Auburn Tigers"));
    EXPECT_EQ(Field(p, "Bet"), kNoBet);

    PickHome(p, 2);
    EXPECT_EQ(p.forms.ListSelection(kM, "List1"), 2);
    EXPECT_EQ(Field(p, "homeOff"), " 20");
    EXPECT_EQ(Field(p, "homeDef"), " 10");
    EXPECT_EQ(Field(p, "homeHF"), " 0");
    EXPECT_EQ(Field(p, "homeHD"), " 1");
    EXPECT_EQ(Field(p, "Winner"), Padded("Auburn Tigers")) << "not before the next tick";

    p.Ticks(1);  // tick 10: WinTimer only
    EXPECT_EQ(Field(p, "Winner"), Padded("Baylor Bears"));
    p.Ticks(7);  // tick 17
    EXPECT_EQ(Field(p, "Bet"), kNoBet) << "not before the next BetTimer tick";
    p.Ticks(1);  // tick 18
    EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears"));
}

TEST_F(MatchupsTest, KeyboardSelectionFiresTheSameRead) {
    WriteTeams({kA, kB, kC});
    Program p;
    Arrive(p);
    p.Key(Key::Down);  // List1 has the focus: first item
    EXPECT_EQ(Field(p, "homeOff"), " 30");
    p.Char(U'c');  // next item starting with "c"
    EXPECT_EQ(p.forms.ListSelection(kM, "List1"), 2);
    EXPECT_EQ(Field(p, "homeOff"), " 20");
    p.Key(Key::Tab);
    p.Char(U'b');
    EXPECT_EQ(p.forms.ListSelection(kM, "List2"), 1);
    EXPECT_EQ(Field(p, "visRd"), " 1");
}

TEST_F(MatchupsTest, TabVisitsTheTwoListsAndTheTwoSpreadsOnly) {
    WriteTeams({kA});
    Program p;
    Arrive(p);
    const std::vector<std::string> forward = {"List2", "homeFav", "visFav", "List1", "List2"};
    for (const std::string& want : forward) {
        p.Key(Key::Tab);
        EXPECT_EQ(p.forms.FocusedControl(kM), want);
    }
    for (std::string_view want : {"List1", "visFav", "homeFav"}) {
        p.Key(Key::BackTab);
        EXPECT_EQ(p.forms.FocusedControl(kM), want);
    }
    // Winner and Bet show text but take no focus and no typing.
    p.Click(kWinnerTextRow, kBetTextCol + 2);
    p.Click(kBetTextRow, kBetTextCol + 2);
    EXPECT_EQ(p.forms.FocusedControl(kM), "homeFav");
    p.Type("x");
    EXPECT_EQ(Field(p, "homeFav"), "x");
    EXPECT_EQ(Field(p, "Winner"), "");
}

// No rule backs a side without that side's own figure being 1, so the lists alone cannot reach
// this state; the hidden fields are set directly.
TEST_F(MatchupsTest, PickOnASideWithoutASelectionLeavesBetEmptyAndLaterTicksSkipTheBlanking) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    p.forms.WriteText(kM, "homeOff", " 5");
    p.forms.WriteText(kM, "homeHD", " 1");  // rule 4: home team predicted to win unfavoured
    p.Ticks(9);
    EXPECT_EQ(Field(p, "Winner"), "");
    EXPECT_EQ(Field(p, "Bet"), "");

    // On a BetTimer tick with Bet empty: the winner and one Bet write, no blanking write.
    const std::uint64_t before = p.backend.presents;
    p.Ticks(9);
    EXPECT_EQ(p.backend.presents - before, 9u + 1u);
    EXPECT_EQ(Field(p, "Bet"), "");
    ExpectNoError(p);
}

TEST_F(MatchupsTest, BetTimerTickPresentsTheBlankThenTheText) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 1);
    TypeInto(p, kHomeFavCol, "7");
    p.Ticks(9);
    ASSERT_EQ(Field(p, "Bet"), Padded("Baylor Bears"));

    p.backend.record_history = true;
    p.backend.history.clear();
    const std::uint64_t before = p.backend.presents;
    p.Ticks(27);  // three BetTimer ticks
    // Every tick writes Winner (unchanged); each BetTimer tick adds the blank and the text.
    EXPECT_EQ(p.backend.presents - before, 27u + 3u * 2u);
    const std::string shown = Padded("Baylor Bears");
    ASSERT_EQ(p.backend.history.size(), 6u) << "only the Bet flashes change the screen";
    for (std::size_t i = 0; i < p.backend.history.size(); ++i) {
        const std::string bet = Cells(p.backend.history[i], kBetTextRow, kBetTextCol, 24);
        EXPECT_EQ(bet, i % 2 == 0 ? std::string(24, ' ') : shown) << "frame " << i;
    }
    EXPECT_EQ(Cells(p.backend.last, kBetTextRow, kBetTextCol, 24), shown);
}

TEST_F(MatchupsTest, RejectedSpreadTextCountsAsNoSpread) {
    WriteTeams({kA, kB, kC});
    for (std::string_view text : {"1E400", "7.5%", "40000%", "&H1FFFFFFFF"}) {
        // Each is a text the conversion itself refuses.
        EXPECT_THROW(TextToNumber(text), RuntimeError) << text;
        Program p;
        Arrive(p);
        PickHome(p, 2);
        PickVisitor(p, 1);  // C v B: without a visitor spread rule 3 backs B
        TypeInto(p, kVisFavCol, text);
        EXPECT_EQ(Field(p, "visFav"), std::string(text));
        p.Ticks(9);
        EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears")) << text;
        p.Click(kBetButtonRow, kBetButtonCol);
        EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears")) << text;
        EXPECT_EQ(Field(p, "Winner"), Padded("Baylor Bears")) << text;
        ExpectNoError(p);
    }
}

TEST_F(MatchupsTest, StateIsKeptAfterStepByStepAndStartOver) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 1);
    TypeInto(p, kHomeFavCol, "7");
    TypeInto(p, kVisFavCol, "abc");
    p.Ticks(9);
    EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears"));  // "abc" is no spread

    auto expect_kept = [&](std::string_view after) {
        ASSERT_EQ(p.forms.VisibleScreen(), kM) << after;
        EXPECT_EQ(Items(p, "List1"), 195u) << after << ": the lists are not filled again";
        EXPECT_EQ(Items(p, "List2"), 195u) << after;
        EXPECT_EQ(p.forms.ListSelection(kM, "List1"), 0) << after;
        EXPECT_EQ(p.forms.ListSelection(kM, "List2"), 1) << after;
        EXPECT_EQ(Field(p, "homeFav"), "7") << after;
        EXPECT_EQ(Field(p, "visFav"), "abc") << after;
        EXPECT_EQ(Field(p, "homeOff"), " 30") << after;
        EXPECT_EQ(Field(p, "visRd"), " 1") << after;
        EXPECT_EQ(Field(p, "Winner"), Padded("Auburn Tigers")) << after;
        EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears")) << after;
        EXPECT_EQ(p.forms.FocusedControl(kM), "visFav") << after;
    };

    p.Menu("mis");
    ASSERT_EQ(p.forms.VisibleScreen(), "StepForm");
    p.Ticks(20);        // the timers run on while the screen is hidden
    p.Key(Key::Enter);  // Return to Matchups
    expect_kept("Step-by-Step");

    p.Menu("mhs");
    ASSERT_EQ(p.forms.VisibleScreen(), "Instruct");
    p.Key(Key::Enter);
    p.Menu("mp");
    expect_kept("Start Over");
    ExpectNoError(p);
}

TEST_F(MatchupsTest, EverythingIsFreshAfterUpdatesAndBack) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 1);
    TypeInto(p, kHomeFavCol, "7");
    p.Ticks(9);
    EXPECT_EQ(Field(p, "Bet"), Padded("Baylor Bears"));

    p.Menu("mu");
    ASSERT_EQ(p.forms.VisibleScreen(), "Updates");
    EXPECT_EQ(p.forms.StateOf(kM), ScreenState::NotLoaded);
    WriteTeams({{"Renamed", 1, 2}, kB});  // the lists are read from the file again
    p.Menu("mrm");
    ASSERT_EQ(p.forms.VisibleScreen(), kM);
    EXPECT_EQ(Items(p, "List1"), 195u);
    EXPECT_EQ(Items(p, "List2"), 195u);
    EXPECT_EQ(p.forms.ListItemText(kM, "List1", 0), Padded("Renamed"));
    EXPECT_EQ(p.forms.ListItemText(kM, "List2", 0), Padded("Renamed"));
    EXPECT_EQ(p.forms.ListSelection(kM, "List1"), -1);
    EXPECT_EQ(p.forms.ListSelection(kM, "List2"), -1);
    for (std::string_view f : {"homeFav", "visFav", "Winner", "Bet", "homeOff", "homeDef", "homeHF",
                               "homeHD", "visOff", "visDef", "visRd", "visRF"}) {
        EXPECT_EQ(Field(p, f), "") << f;
    }
    EXPECT_EQ(p.forms.FocusedControl(kM), "List1");
    p.Ticks(9);  // the timers start over with the new load
    EXPECT_EQ(Field(p, "Bet"), kNoBet);
}

TEST_F(MatchupsTest, FailedSelectionReadLeavesTheFieldsAndShowsNoError) {
    WriteTeams({kA, kB, kC});
    struct Case {
        std::string_view what;
        bool home;
        int open_errno;
        int read_errno;
    };
    const std::vector<Case> cases = {
        {"home, read fails", true, 0, EIO},
        {"home, open fails", true, EMFILE, 0},
        {"visitor, read fails", false, 0, EIO},
        {"visitor, open fails", false, ENOENT, 0},
    };
    for (const Case& c : cases) {
        Program p;
        Arrive(p);
        auto pick = [&](int item) { c.home ? PickHome(p, item) : PickVisitor(p, item); };
        const std::string off = c.home ? "homeOff" : "visOff";
        const std::string def = c.home ? "homeDef" : "visDef";
        pick(0);  // A: 30, 10
        ASSERT_EQ(Field(p, off), " 30") << c.what;
        p.Ticks(9);
        const std::string winner = Field(p, "Winner");
        const std::string bet = Field(p, "Bet");

        FaultyFileSystem fs;
        fs.RefuseOpens(c.open_errno);
        fs.read_errno = c.read_errno;
        {
            InstalledFileSystem installed(&fs);
            pick(2);  // C: 20, 10
        }
        EXPECT_EQ(p.forms.ListSelection(kM, c.home ? "List1" : "List2"), 2) << c.what;
        EXPECT_EQ(Field(p, off), " 30") << c.what;
        EXPECT_EQ(Field(p, def), " 10") << c.what;
        EXPECT_FALSE(TeamFileIsOpen()) << c.what;
        EXPECT_EQ(fs.closes, fs.opens) << c.what << ": the handle is closed again";
        EXPECT_EQ(Field(p, "Winner"), winner) << c.what;
        EXPECT_EQ(Field(p, "Bet"), bet) << c.what;
        ExpectNoError(p);

        pick(1);  // with the real file system back, reads work again
        EXPECT_EQ(Field(p, off), " 15") << c.what;
        EXPECT_EQ(Field(p, def), " 20") << c.what;
    }
}

TEST_F(MatchupsTest, AboutTheBetShowsTheDisclaimerAndLeavesTheScreenAsItWas) {
    WriteTeams({kA, kB});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    p.Ticks(9);
    const std::string before = p.Screen();
    p.Menu("mia");
    ASSERT_TRUE(p.forms.MessageBoxOpen());
    EXPECT_EQ(p.forms.VisibleScreen(), kM);
    ExpectGolden("matchups_about_bet", p.Screen());
    p.Key(Key::Enter);
    EXPECT_FALSE(p.forms.MessageBoxOpen());
    EXPECT_EQ(p.forms.VisibleScreen(), kM);
    EXPECT_EQ(p.Screen(), before);
    EXPECT_EQ(p.forms.ListSelection(kM, "List1"), 0);
}

TEST_F(MatchupsTest, GoldenFirstShowing) {
    WriteTeams({kA, kB, kC});
    Program p;
    Arrive(p);
    ExpectGolden("matchups_first", p.Screen());
}

TEST_F(MatchupsTest, GoldenPrediction) {
    WriteTeams({kA, kB, kC});
    Program p;
    Arrive(p);
    PickHome(p, 0);
    PickVisitor(p, 1);
    TypeInto(p, kHomeFavCol, "7");
    p.Ticks(9);
    ExpectGolden("matchups_prediction", p.Screen());
}

TEST_F(MatchupsTest, LabelsStandInTheirColours) {
    WriteTeams({kA});
    Program p;
    Arrive(p);
    const Grid& g = p.forms.Render();
    struct Case {
        int row;
        std::string text;
        int occurrence;  // which appearance on the row, from the left
        std::uint8_t fore;
    };
    const std::vector<Case> cases = {
        {8, "Home Team", 0, kBlue},           {8, "Visitor", 0, kRed},
        {14, "Points Favored", 0, kBlue},     {14, "Winner", 0, kGreen},
        {14, "Points Favored", 1, kRed},      {15, "Winner", 0, kGreen},
        {5, "No more struggling", 0, kBlack},
    };
    for (const Case& c : cases) {
        const std::string row = Cells(g, c.row, 0, kScreenCols);
        std::size_t at = row.find(c.text);
        for (int k = 0; k < c.occurrence && at != std::string::npos; ++k) {
            at = row.find(c.text, at + 1);
        }
        ASSERT_NE(at, std::string::npos) << c.text << " on row " << c.row;
        for (std::size_t i = 0; i < c.text.size(); ++i) {
            EXPECT_EQ(g.at(c.row, static_cast<int>(at + i)).fore, c.fore) << c.text;
            EXPECT_EQ(g.at(c.row, static_cast<int>(at + i)).back, kLightGrey) << c.text;
        }
    }
}

}  // namespace
}  // namespace gt::test
