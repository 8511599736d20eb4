// Team names as a person or a file gives them: exactly or by a unique beginning, a file's own
// teams never taken for one another, and suggestions that share a telling word or are none.
#include "engine/team_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

// The 195 names of the bundled ratings file.
const std::vector<std::string>& Bundled() {
    static const std::vector<std::string> names = [] {
        std::ifstream in(std::string(GRIDTIP_SOURCE_DIR) + "/data/teams.csv", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return ListedNames(TeamsFromCsv(text.str()).records);
    }();
    return names;
}

std::vector<std::string> NamesOf(const std::vector<int>& indices,
                                 const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const int i : indices) out.push_back(names[i]);
    return out;
}

TEST(TeamNames, MatchIgnoringCaseExactlyOrByAUniqueBeginning) {
    const std::vector<std::string> names = {"Miami (FL)", "Miami (OH)", "Texas", "Texas A&M",
                                            "Ohio State", "",           "Ohio"};
    EXPECT_EQ(FindTeam(names, "texas").index, 2);  // exact wins over a longer name
    EXPECT_EQ(FindTeam(names, "TEXAS A").index, 3);
    EXPECT_EQ(FindTeam(names, "ohio s").index, 4);
    EXPECT_EQ(FindTeam(names, "ohio").index, 6);
    const NameMatch ambiguous = FindTeam(names, "miami");
    EXPECT_EQ(ambiguous.index, -1);
    EXPECT_TRUE(ambiguous.ambiguous);
    EXPECT_EQ(ambiguous.candidates, (std::vector<int>{0, 1}));
    EXPECT_EQ(FindTeam(names, "").index, -1);
    EXPECT_FALSE(FindTeam(names, "").ambiguous);
}

TEST(TeamNames, AFilesOwnTeamIsNeverTakenForAShorterName) {
    // The ratings lack Idaho and Southern; a file that plays them as well as Idaho State and
    // Southern Miss means other teams by them.
    const std::vector<std::string> names = {"Idaho State", "Southern Miss", "Kent State"};
    const NamedTeams file = NamedTeamsOf({"Idaho", "IDAHO STATE", "Southern", "Southern Miss"});
    EXPECT_EQ(FindTeam(names, "Idaho", file).index, -1);
    EXPECT_FALSE(FindTeam(names, "Idaho", file).ambiguous);
    EXPECT_EQ(FindTeam(names, "Southern", file).index, -1);
    EXPECT_EQ(FindTeam(names, "Idaho State", file).index, 0);  // its own name still matches
    EXPECT_EQ(FindTeam(names, "Kent", file).index, 2);         // Kent State is not the file's
    // Without the file, as predict has none, the beginning is enough.
    EXPECT_EQ(FindTeam(names, "Idaho").index, 0);
}

TEST(TeamNames, SuggestionsShareATellingWordOrAreNone) {
    const std::vector<std::string>& names = Bundled();
    ASSERT_EQ(names.size(), 195u);
    struct Case {
        std::string typed;
        std::vector<std::string> first;  // the first suggestions, in order; none: nothing
    };
    const std::vector<Case> cases = {
        {"Alabamaa", {"Alabama"}},             // a letter too many
        {"Texsa", {"Texas"}},                  // two letters swapped
        {"Gerogia Tech", {"Georgia Tech"}},    // in one word of two
        {"App State", {"Appalachian State"}},  // a shortened word
        {"Norfolk State", {}},                 // State alone makes nothing alike
        {"Mississippi Valley State", {}},      // one word of three is not enough
        {"Alabama A&M", {}},                   // another team, not a slip of Alabama
        {"North Carolina St", {}},             // NC State shares no telling word
        {"Hawai'i", {"Hawaii"}},               // as the data source spells it
        {"", {}},
    };
    for (const Case& c : cases) {
        const NameMatch m = FindTeam(names, c.typed);
        ASSERT_EQ(m.index, -1) << c.typed;
        ASSERT_FALSE(m.ambiguous) << c.typed;
        const std::vector<std::string> got = NamesOf(m.candidates, names);
        if (c.first.empty()) {
            EXPECT_TRUE(got.empty()) << c.typed << ": " << (got.empty() ? "" : got[0]);
        } else {
            ASSERT_GE(got.size(), c.first.size()) << c.typed;
            EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first.size()), c.first)
                << c.typed;
        }
        EXPECT_LE(got.size(), 5u) << c.typed;
    }
    // Teams of the season files that the bundled ratings lack: nothing like them, spelt out.
    for (const char* team : {"Jackson State", "Southern Illinois", "Northwestern State",
                             "Alabama State", "Tennessee State", "Kennesaw"}) {
        EXPECT_EQ(SimilarNames(names, team, false), std::vector<int>{}) << team;
    }
    EXPECT_EQ(NamesOf(SimilarNames(names, "Jacksonvile State", false), names),
              std::vector<std::string>{"Jacksonville State"});
    EXPECT_EQ(SimilarNames(names, "App State", false), std::vector<int>{});
    // Both readings of a shortening that fits two names, and nothing else.
    const std::vector<std::string> miss = NamesOf(FindTeam(names, "Miss State").candidates, names);
    EXPECT_EQ(std::set<std::string>(miss.begin(), miss.end()),
              (std::set<std::string>{"Mississippi State", "Missouri State"}));
}

}  // namespace
}  // namespace gt
