// MATCHUPS: picking two teams and the spread; the predicted winner and the bet.
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

constexpr std::string_view kScreen = "Matchups";

void mnuStep_Click(Forms& f, int) {
    HideAndShow(f, kScreen, "StepForm");
}
void mnuUpdat_Click(Forms& f, int) {
    DiscardAndShow(f, kScreen, "Updates");
}
void mnuStart_Click(Forms& f, int) {
    StartOver(f, kScreen);
}
void mnuQuit_Click(Forms& f, int) {
    f.EndProgram();
}
void mnuLst_Click(Forms&, int) {}

}  // namespace

const ScreenDef& MatchupsScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "MATCHUPS",
        .title = "Matchups",
        .window = {2, 2, 23, 76},
        .menu =
            {
                {"mnuMenu",
                 "&Menu",
                 {
                     {"mnuInst",
                      "&Instructions",
                      {{"mnuStep", "&Step-by-Step", {}}, {"mnuBet", "&About the Bet", {}}}},
                     {"mnuUpdat", "&Update Last Week's Scores", {}},
                     {"mnuHelp", "&Help", {{"mnuStart", "&Start Over", {}}}},
                     {"mnuQuit", "&Quit", {}},
                 }},
                {"mnuCollege", "&College Version", {{"mnuLst", "&List the Teams", {}}}},
            },
        .controls = {},
        .handlers =
            {
                {On::Menu, "mnuStep", "mnuStep_Click", mnuStep_Click},
                {On::Menu, "mnuUpdat", "mnuUpdat_Click", mnuUpdat_Click},
                {On::Menu, "mnuStart", "mnuStart_Click", mnuStart_Click},
                {On::Menu, "mnuQuit", "mnuQuit_Click", mnuQuit_Click},
                {On::Menu, "mnuLst", "mnuLst_Click", mnuLst_Click},
            },
    };
    return def;
}

}  // namespace gt
