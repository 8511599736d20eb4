// TEAMS: browsing and editing the records of the ratings file.
#include "ratings/team_file.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

constexpr std::string_view kScreen = "frmTeams";

void Exit(Forms& f) {
    CloseTeamFile();
    f.UnloadScreen(kScreen);
}

void cmdArray_Click(Forms& f, int index) {
    if (index == 4) Exit(f);
}

// Closing the window through its control-menu box ends the screen as "E&xit" does.
void Form_Close(Forms& f, int) {
    Exit(f);
}

}  // namespace

const ScreenDef& TeamsScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "TEAMS",
        .title = "Teams",
        .window = {3, 15, 17, 63},
        .frame = FrameStyle::Sizable,
        .controls =
            {
                {.name = "cmdArray",
                 .index = 4,
                 .kind = ControlKind::Button,
                 .rect = {14, 53, 3, 12},
                 .tabIndex = 13,
                 .text = "E&xit"},
            },
        .handlers =
            {
                {On::Click, "cmdArray", "cmdArray_Click", cmdArray_Click},
                {On::Menu, "ControlClose", "Form_Close", Form_Close},
            },
        .maximised = true,
    };
    return def;
}

}  // namespace gt
