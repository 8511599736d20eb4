// INTRO: the title page; its menu is the main menu of the program.
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

using namespace controls;
using namespace handlers;

constexpr const std::string_view& kScreen = handlers::kIntro;

// Its box is 54 columns by 3 rows with the line on the outermost cells, which leaves one row of 52
// columns; these 44 characters fit.
constexpr std::string_view kSlogan = "America's best football handicapping system!";

constexpr std::string_view kBlurb =
    "Now you can play with the big boys of sports betting, or just have fun . . . with state of "
    "the art forecasting technology.  Gridtip$ gives you everything you need to play all the "
    "games every week -- at your fingertips -- with the click of a button or stroke of a key.";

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
                      HelpMenu(),
                      QuitItem(),
                  }}},
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption (colour)
                Centred("Label1", {3, 17, 1, 26}, 0, "Mossgate Software"),
                Centred("Label2", {4, 24, 1, 12}, 0, "presents"),
                Centred("Label3", {5, 24, 1, 12}, 0, "GRIDTIP$", kGreen),
                Boxed(Centred("Label4", {6, 4, 3, 54}, 0, kSlogan)),
                Label("Label5", {10, 2, 5, 59}, 0, kBlurb),
            },
        .handlers =
            {
                {On::Menu, "mnuGenrl", "mnuGenrl_Click", Go<kScreen, kGeneral>},
                {On::Menu, "mnuPick", "mnuPick_Click", Go<kScreen, kMatchups>},
                {On::Menu, "mnuScore", "mnuScore_Click", Go<kScreen, kUpdates>},
                StartOverHandler<kScreen>(),
                QuitHandler(),
            },
    };
    return def;
}

}  // namespace gt
