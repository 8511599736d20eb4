// INSTRUCT: the opening instructions, the first screen of the program.
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

using namespace controls;

constexpr const std::string_view& kScreen = handlers::kInstruct;

// The text quotes captions kept elsewhere: "Help" and "Start Over" from this screen's menu, "OK"
// from Command1 and "General Instructions" from Intro's menu. If one of them is renamed, this text
// must follow.
constexpr std::string_view kOpeningText =
    "Gridtip$ comes without a separate written manual.  To be honest, you would probably never "
    "read one anyway, and we would much rather save the trees that printing it would cost.\r\n"
    "\r\n"
    "Everything you need to know is built right into the program itself, in the comments and "
    "instructions on its main screens.  Read them as you go.  If at any time you feel lost, or "
    "you would simply like to begin again, choose the \"Help\" menu item above and then \"Start "
    "Over\": it brings you straight back to this screen, and the screens you left keep "
    "everything you entered.\r\n"
    "\r\n"
    "Your first step is to go to the Introduction screen (or back to it) with the \"OK\" button "
    "below: click it with the mouse, or press the space bar or the Enter key.  The Introduction "
    "screen's menu then offers a \"General Instructions\" item.  Start there.";

}  // namespace

const ScreenDef& InstructScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "INSTRUCT",
        .title = "Instructions",
        .window = {3, 5, 21, 73},
        .menu = {HelpMenu()},
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption
                Label("Label1", {1, 0, 15, 71}, 0, kOpeningText),
                Button("Command1", {15, 45, 3, 8}, 0, "OK"),
                Button("Command2", {15, 57, 3, 12}, 1, "Quit"),
            },
        .handlers = PageHandlers<kScreen>(),
    };
    return def;
}

}  // namespace gt
