// Teams named by a person or a file, found among the teams the Matchups screen lists: one way of
// matching for every command, and suggestions that compare words rather than letters.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The same two searches over one list of names, its words and their weights worked out once: a
// file naming thousands of teams the list lacks costs one table, not one for every name.
class NameIndex {
  public:
    explicit NameIndex(std::vector<std::string> names);

    const std::vector<std::string>& Names() const { return names_; }
    NameMatch Find(std::string_view query, const NamedTeams& other_teams = {}) const;
    std::vector<int> Similar(std::string_view query, bool shortened) const;

  private:
    // The words of vocabulary_ a typed word stands for, and how far; kept for each word a query
    // types (up to a bound, past which scratch holds it), so that an index is not to be shared
    // between threads.
    using WordsLike = std::vector<std::pair<int, double>>;  // a word of vocabulary_, how like
    const WordsLike& Likeness(const std::string& typed, bool shortened, WordsLike& scratch) const;
    // The share of a name's weight that the query's words match, or none when they match only
    // words most names have.
    std::optional<double> Share(int name, const std::vector<const WordsLike*>& like) const;
    double Weight(int word) const;
    bool Common(int word) const;

    std::vector<std::string> names_;
    std::vector<std::string> lower_;                         // each name in lower case
    std::vector<std::string> vocabulary_;                    // every word of the names, once
    std::vector<std::uint64_t> letters_;                     // the letters each word holds
    static constexpr std::size_t kLetterBits = 37;           // a-z, 0-9 and any other character
    std::array<std::vector<int>, kLetterBits> with_letter_;  // the words holding each
    std::vector<std::size_t> having_;                        // how many names have each word
    std::vector<std::vector<int>> words_;         // each name's words, as places in vocabulary_
    std::vector<std::vector<int>> named_by_;      // the names that have each word
    std::map<std::string, int, std::less<>> at_;  // a word's place in vocabulary_
    mutable std::unordered_map<std::string, WordsLike> likeness_[2];  // plain, shortened
};

}  // namespace gt
