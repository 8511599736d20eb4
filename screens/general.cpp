// GENERAL: how to move about the screens with the keyboard and the mouse.
#include "screens/controls.hpp"
#include "screens/navigation.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

using namespace controls;

constexpr const std::string_view& kScreen = handlers::kGeneral;

// Adjacent pieces join with nothing between them, so a piece that breaks off inside a paragraph
// must end with its own space. Paragraphs end at \r\n.
constexpr std::string_view kInstructions =
    "To \"go to\" a field, press the Tab key until the field is highlighted or the cursor blinks "
    "in it.  Tab moves through the fields of a screen in one direction; Shift+Tab (hold down the "
    "Shift key and press Tab) moves through them in the other.  When you reach the last field, "
    "Tab starts again at the first.\r\n"
    "\r\n"
    "Some fields can also be reached by clicking them with a mouse, but not the buttons: "
    "clicking a button activates it at once, so click only when you mean it.  You do not need a "
    "mouse to use the program at all.  The space bar does what a mouse click does: press it on a "
    "highlighted button to activate it.  The menus open with F10 or with the Alt key and the "
    "highlighted letter of a menu title.\r\n"
    "\r\n"
    "\r\n"
    "                        Good luck!  Have fun!";

}  // namespace

const ScreenDef& GeneralScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "GENERAL",
        .title = "General Instructions",
        .window = {3, 7, 21, 71},
        .menu = {HelpMenu()},
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption
                Label("Label1", {1, 0, 16, 69}, 0, kInstructions),
                Button("Command1", {15, 3, 3, 17}, 0, "Back to Intro"),
                Button("Command2", {15, 46, 3, 12}, 1, "Quit"),
            },
        .handlers = PageHandlers<kScreen>(),
    };
    return def;
}

}  // namespace gt
