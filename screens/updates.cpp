// UPDATES: posting last week's scores.
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

constexpr std::string_view kScreen = "Updates";

void mnuMatch_Click(Forms& f, int) {
    DiscardAndShow(f, kScreen, "Matchups");
}
void mnuGenrl_Click(Forms& f, int) {
    HideAndShow(f, kScreen, "General");
}
void mnuSpec_Click(Forms& f, int) {
    HideAndShow(f, kScreen, "Special");
}
void mnuStart_Click(Forms& f, int) {
    StartOver(f, kScreen);
}
void mnuQuit_Click(Forms& f, int) {
    f.EndProgram();
}
void mnuLst_Click(Forms&, int) {}

}  // namespace

const ScreenDef& UpdatesScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "UPDATES",
        .title = "Updates",
        .window = {3, 1, 22, 77},
        .menu =
            {
                {"mnuMenu",
                 "&Menu",
                 {
                     {"mnuRetrn",
                      "&Return to . . .",
                      {{"mnuMatch", "&Matchups", {}}, {"mnuGenrl", "&General Instructions", {}}}},
                     {"mnuSpec", "&Special Instructions", {}},
                     {"mnuHelp", "&Help", {{"mnuStart", "&Start Over", {}}}},
                     {"mnuQuit", "&Quit", {}},
                 }},
                {"mnuCollege", "&College Version", {{"mnuLst", "&List the Teams", {}}}},
            },
        .controls = {},
        .handlers =
            {
                {On::Menu, "mnuMatch", "mnuMatch_Click", mnuMatch_Click},
                {On::Menu, "mnuGenrl", "mnuGenrl_Click", mnuGenrl_Click},
                {On::Menu, "mnuSpec", "mnuSpec_Click", mnuSpec_Click},
                {On::Menu, "mnuStart", "mnuStart_Click", mnuStart_Click},
                {On::Menu, "mnuQuit", "mnuQuit_Click", mnuQuit_Click},
                {On::Menu, "mnuLst", "mnuLst_Click", mnuLst_Click},
            },
    };
    return def;
}

}  // namespace gt
