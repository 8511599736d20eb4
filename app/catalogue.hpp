// The eight screens of the program and the way it starts.
#pragma once

#include <string_view>
#include <vector>

#include "toolkit/forms.hpp"

namespace gt {

std::vector<const ScreenDef*> Catalogue();

// The screen shown first: Instruct, or frmTeams with the --teams option.
inline constexpr std::string_view kFirstScreen = "Instruct";
inline constexpr std::string_view kTeamsScreen = "frmTeams";

// Has every end of the program (EndProgram, the run-time error report) close the ratings file.
void WireProgram(Forms& forms);

}  // namespace gt
