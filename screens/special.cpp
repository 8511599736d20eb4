// SPECIAL: how to post last week's scores.
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

using namespace controls;

constexpr const std::string_view& kScreen = handlers::kSpecial;

// Adjacent literals join into one string, so a line break in the source adds nothing to the text:
// the blank at the end of a piece separates words, and paragraphs end only at "\r\n". The view
// points at a literal that lives as long as the program.
constexpr std::string_view kPostingInstructions =
    "Posting last week's scores is the most important activity in the whole system.  Every score "
    "you post is what keeps each team's strength rating up to date, and up-to-date ratings are "
    "what let the system predict next week's winners and recommend the bets worth making.  A "
    "rating that misses a week falls behind, and a rating that is posted carelessly leads every "
    "later prediction astray.  The instructions below show you how to post the scores easily "
    "and accurately, week after week.\r\n"
    "\r\n"
    "1.  Use a Monday publication for your updates.  Monday's results include the late scores and "
    "the corrections that the weekend papers missed (Monday night games excepted, of course).  A "
    "Monday newspaper with a complete recap of the week's scores is recommended: it lists every "
    "game in one place, so nothing is left out.\r\n"
    "\r\n"
    "2.  Do not jump around when you post, for instance to the teams you are most interested in.  "
    "Go down the scores in the order in which your publication lists them, one game after "
    "another.  Choose each team in its selection box by typing its first letter, which takes you "
    "straight to the teams that begin with it, and when a team is not in the box, simply move on "
    "to the next listing.\r\n"
    "\r\n"
    "3.  Never update a team's rating more than once for the same game.  Posting a score twice "
    "inflates one team's rating and deflates its opponent's, and both errors carry over into "
    "every prediction that follows.  If you are not sure whether a game was already posted, "
    "leave it out.";

}  // namespace

const ScreenDef& SpecialScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "SPECIAL",
        .title = "Updating Scores",
        .window = {2, 1, 23, 78},
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption or text
                TextArea("Text1", {0, 0, 18, 76}, 0, kPostingInstructions),
                Button("cmdReturn", {18, 55, 3, 19}, 1, "Return to Updates"),
            },
        .handlers = ReturnHandlers<kScreen, handlers::kUpdates>(),
    };
    return def;
}

}  // namespace gt
