// The Updates screen: its lists filled from the ratings file, the "UPDATED!" flash of its button,
// and a ratings file that nothing on it ever changes.
#include <string>
#include <vector>

#include "screens/screens.hpp"
#include "tests/unit/screens/harness.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {
namespace {

constexpr std::string_view kUpdates = "Updates";
const std::string kNulName(kTeamNameLength, '\0');

std::vector<TeamRow> Teams(int n) {
    std::vector<TeamRow> rows;
    for (int i = 1; i <= n; ++i) {
        rows.push_back({"Team " + std::to_string(i), static_cast<std::int16_t>(i),
                        static_cast<std::int16_t>(-i), 1, 0, 0, 1});
    }
    return rows;
}

std::string Padded(std::string name) {
    name.resize(kTeamNameLength, ' ');
    return name;
}

Rect RectOf(std::string_view control) {
    const ScreenDef& def = UpdatesScreen();
    for (const ControlDef& c : def.controls) {
        if (c.name == control) return ScreenRect(def, c);
    }
    ADD_FAILURE() << "no control " << control;
    return {};
}

// Clicks item `row` of those on show in a list.
void ClickItem(Program& p, std::string_view list, int row) {
    const Rect r = RectOf(list);
    p.Click(r.row + 1 + row, r.col + 3);
}

void ClickUpdate(Program& p) {
    const Rect r = RectOf("cmdUpdate");
    p.Click(r.row + 1, r.col + 4);
}

void TypeInto(Program& p, std::string_view field, std::string_view text) {
    const Rect r = RectOf(field);
    p.Click(r.row + 1, r.col + 1);
    p.Type(text);
}

// The characters a score field shows on its text row, and whether all of them are red.
struct FieldView {
    std::string text;
    bool red = true;
};
FieldView View(const Grid& g, std::string_view field) {
    const Rect r = InnerRect(RectOf(field), true);
    FieldView v;
    for (int c = r.col; c < r.col + r.width; ++c) {
        const Cell& cell = g.at(r.row, c);
        v.text += static_cast<char>(cell.glyph);
        v.red = v.red && cell.fore == kRed;
    }
    return v;
}

class Updates : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(Updates, LoadingFillsBothListsWith195RecordsInFileOrder) {
    struct Case {
        int records;
        std::string_view why;
    };
    for (const Case& c : {Case{195, "exactly"}, Case{200, "more than"}, Case{3, "fewer than"}}) {
        TempDir d;
        WriteFileBytes("GTPSCF93.DAT", MakeTeamFile(Teams(c.records)));
        Program p(kUpdates);
        for (std::string_view list : {"List1", "List2"}) {
            const Control* l = p.forms.FindControl(kUpdates, list);
            ASSERT_NE(l, nullptr);
            ASSERT_EQ(l->items.size(), 195u) << c.why << " 195 records, " << list;
            EXPECT_EQ(l->items[0], Padded("Team 1")) << c.why;
            EXPECT_EQ(l->items[2], Padded("Team 3")) << c.why;
            const std::string last = c.records >= 195 ? Padded("Team 195") : kNulName;
            EXPECT_EQ(l->items[194], last) << c.why;
            if (c.records < 195) {
                EXPECT_EQ(l->items[3], kNulName) << c.why;
            }
            EXPECT_EQ(l->selected, -1) << c.why;
        }
        EXPECT_EQ(p.Text(kUpdates, "actScore1"), "");
        EXPECT_EQ(p.Text(kUpdates, "actScore2"), "");
        EXPECT_FALSE(TeamFileIsOpen());
    }
}

TEST_F(Updates, UpdateWithNothingSelectedEmptiesTheFieldsAndFocusesTheFirstList) {
    WriteFileBytes("GTPSCF93.DAT", MakeTeamFile(Teams(5)));
    Program p(kUpdates);
    ClickUpdate(p);
    EXPECT_EQ(p.Text(kUpdates, "actScore1"), "");
    EXPECT_EQ(p.Text(kUpdates, "actScore2"), "");
    EXPECT_EQ(p.forms.FindControl(kUpdates, "actScore1")->fore, kBlack);
    EXPECT_EQ(p.forms.FindControl(kUpdates, "actScore2")->fore, kBlack);
    EXPECT_EQ(p.forms.FocusedControl(kUpdates), "List1");
    EXPECT_EQ(p.forms.ListSelection(kUpdates, "List1"), -1);
    EXPECT_EQ(p.forms.ListSelection(kUpdates, "List2"), -1);
    EXPECT_EQ(p.forms.BeepCount(), 0);
}

TEST_F(Updates, UpdateKeepsBothSelectionsAndClearsTypedScores) {
    WriteFileBytes("GTPSCF93.DAT", MakeTeamFile(Teams(5)));
    Program p(kUpdates);
    ClickItem(p, "List1", 2);
    ClickItem(p, "List2", 0);
    p.Key(Key::Down);  // List2 has the focus: its selection moves on to item 1
    TypeInto(p, "actScore1", "21");
    TypeInto(p, "actScore2", "abc");  // letters are taken as they are, and cleared alike
    EXPECT_EQ(p.Text(kUpdates, "actScore1"), "21");
    EXPECT_EQ(p.Text(kUpdates, "actScore2"), "abc");
    p.Key(Key::Tab);  // from actScore2 to cmdUpdate
    ASSERT_EQ(p.forms.FocusedControl(kUpdates), "cmdUpdate");
    p.Key(Key::Enter);
    EXPECT_EQ(p.forms.ListSelection(kUpdates, "List1"), 2);
    EXPECT_EQ(p.forms.ListSelection(kUpdates, "List2"), 1);
    EXPECT_EQ(p.Text(kUpdates, "actScore1"), "");
    EXPECT_EQ(p.Text(kUpdates, "actScore2"), "");
    EXPECT_EQ(p.forms.FocusedControl(kUpdates), "List1");
}

TEST_F(Updates, TheFlashPresentsRedUpdatedInBothFieldsThenEmptyBlackFields) {
    WriteFileBytes("GTPSCF93.DAT", MakeTeamFile(Teams(5)));
    Program p(kUpdates);
    TypeInto(p, "actScore1", "17");
    p.backend.record_history = true;
    const std::uint64_t before = p.backend.presents;
    ClickUpdate(p);

    // Two colour changes, eighteen writes, two colour changes, two writes and the focus: each
    // is a change to the visible screen and reaches the terminal as a frame of its own.
    EXPECT_GE(p.backend.presents - before, 25u);
    const std::vector<Grid>& frames = p.backend.history;
    ASSERT_FALSE(frames.empty());
    std::size_t both_red = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const FieldView one = View(frames[i], "actScore1");
        const FieldView two = View(frames[i], "actScore2");
        if (one.text == "UPDATED!" && one.red && two.text == "UPDATED!" && two.red) {
            both_red = i;
            break;
        }
    }
    ASSERT_LT(both_red, frames.size()) << "no frame showed UPDATED! in red in both fields";
    // The first write comes first: a frame before shows it in the first field only.
    bool first_alone = false;
    for (std::size_t i = 0; i < both_red; ++i) {
        first_alone = first_alone || (View(frames[i], "actScore1").text == "UPDATED!" &&
                                      View(frames[i], "actScore2").text != "UPDATED!");
    }
    EXPECT_TRUE(first_alone);
    // What stays on show: both fields empty, in black, the focus in List1.
    const Grid& last = p.backend.last;
    for (std::string_view field : {"actScore1", "actScore2"}) {
        const Rect r = InnerRect(RectOf(field), true);
        for (int c = r.col; c < r.col + r.width; ++c) {
            EXPECT_EQ(last.at(r.row, c).glyph, U' ') << field;
            EXPECT_EQ(last.at(r.row, c).fore, kBlack) << field;
        }
    }
    const Rect list = RectOf("List1");
    EXPECT_EQ(last.at(list.row, list.col).glyph, U'╔');  // the focused list's box
}

