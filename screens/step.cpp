// STEP: how to use the Matchups screen, step by step.
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

using namespace controls;

constexpr const std::string_view& kScreen = handlers::kStepForm;

// One label holds the whole text, so the two heading lines are moved in by blanks typed into the
// string.
constexpr std::string_view kSteps =
    "              For Best Results on the Matchups Screen\r\n"
    "              Do Not Use a Mouse -- Use the Keyboard!\r\n"
    "Step #1:\r\n"
    "Select a team from the list in the left-hand \"Home Team\" box.\r\n"
    "\r\n"
    "Step #2:\r\n"
    "Select a team from the list in the right-hand \"Visitor\" box.\r\n"
    "\r\n"
    "Step #3:\r\n"
    "Enter the number of points by which the favourite is favoured, under \"Points Favored\" on "
    "the favourite's side.  For an even spread (a pick 'em game) enter nothing in the \"Points "
    "Favored\" fields.  At least one of the two fields must be empty for the system to recommend "
    "a bet.\r\n"
    "\r\n"
    "Step #4:  The recommended bet will then flash on the screen.";

}  // namespace

const ScreenDef& StepScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "STEP",
        .title = "Step-by-Step Instructions for Selecting Matchups",
        .window = {2, 5, 23, 73},
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption
                Boxed(Label("Label1", {0, 0, 20, 71}, 0, kSteps)),
                Button("cmdReturn", {16, 40, 3, 22}, 0, "Return to Matchups"),
            },
        .handlers = ReturnHandlers<kScreen, handlers::kMatchups>(),
    };
    return def;
}

}  // namespace gt
