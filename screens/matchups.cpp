// MATCHUPS: picking two teams and the spread; the predicted winner and the bet.
#include "ratings/prediction.hpp"
#include "ratings/team_file.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"
#include "toolkit/numconv.hpp"

namespace gt {
namespace {

constexpr std::string_view kScreen = "Matchups";

constexpr std::string_view kIntroText =
    "No more struggling through volumes of statistics and bad advice.  Just pick the teams you "
    "want to play this week.  Gridtip$ automatically does the rest -- predicting the winner and "
    "recommending the bet.";

constexpr std::string_view kAboutTheBet =
    "           Although we are proud of Gridtip$' track record, \r\n"
    "                it does indicate future performance.\r\n"
    "\r\n"
    "          Neither Mossgate Software nor its principals\r\n"
    "can be held responsible for a user's results with the Gridtip$ system.\r\n"
    "\r\n"
    "     The author does not intend to encourage, promote, or condone\r\n"
    "                           illegal gambling.";

double FieldNumber(Forms& f, std::string_view field) {
    return TextToNumber(f.ReadText(kScreen, field));
}

// A spread is read while the user may still be typing it: a text the conversion rejects ("1E400",
// "7.5%") counts as no spread rather than ending the program.
double SpreadNumber(Forms& f, std::string_view field) {
    try {
        return FieldNumber(f, field);
    } catch (const RuntimeError&) {
        return 0;
    }
}

// The rating fields always hold IntToText output or nothing.
MatchupInputs ReadRatings(Forms& f) {
    MatchupInputs in;
    in.homeOff = FieldNumber(f, "homeOff");
    in.homeDef = FieldNumber(f, "homeDef");
    in.homeHF = FieldNumber(f, "homeHF");
    in.homeHD = FieldNumber(f, "homeHD");
    in.visOff = FieldNumber(f, "visOff");
    in.visDef = FieldNumber(f, "visDef");
    in.visRd = FieldNumber(f, "visRd");
    in.visRF = FieldNumber(f, "visRF");
    return in;
}

// The selected team of a side's list; empty while that list has no selection.
std::string SelectedTeam(Forms& f, std::string_view list) {
    return f.ListItemText(kScreen, list, f.ListSelection(kScreen, list));
}

void EvaluateBet(Forms& f) {
    MatchupInputs in = ReadRatings(f);
    in.homeFav = SpreadNumber(f, "homeFav");
    in.visFav = SpreadNumber(f, "visFav");
    switch (RecommendBet(in)) {
        case BetPick::Home:
            f.WriteText(kScreen, "Bet", SelectedTeam(f, "List1"));
            break;
        case BetPick::Visitor:
            f.WriteText(kScreen, "Bet", SelectedTeam(f, "List2"));
            break;
        case BetPick::None:
            f.WriteText(kScreen, "Bet", NoBetText);
            break;
    }
}

void Form_Load(Forms& f, int) {
    FillTeamLists(f, kScreen, "List1", "List2");
}
// A selection copies four of the team's ratings into the side's hidden fields. Any error skips
// the rest quietly: the fields written so far keep their new text, the others their old.
void List1_Click(Forms& f, int) {
    try {
        OpenTeamFile();
        ReadTeam(f.ListSelection(kScreen, "List1") + 1);
        const TeamRecord& t = TeamBuffer();
        f.WriteText(kScreen, "homeOff", IntToText(t.Offense));
        f.WriteText(kScreen, "homeDef", IntToText(t.Defense));
        f.WriteText(kScreen, "homeHF", IntToText(t.HF));
        f.WriteText(kScreen, "homeHD", IntToText(t.HD));
        CloseTeamFile();
    } catch (const RuntimeError&) {
        CloseTeamFile();
    }
}
void List2_Click(Forms& f, int) {
    try {
        OpenTeamFile();
        ReadTeam(f.ListSelection(kScreen, "List2") + 1);
        const TeamRecord& t = TeamBuffer();
        f.WriteText(kScreen, "visOff", IntToText(t.Offense));
        f.WriteText(kScreen, "visDef", IntToText(t.Defense));
        f.WriteText(kScreen, "visRd", IntToText(t.RD));
        f.WriteText(kScreen, "visRF", IntToText(t.RF));
        CloseTeamFile();
    } catch (const RuntimeError&) {
        CloseTeamFile();
    }
}
void cmdBet_Click(Forms& f, int) {
    EvaluateBet(f);
}
// Written at every tick, changed or not.
void WinTimer_Timer(Forms& f, int) {
    const bool home = PredictWinner(ReadRatings(f)) == Side::Home;
    f.WriteText(kScreen, "Winner", SelectedTeam(f, home ? "List1" : "List2"));
}
// Blanking before each evaluation is what makes the recommendation flash.
void BetTimer_Timer(Forms& f, int) {
    if (!f.ReadText(kScreen, "Bet").empty()) f.WriteText(kScreen, "Bet", "");
    EvaluateBet(f);
}
void mnuBet_Click(Forms& f, int) {
    f.MessageBox(kAboutTheBet, "ABOUT THE BET");
}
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
        .controls =
            {
                // rect {row, col, height, width} in the client area; every text field has a box
                {.name = "Label1",
                 .kind = ControlKind::Label,
                 .rect = {1, 1, 3, 73},
                 .tabIndex = 0,
                 .text = kIntroText},
                {.name = "Label2",
                 .kind = ControlKind::Label,
                 .rect = {4, 13, 1, 12},
                 .fore = kBlue,
                 .align = Align::Centre,
                 .tabIndex = 3,
                 .text = "Home Team"},
                {.name = "Label3",
                 .kind = ControlKind::Label,
                 .rect = {4, 49, 1, 12},
                 .fore = kRed,
                 .align = Align::Centre,
                 .tabIndex = 4,
                 .text = "Visitor"},
                {.name = "List1",
                 .kind = ControlKind::ListBox,
                 .rect = {5, 3, 5, 32},
                 .tabStop = true,
                 .tabIndex = 1},
                {.name = "List2",
                 .kind = ControlKind::ListBox,
                 .rect = {5, 40, 5, 31},
                 .tabStop = true,
                 .tabIndex = 2},
                {.name = "Label4",
                 .kind = ControlKind::Label,
                 .rect = {10, 3, 1, 14},
                 .fore = kBlue,
                 .align = Align::Centre,
                 .tabIndex = 5,
                 .text = "Points Favored"},
                {.name = "Label7",
                 .kind = ControlKind::Label,
                 .rect = {10, 31, 1, 12},
                 .fore = kGreen,
                 .align = Align::Centre,
                 .tabIndex = 21,
                 .text = "Winner"},
                {.name = "Label5",
                 .kind = ControlKind::Label,
                 .rect = {10, 57, 1, 14},
                 .fore = kRed,
                 .align = Align::Centre,
                 .tabIndex = 6,
                 .text = "Points Favored"},
                {.name = "homeFav",
                 .kind = ControlKind::TextField,
                 .rect = {11, 6, 3, 8},
                 .border = Border::Single,
                 .tabStop = true,
                 .tabIndex = 7},
                {.name = "Label6",
                 .kind = ControlKind::Label,
                 .rect = {11, 31, 1, 12},
                 .fore = kGreen,
                 .align = Align::Centre,
                 .tabIndex = 9,
                 .text = "Winner"},
                {.name = "Winner",
                 .kind = ControlKind::TextField,
                 .rect = {11, 24, 3, 26},
                 .border = Border::Single,
                 .tabIndex = 10,
                 .enabled = false},
                {.name = "visFav",
                 .kind = ControlKind::TextField,
                 .rect = {11, 60, 3, 8},
                 .border = Border::Single,
                 .tabStop = true,
                 .tabIndex = 8},
                {.name = "cmdBet",
                 .kind = ControlKind::Button,
                 .rect = {14, 31, 3, 13},
                 .tabIndex = 20,
                 .text = "Bet"},
                {.name = "Bet",
                 .kind = ControlKind::TextField,
                 .rect = {17, 24, 3, 26},
                 .border = Border::Single,
                 .tabIndex = 11,
                 .enabled = false},
                {.name = "homeOff",
                 .kind = ControlKind::TextField,
                 .rect = {14, 5, 3, 5},
                 .border = Border::Single,
                 .tabIndex = 12,
                 .enabled = false,
                 .visible = false},
                {.name = "homeDef",
                 .kind = ControlKind::TextField,
                 .rect = {14, 12, 3, 5},
                 .border = Border::Single,
                 .tabIndex = 13,
                 .enabled = false,
                 .visible = false},
                {.name = "homeHF",
                 .kind = ControlKind::TextField,
                 .rect = {17, 6, 3, 4},
                 .border = Border::Single,
                 .tabIndex = 14,
                 .enabled = false,
                 .visible = false},
                {.name = "homeHD",
                 .kind = ControlKind::TextField,
                 .rect = {17, 12, 3, 4},
                 .border = Border::Single,
                 .tabIndex = 15,
                 .enabled = false,
                 .visible = false},
                {.name = "visOff",
                 .kind = ControlKind::TextField,
                 .rect = {14, 59, 3, 5},
                 .border = Border::Single,
                 .tabIndex = 16,
                 .enabled = false,
                 .visible = false},
                {.name = "visDef",
                 .kind = ControlKind::TextField,
                 .rect = {14, 66, 3, 5},
                 .border = Border::Single,
                 .tabIndex = 17,
                 .enabled = false,
                 .visible = false},
                {.name = "visRd",
                 .kind = ControlKind::TextField,
                 .rect = {17, 60, 3, 4},
                 .border = Border::Single,
                 .tabIndex = 18,
                 .enabled = false,
                 .visible = false},
                {.name = "visRF",
                 .kind = ControlKind::TextField,
                 .rect = {17, 67, 3, 4},
                 .border = Border::Single,
                 .tabIndex = 19,
                 .enabled = false,
                 .visible = false},
                // Both handlers read only controls and write only Winner and Bet.
                {.name = "WinTimer",
                 .kind = ControlKind::Timer,
                 .intervalMs = 1,
                 .readsOnlyControls = true},
                {.name = "BetTimer",
                 .kind = ControlKind::Timer,
                 .intervalMs = 500,
                 .readsOnlyControls = true},
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Form_Load},
                {On::Click, "List1", "List1_Click", List1_Click},
                {On::Click, "List2", "List2_Click", List2_Click},
                {On::Click, "cmdBet", "cmdBet_Click", cmdBet_Click},
                {On::Timer, "WinTimer", "WinTimer_Timer", WinTimer_Timer},
                {On::Timer, "BetTimer", "BetTimer_Timer", BetTimer_Timer},
                {On::Menu, "mnuBet", "mnuBet_Click", mnuBet_Click},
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
