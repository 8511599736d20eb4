// UPDATES: posting last week's scores.
#include "ratings/team_file.hpp"
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"
#include "screens/team_lists.hpp"

namespace gt {
namespace {

using namespace controls;
using namespace handlers;

constexpr const std::string_view& kScreen = handlers::kUpdates;

constexpr std::string_view kInput =
    "Input each week's actual scores here to update the teams' strength ratings.";

constexpr std::string_view kWarning =
    "DO NOT \"play with\" or \"test\" the system here.  Input ONLY actual scores.  If incorrect "
    "scores are entered and the \"Update\" button is pressed, your database will be corrupted.";

// Both lists are filled in one pass over the ratings file, so the same position in either list
// means the same record. Names are appended without clearing first: a second run on the same lists
// would show each team twice.
void Form_Load(Forms& f, int) {
    FillTeamLists(f, kScreen, "List1", "List2");
}

// The acknowledgement: "UPDATED!" flashes in red in both score fields, which are then emptied.
// Nothing is read from the fields or the lists and nothing is stored.
void cmdUpdate_Click(Forms& f, int) {
    // The colour is set before the first write, so the word appears in red from the start.
    f.SetForeColour(kScreen, "actScore1", kRed);
    f.SetForeColour(kScreen, "actScore2", kRed);
    // The fields take turns, nine writes each and eighteen in all, so that both seem to flash
    // together.
    for (int i = 0; i < 9; ++i) {
        f.WriteText(kScreen, "actScore1", "UPDATED!");
        f.WriteText(kScreen, "actScore2", "UPDATED!");
    }
    // Black comes back before the fields are emptied; otherwise the next score typed would show in
    // red.
    f.SetForeColour(kScreen, "actScore1", kBlack);
    f.SetForeColour(kScreen, "actScore2", kBlack);
    f.WriteText(kScreen, "actScore1", "");
    f.WriteText(kScreen, "actScore2", "");
    // Puts the user back at the first list, ready for the next game. What is selected in the lists
    // is left alone.
    f.FocusControl(kScreen, "List1");
}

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
                     HelpMenu(),
                     QuitItem(),
                 }},
                CollegeMenu(),
            },
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption (colour)
                Label("Label1", {1, 0, 1, 75}, 0, kInput),
                Centred("Label2", {2, 30, 1, 12}, 1, "CAUTION!", kYellow),
                Centred("Label3", {3, 0, 3, 75}, 2, kWarning),
                Centred("Label4", {7, 11, 1, 12}, 3, "Team"),
                Centred("Label5", {7, 49, 1, 12}, 4, "Team"),
                List("List1", {8, 1, 5, 34}, 5),
                List("List2", {8, 39, 5, 34}, 6),
                Centred("Label6", {14, 11, 1, 12}, 7, "Score"),
                Centred("Label7", {14, 50, 1, 12}, 8, "Score"),
                Field("actScore1", {15, 11, 3, 10}, 9),
                Field("actScore2", {15, 51, 3, 10}, 10),
                OnBack(Button("cmdUpdate", {16, 31, 3, 12}, 11, "Update"), kBrown),
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Form_Load},
                {On::Click, "cmdUpdate", "cmdUpdate_Click", cmdUpdate_Click},
                {On::Menu, "mnuMatch", "mnuMatch_Click", GoDiscarding<kScreen, kMatchups>},
                {On::Menu, "mnuGenrl", "mnuGenrl_Click", Go<kScreen, kGeneral>},
                {On::Menu, "mnuSpec", "mnuSpec_Click", Go<kScreen, kSpecial>},
                StartOverHandler<kScreen>(),
                QuitHandler(),
                CollegeHandler(),
            },
    };
    return def;
}

}  // namespace gt
