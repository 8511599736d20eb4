// The two team lists that Matchups and Updates fill from the ratings file.
#pragma once

#include <string_view>

#include "toolkit/forms.hpp"

namespace gt {

// Opens the file, appends the names of records 1..195 to both lists of a screen, closes it.
void FillTeamLists(Forms& forms, std::string_view screen, std::string_view first_list,
                   std::string_view second_list);

}  // namespace gt
