#include "screens/team_lists.hpp"

#include <string>

#include "ratings/team_file.hpp"

namespace gt {

void FillTeamLists(Forms& forms, std::string_view screen, std::string_view first_list,
                   std::string_view second_list) {
    OpenTeamFile();
    // An error ends the program anyway; still, nobody is left holding the handle.
    struct Closer {
        ~Closer() { CloseTeamFile(); }
    } closer;
    for (int i = 0; i < TeamListSize; ++i) {
        ReadNextTeam();
        const std::string name = TeamName(TeamBuffer());
        forms.ListAppend(screen, first_list, name);
        forms.ListAppend(screen, second_list, name);
    }
}

}  // namespace gt