TEST_F(Updates, TheRatingsFileIsNeverChanged) {
    const std::string bytes = MakeTeamFile(Teams(197));
    WriteFileBytes("GTPSCF93.DAT", bytes);
    Program p;
    p.Key(Key::Enter);  // Instruct -> Intro
    p.Menu("mu");       // -> Updates
    ASSERT_EQ(p.forms.VisibleScreen(), kUpdates);
    ClickItem(p, "List1", 1);
    ClickItem(p, "List2", 2);
    TypeInto(p, "actScore1", "35");
    TypeInto(p, "actScore2", "-7");
    ClickUpdate(p);
    ClickUpdate(p);
    p.Menu("ms");  // Special, and back
    p.Key(Key::Tab);
    p.Key(Key::Enter);
    ASSERT_EQ(p.forms.VisibleScreen(), kUpdates);
    p.Menu("mrm");  // discards Updates for Matchups; Matchups leads back and Updates reloads
    p.Menu("mu");
    ASSERT_EQ(p.forms.VisibleScreen(), kUpdates);
    TypeInto(p, "actScore1", "10");
    ClickUpdate(p);
    p.Menu("mq");
    EXPECT_TRUE(p.forms.Ended());
    EXPECT_EQ(ReadFileBytes("GTPSCF93.DAT"), bytes);
}

