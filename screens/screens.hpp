// One module per screen; each gives its layout and handlers as a ScreenDef.
#pragma once

#include "toolkit/forms.hpp"

namespace gt {

const ScreenDef& InstructScreen();
const ScreenDef& IntroScreen();
const ScreenDef& GeneralScreen();
const ScreenDef& MatchupsScreen();
const ScreenDef& StepScreen();
const ScreenDef& UpdatesScreen();
const ScreenDef& SpecialScreen();
const ScreenDef& TeamsScreen();

}  // namespace gt
