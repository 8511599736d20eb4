// The terminal layer's parts that need no terminal: the small-terminal notice, terminfo
// sequences without their padding, and how a cell's colours are shown, each from a table.
#include "terminal/cell_look.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/terminal_text.hpp"
#include "toolkit/grid.hpp"

namespace gt {
namespace {

// curses' colour numbers, in the ANSI order.
enum : short { kCBlack, kCRed, kCGreen, kCYellow, kCBlue, kCMagenta, kCCyan, kCWhite };

std::vector<std::string> Placed(const std::vector<NoticeLine>& lines) {
    std::vector<std::string> out;
    for (const NoticeLine& l : lines) {
        out.push_back(std::to_string(l.row) + "," + std::to_string(l.col) + " " + l.text);
    }
    return out;
}

TEST(SizeNotice, SaysWhatIsNeededCentredAndWithinTheTerminal) {
    struct Case {
        int rows;
        int cols;
        std::vector<std::string> lines;  // "row,col text"
    };
    const std::vector<Case> cases = {
        {20, 70, {"10,2 Gridtip needs a terminal of at least 80 x 25; this one is 70 x 20."}},
        {30, 79, {"15,6 Gridtip needs a terminal of at least 80 x 25; this one is 79 x 30."}},
        // Too narrow for the long form: the short one, still on one line.
        {20, 60, {"10,4 Gridtip needs at least 80 x 25; this one is 60 x 20."}},
        // Narrower: the need and the size each on a line of their own.
        {10, 40, {"4,4 Gridtip needs at least 80 x 25;", "5,10 this one is 40 x 10."}},
        // Narrower still: broken at blanks, no size broken apart.
        {5, 20, {"1,2 Gridtip needs at", "2,3 least 80 x 25;", "3,0 this one is 20 x 5."}},
        // More lines than rows: only those that fit.
        {2, 10, {"0,1 Gridtip", "1,1 needs at"}},
    };
    for (const Case& c : cases) {
        const std::vector<NoticeLine> got = SizeNotice(c.rows, c.cols);
        EXPECT_EQ(Placed(got), c.lines) << c.cols << " x " << c.rows;
        for (const NoticeLine& l : got) {
            EXPECT_LE(l.col + static_cast<int>(l.text.size()), c.cols) << l.text;
            EXPECT_LT(l.row, c.rows) << l.text;
        }
    }
}

TEST(TerminalText, PaddingIsLeftOutOfTerminfoSequences) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
        {"$<5*/>\x1b[H", "\x1b[H"},
        {"\x1b[?5h$<100/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},
        {"a$b<c>", "a$b<c>"},
        {"\x1b[?1049l$<unclosed", "\x1b[?1049l$<unclosed"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WithoutPadding(in), out) << in;
}

TEST(CellLook, ColoursAsTheTerminalCanShowThem) {
    struct Case {
        const char* what;
        int fore;
        int back;
        int colours;
        CellLook look;  // colour, fore, back, bold, reverse, reverse_without_pair
    };
    const std::vector<Case> cases = {
        {"16 colours: bright ones as themselves",
         kWhite,
         kBlue,
         16,
         {true, kCWhite + 8, kCBlue, false, false, false}},
        {"16 colours: text-mode order to curses order",
         kRed,
         kCyan,
         16,
         {true, kCRed, kCCyan, false, false, false}},
        {"16 colours: dark on light, reversed if no pair is left",
         kBlack,
         kLightGrey,
         16,
         {true, kCBlack, kCWhite, false, false, true}},
        {"8 colours: a bright foreground as bold",
         kWhite,
         kBlue,
         8,
         {true, kCWhite, kCBlue, true, false, false}},
        {"8 colours: a bright background as its dark partner",
         kBlack,
         kYellow,
         8,
         {true, kCBlack, kCYellow, false, false, true}},
        {"no colours: light on dark as bold",
         kLightRed,
         kBlack,
         0,
         {false, 0, 0, true, false, false}},
        {"no colours: dark on light reversed",
         kBlack,
         kLightGrey,
         0,
         {false, 0, 0, false, true, false}},
        {"no colours: dark on dark as it is", kBlue, kBlack, 0, {false, 0, 0, false, false, false}},
        {"only the low four bits count",
         16 + kGreen,
         32 + kBlack,
         16,
         {true, kCGreen, kCBlack, false, false, false}},
    };
    for (const Case& c : cases) {
        const CellLook got = LookOf(c.fore, c.back, c.colours);
        EXPECT_EQ(got.colour, c.look.colour) << c.what;
        EXPECT_EQ(got.fore, c.look.fore) << c.what;
        EXPECT_EQ(got.back, c.look.back) << c.what;
        EXPECT_EQ(got.bold, c.look.bold) << c.what;
        EXPECT_EQ(got.reverse, c.look.reverse) << c.what;
        EXPECT_EQ(got.reverse_without_pair, c.look.reverse_without_pair) << c.what;
    }
}

}  // namespace
}  // namespace gt
