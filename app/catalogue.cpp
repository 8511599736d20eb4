/*
 * Hands the toolkit non-owning pointers to the screen definitions and hooks the closing of the
 * ratings file to program end.
 */
#include "app/catalogue.hpp"

#include "ratings/team_file.hpp"
#include "screens/screens.hpp"

namespace gt {

std::vector<const ScreenDef*> Catalogue() {
    return {&InstructScreen(), &IntroScreen(),   &GeneralScreen(), &MatchupsScreen(),
            &StepScreen(),     &UpdatesScreen(), &SpecialScreen(), &TeamsScreen()};
}

void WireProgram(Forms& forms) {
    forms.OnEnd([] { CloseTeamFile(); });
}

}  // namespace gt
