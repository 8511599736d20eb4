// The five information screens, an open menu and a message box, as a person sees them.
#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

class InfoScreens : public ::testing::Test {
  protected:
    TempDir dir;
};

TEST_F(InfoScreens, FirstShowingsMatchTheirGoldenScreens) {
    struct Case {
        std::string_view golden;
        std::vector<std::string_view> menus;  // Alt+... access keys to get there
        bool enter_first;
    };
    const std::vector<Case> cases = {
        {"instruct", {}, false},         {"intro", {}, true},
        {"general", {"mg"}, true},       {"step", {"mp", "mis"}, true},
        {"special", {"mu", "ms"}, true},
    };
    for (const Case& c : cases) {
        Program p;
        if (c.enter_first) p.Key(Key::Enter);
        for (std::string_view m : c.menus) p.Menu(m);
        ExpectGolden(std::string(c.golden), p.Screen());
    }
}

TEST_F(InfoScreens, AnOpenMenuWithItsSubmenu) {
    Program p;
    p.Key(Key::Enter);
    p.Alt('m');
    p.Char('h');  // Help opens its submenu
    ExpectGolden("intro_menu_help", p.Screen());
}

TEST_F(InfoScreens, ColoursThatAreBehaviour) {
    Program p;
    p.Key(Key::Enter);
    const Grid& g = p.forms.Render();
    // "GRIDTIP$" stands green on light grey at client row 5 of Intro (screen row 10), centred
    // in columns 24..35 of the client (screen 40..51).
    const std::string row = p.Row(10);
    const std::size_t at = row.find("GRIDTIP$");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(at, 42u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(g.at(10, static_cast<int>(at + i)).fore, kGreen);
        EXPECT_EQ(g.at(10, static_cast<int>(at + i)).back, kLightGrey);
    }
    // Everything else on the screen is black on light grey inside the frame.
    EXPECT_EQ(g.at(7, 20).fore, kBlack);
    EXPECT_EQ(g.at(7, 20).back, kLightGrey);
    // The solid frame is blanks in a colour distinct from the window's.
    EXPECT_EQ(g.at(3, 15).glyph, U' ');
    EXPECT_NE(g.at(3, 15).back, kLightGrey);
}

TEST_F(InfoScreens, LongTextsWrapAtTheirWidths) {
    Program p;
    // Instruct: the last line of the text shares row 15 of the client (screen row 20) with the
    // buttons and ends left of them (client column 45 is screen column 51).
    const std::string row20 = p.Row(20);
    EXPECT_NE(row20.find("Start there."), std::string::npos);
    EXPECT_LT(row20.find("Start there."), 51u);
    // Intro's blurb wraps into five lines of at most 59 columns.
    p.Key(Key::Enter);
    for (int r = 15; r < 20; ++r) {
        const std::string line = p.Row(r);
        EXPECT_NE(line.substr(18, 59).find_first_not_of(' '), std::string::npos) << r;
    }
    EXPECT_EQ(p.Row(20).substr(16, 61).find_first_not_of(' '), std::string::npos);
}

}  // namespace
}  // namespace gt::test