TEST_F(Updates, AMissingFileIsCreatedEmptyAndStaysEmpty) {
    {
        Program p(kUpdates);
        ASSERT_TRUE(std::filesystem::exists("GTPSCF93.DAT"));
        EXPECT_EQ(std::filesystem::file_size("GTPSCF93.DAT"), 0u);
        const Control* l = p.forms.FindControl(kUpdates, "List1");
        ASSERT_EQ(l->items.size(), 195u);
        EXPECT_EQ(l->items[0], kNulName);
        EXPECT_EQ(l->items[194], kNulName);
        ClickItem(p, "List1", 0);
        TypeInto(p, "actScore1", "3");
        ClickUpdate(p);
        EXPECT_EQ(p.Text(kUpdates, "actScore1"), "");
    }
    EXPECT_EQ(std::filesystem::file_size("GTPSCF93.DAT"), 0u);
}

TEST_F(Updates, TabVisitsTheListsTheScoreFieldsAndTheButtonInOrder) {
    Program p(kUpdates);
    EXPECT_EQ(p.forms.FocusedControl(kUpdates), "List1");
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        p.Key(Key::Tab);
        seen.push_back(p.forms.FocusedControl(kUpdates));
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{"List2", "actScore1", "actScore2", "cmdUpdate", "List1"}));
}

TEST_F(Updates, FirstShowingMatchesTheGoldenScreenWithItsColours) {
    WriteFileBytes("GTPSCF93.DAT", MakeTeamFile(Teams(4)));
    Program p(kUpdates);
    ExpectGolden("updates_first", p.Screen());
    const Grid& g = p.forms.Render();
    const Rect caution = RectOf("Label2");
    int yellow = 0;
    for (int c = caution.col; c < caution.col + caution.width; ++c) {
        if (g.at(caution.row, c).glyph != U' ') {
            EXPECT_EQ(g.at(caution.row, c).fore, kYellow);
            ++yellow;
        }
    }
    EXPECT_EQ(yellow, 8);  // "CAUTION!"
    const Rect button = RectOf("cmdUpdate");
    for (int r = button.row; r < button.row + button.height; ++r) {
        for (int c = button.col; c < button.col + button.width; ++c) {
            EXPECT_EQ(g.at(r, c).back, kBrown) << r << "," << c;
        }
    }
}

}  // namespace
}  // namespace gt::test
