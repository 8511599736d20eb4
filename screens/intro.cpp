// INTRO: the title page; its menu is the main menu of the program.
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

constexpr std::string_view kScreen = "Intro";

void mnuGenrl_Click(Forms& f, int) {
    HideAndShow(f, kScreen, "General");
}
void mnuPick_Click(Forms& f, int) {
    HideAndShow(f, kScreen, "Matchups");
}
void mnuScore_Click(Forms& f, int) {
    HideAndShow(f, kScreen, "Updates");
}
void mnuStart_Click(Forms& f, int) {
    StartOver(f, kScreen);
}
void mnuQuit_Click(Forms& f, int) {
    f.EndProgram();
}

}  // namespace

const ScreenDef& IntroScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "INTRO",
        .title = "Introduction",
        .window = {3, 15, 19, 63},
        .menu = {{"mnuMenu",
                  "&Menu",
                  {
                      {"mnuGenrl", "&General Instructions", {}},
                      {"mnuPick", "&Pick This Week's Matchups", {}},
                      {"mnuScore", "&Update Last Week's Scores", {}},
                      {"mnuHelp", "&Help", {{"mnuStart", "&Start Over", {}}}},
                      {"mnuQuit", "&Quit", {}},
                  }}},
        .controls =
            {
                {.name = "Label1",
                 .kind = ControlKind::Label,
                 .rect = {3, 17, 1, 26},
                 .align = Align::Centre,
                 .text = "Mossgate Software"},
                {.name = "Label2",
                 .kind = ControlKind::Label,
                 .rect = {4, 24, 1, 12},
                 .align = Align::Centre,
                 .text = "presents"},
                {.name = "Label3",
                 .kind = ControlKind::Label,
                 .rect = {5, 24, 1, 12},
                 .fore = kGreen,
                 .align = Align::Centre,
                 .text = "GRIDTIP$"},
                {.name = "Label4",
                 .kind = ControlKind::Label,
                 .rect = {6, 4, 3, 54},
                 .align = Align::Centre,
                 .border = Border::Single,
                 .text = "America's best football handicapping system!"},
                {.name = "Label5",
                 .kind = ControlKind::Label,
                 .rect = {10, 2, 5, 59},
                 .text = "Now you can play with the big boys of sports betting, or just have fun "
                         ". . . with state of the art forecasting technology.  Gridtip$ gives "
                         "you everything you need to play all the games every week -- at your "
                         "fingertips -- with the click of a button or stroke of a key."},
            },
        .handlers =
            {
                {On::Menu, "mnuGenrl", "mnuGenrl_Click", mnuGenrl_Click},
                {On::Menu, "mnuPick", "mnuPick_Click", mnuPick_Click},
                {On::Menu, "mnuScore", "mnuScore_Click", mnuScore_Click},
                {On::Menu, "mnuStart", "mnuStart_Click", mnuStart_Click},
                {On::Menu, "mnuQuit", "mnuQuit_Click", mnuQuit_Click},
            },
    };
    return def;
}

}  // namespace gt
