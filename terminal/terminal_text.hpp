// Texts the terminal backend writes, worked out without a terminal so that they are tested from
// tables: the notice a terminal too small for the 80 x 25 screen shows instead of it, and
// terminfo's sequences as written when nothing may wait.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gt {

struct NoticeLine {
    int row = 0;
    int col = 0;
    std::string text;
};

// The lines of the notice on a terminal of `rows` x `cols`, centred, each within the width; only
// those that fit on the terminal's rows.
std::vector<NoticeLine> SizeNotice(int rows, int cols);

// A terminfo sequence without its padding ("$<5>", "$<2*/>"): delays for terminals too slow to
// keep up, which only tputs understands and which would otherwise show as text.
std::string WithoutPadding(std::string_view sequence);

}  // namespace gt
