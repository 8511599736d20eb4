// UPDATES: posting last week's scores.
#include "ratings/team_file.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"
#include "screens/team_lists.hpp"

namespace gt {
namespace {

constexpr std::string_view kScreen = "Updates";

constexpr std::string_view kWarning =
    "DO NOT \"play with\" or \"test\" the system here.  Input ONLY actual scores.  If incorrect "
    "scores are entered and the \"Update\" button is pressed, your database will be corrupted.";

void Form_Load(Forms& f, int) {
    FillTeamLists(f, kScreen, "List1", "List2");
}

// The acknowledgement: "UPDATED!" flashes in red in both score fields, which are then emptied.
// Nothing is read from the fields or the lists and nothing is stored.
void cmdUpdate_Click(Forms& f, int) {
    f.SetForeColour(kScreen, "actScore1", kRed);
    f.SetForeColour(kScreen, "actScore2", kRed);
    for (int i = 0; i < 9; ++i) {
        f.WriteText(kScreen, "actScore1", "UPDATED!");
        f.WriteText(kScreen, "actScore2", "UPDATED!");
    }
    f.SetForeColour(kScreen, "actScore1", kBlack);
    f.SetForeColour(kScreen, "actScore2", kBlack);
    f.WriteText(kScreen, "actScore1", "");
    f.WriteText(kScreen, "actScore2", "");
    f.FocusControl(kScreen, "List1");
}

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
        .controls =
            {
                {.name = "Label1",
                 .kind = ControlKind::Label,
                 .rect = {1, 0, 1, 75},
                 .tabIndex = 0,
                 .text = "Input each week's actual scores here to update the teams' strength "
                         "ratings."},
                {.name = "Label2",
                 .kind = ControlKind::Label,
                 .rect = {2, 30, 1, 12},
                 .fore = kYellow,
                 .align = Align::Centre,
                 .tabIndex = 1,
                 .text = "CAUTION!"},
                {.name = "Label3",
                 .kind = ControlKind::Label,
                 .rect = {3, 0, 3, 75},
                 .align = Align::Centre,
                 .tabIndex = 2,
                 .text = kWarning},
                {.name = "Label4",
                 .kind = ControlKind::Label,
                 .rect = {7, 11, 1, 12},
                 .align = Align::Centre,
                 .tabIndex = 3,
                 .text = "Team"},
                {.name = "Label5",
                 .kind = ControlKind::Label,
                 .rect = {7, 49, 1, 12},
                 .align = Align::Centre,
                 .tabIndex = 4,
                 .text = "Team"},
                {.name = "List1",
                 .kind = ControlKind::ListBox,
                 .rect = {8, 1, 5, 34},
                 .tabStop = true,
                 .tabIndex = 5},
                {.name = "List2",
                 .kind = ControlKind::ListBox,
                 .rect = {8, 39, 5, 34},
                 .tabStop = true,
                 .tabIndex = 6},
                {.name = "Label6",
                 .kind = ControlKind::Label,
                 .rect = {14, 11, 1, 12},
                 .align = Align::Centre,
                 .tabIndex = 7,
                 .text = "Score"},
                {.name = "Label7",
                 .kind = ControlKind::Label,
                 .rect = {14, 50, 1, 12},
                 .align = Align::Centre,
                 .tabIndex = 8,
                 .text = "Score"},
                {.name = "actScore1",
                 .kind = ControlKind::TextField,
                 .rect = {15, 11, 3, 10},
                 .border = Border::Single,
                 .tabStop = true,
                 .tabIndex = 9},
                {.name = "actScore2",
                 .kind = ControlKind::TextField,
                 .rect = {15, 51, 3, 10},
                 .border = Border::Single,
                 .tabStop = true,
                 .tabIndex = 10},
                {.name = "cmdUpdate",
                 .kind = ControlKind::Button,
                 .rect = {16, 31, 3, 12},
                 .back = kBrown,
                 .tabStop = true,
                 .tabIndex = 11,
                 .text = "Update"},
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Form_Load},
                {On::Click, "cmdUpdate", "cmdUpdate_Click", cmdUpdate_Click},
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
