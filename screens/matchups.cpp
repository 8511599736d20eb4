// MATCHUPS: picking two teams and the spread; the predicted winner and the bet.
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/numconv.hpp"
#include "ratings/prediction.hpp"
#include "ratings/team_file.hpp"
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"
#include "screens/team_lists.hpp"

namespace gt {
namespace {

using namespace controls;
using namespace handlers;

constexpr const std::string_view& kScreen = handlers::kMatchups;

constexpr std::string_view kIntroText =
    "No more struggling through volumes of statistics and bad advice.  Just pick the teams you "
    "want to play this week.  Gridtip$ automatically does the rest -- predicting the winner and "
    "recommending the bet.";

// The leading spaces centre the lines by hand, so a reworded line needs its indent worked out
// again.
constexpr std::string_view kAboutTheBet =
    "           Although we are proud of Gridtip$' track record, \r\n"
    "                it does indicate future performance.\r\n"
    "\r\n"
    "          Neither Mossgate Software nor its principals\r\n"
    "can be held responsible for a user's results with the Gridtip$ system.\r\n"
    "\r\n"
    "     The author does not intend to encourage, promote, or condone\r\n"
    "                           illegal gambling.";

// Lets the conversion's RuntimeError through. That suits the rating fields, which are disabled and
// written by the program; a field the user types in must go through SpreadNumber.
double FieldNumber(Forms& f, std::string_view field) {
    return TextToNumber(f.ReadText(kScreen, field));
}

// A spread is read while the user may still be typing it: a text the conversion rejects ("1E400",
// "7.5%") counts as no spread rather than ending the program.
double SpreadNumber(Forms& f, std::string_view field) {
    try {
        return FieldNumber(f, field);
    } catch (const RuntimeError&) {
        // The evaluation cannot tell this from a typed 0.
        return 0;
    }
}

// The rating fields always hold IntToText output or nothing.
MatchupInputs ReadRatings(Forms& f) {
    // The spreads homeFav and visFav are not set here: EvaluateBet adds them, while the winner is
    // predicted from the ratings alone.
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

// Reads the ratings and both spreads afresh on each run, so a spread counts as soon as it is
// typed. RecommendBet gives only a side; the name comes from that side's list, and if nothing is
// selected there, the Bet field is written empty.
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

// The lists must keep the order of the records in the team file, because CopySelectedRatings turns
// a position in a list straight into a record number.
void Form_Load(Forms& f, int) {
    FillTeamLists(f, kScreen, "List1", "List2");
}
// What a selection copies: the side's list, and the four fields it fills with the selected
// team's ratings, in the order they are written.
struct SideFields {
    std::string_view list;
    // Each pair joins a control's name to the TeamRecord member shown in it, which lets one
    // routine serve both sides. The first name must be that of a control on this screen and one
    // that ReadRatings reads.
    std::array<std::pair<std::string_view, std::int16_t TeamRecord::*>, 4> fields;
};
constexpr SideFields kHome{"List1",
                           {{{"homeOff", &TeamRecord::Offense},
                             {"homeDef", &TeamRecord::Defense},
                             {"homeHF", &TeamRecord::HF},
                             {"homeHD", &TeamRecord::HD}}}};
// Differs from the home side in its last two ratings: RD and RF here, HF and HD there. A team
// picked in both lists therefore fills the two sides from different members of the same record.
constexpr SideFields kVisitor{"List2",
                              {{{"visOff", &TeamRecord::Offense},
                                {"visDef", &TeamRecord::Defense},
                                {"visRd", &TeamRecord::RD},
                                {"visRF", &TeamRecord::RF}}}};

// Any error skips the rest quietly: the fields written so far keep their new text, the others
// their old.
void CopySelectedRatings(Forms& f, const SideFields& side) {
    try {
        OpenTeamFile();
        // List positions count from 0 and records from 1: the first team, at 0, is record 1, and
        // the fifth, at 4, is record 5.
        ReadTeam(f.ListSelection(kScreen, side.list) + 1);
        // The reference is to the buffer that ReadTeam has just filled, so the copying below must
        // be done before another record is read.
        const TeamRecord& t = TeamBuffer();
        for (const auto& [field, rating] : side.fields) {
            f.WriteText(kScreen, field, IntToText(t.*rating));
        }
        CloseTeamFile();
    } catch (const RuntimeError&) {
        // An error may come after the file was opened, so it is closed on this path too. This also
        // runs when OpenTeamFile itself fails, so CloseTeamFile has to cope with a file that is
        // not open.
        CloseTeamFile();
    }
}

void List1_Click(Forms& f, int) {
    CopySelectedRatings(f, kHome);
}
void List2_Click(Forms& f, int) {
    CopySelectedRatings(f, kVisitor);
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
                     HelpMenu(),
                     QuitItem(),
                 }},
                CollegeMenu(),
            },
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption (colour)
                Label("Label1", {1, 1, 3, 73}, 0, kIntroText),
                Centred("Label2", {4, 13, 1, 12}, 3, "Home Team", kBlue),
                Centred("Label3", {4, 49, 1, 12}, 4, "Visitor", kRed),
                List("List1", {5, 3, 5, 32}, 1),
                List("List2", {5, 40, 5, 31}, 2),
                Centred("Label4", {10, 3, 1, 14}, 5, "Points Favored", kBlue),
                Centred("Label7", {10, 31, 1, 12}, 21, "Winner", kGreen),
                Centred("Label5", {10, 57, 1, 14}, 6, "Points Favored", kRed),
                Field("homeFav", {11, 6, 3, 8}, 7),
                Centred("Label6", {11, 31, 1, 12}, 9, "Winner", kGreen),
                Display("Winner", {11, 24, 3, 26}, 10),
                Field("visFav", {11, 60, 3, 8}, 8),
                Button("cmdBet", {14, 31, 3, 13}, 20, "Bet", false),
                Display("Bet", {17, 24, 3, 26}, 11),
                Hidden("homeOff", {14, 5, 3, 5}, 12),
                Hidden("homeDef", {14, 12, 3, 5}, 13),
                Hidden("homeHF", {17, 6, 3, 4}, 14),
                Hidden("homeHD", {17, 12, 3, 4}, 15),
                Hidden("visOff", {14, 59, 3, 5}, 16),
                Hidden("visDef", {14, 66, 3, 5}, 17),
                Hidden("visRd", {17, 60, 3, 4}, 18),
                Hidden("visRF", {17, 67, 3, 4}, 19),
                // Both timers' handlers read only controls and write only Winner and Bet.
                ReadsOnlyControls(Timer("WinTimer", 1)),
                ReadsOnlyControls(Timer("BetTimer", 500)),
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
                {On::Menu, "mnuStep", "mnuStep_Click", Go<kScreen, kStepForm>},
                {On::Menu, "mnuUpdat", "mnuUpdat_Click", GoDiscarding<kScreen, kUpdates>},
                StartOverHandler<kScreen>(),
                QuitHandler(),
                CollegeHandler(),
            },
    };
    return def;
}

}  // namespace gt
