// Teams named by a person or a file, found among the teams the Matchups screen lists: one way of
// matching for every command, and suggestions that compare words rather than letters.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/team_record.hpp"

namespace gt {

// The names of the records the Matchups screen lists (the first 195), as the CSV form writes
// them.
std::vector<std::string> ListedNames(const std::vector<TeamRecord>& records);

// Names as a file gives them, ignoring case.
using NamedTeams = std::set<std::string>;
NamedTeams NamedTeamsOf(const std::vector<std::string>& names);

// A team found exactly (ignoring case) or as the unique beginning of one name ("ohio s" for Ohio
// State). A listed name that the same file gives to a team of its own (other_teams) is never
// taken for a shorter name: where a file plays both Idaho and Idaho State, Idaho is not Idaho
// State, whichever the ratings lack. When nothing is found: the names it begins (ambiguous),
// else the names most like it, word by word, shortenings taken (as a person types a name), or
// none when no name is like it.
struct NameMatch {
    int index = -1;
    bool ambiguous = false;
    std::vector<int> candidates;
};
NameMatch FindTeam(const std::vector<std::string>& names, std::string_view query,
                   const NamedTeams& other_teams = {});

// The names most like query, best first, at most five: those sharing with it a word that few
// names have (misspelt by a letter, or two in a long word, or with shortened, shortened as
// "Miss" for Mississippi), and enough of the rest. A word most names have, such as State, makes
// no name like another on its own, and a word one has and the other lacks tells them apart. A
// file spells its names out, so that its Jackson State is not short for Jacksonville State.
std::vector<int> SimilarNames(const std::vector<std::string>& names, std::string_view query,
                              bool shortened);

}  // namespace gt
