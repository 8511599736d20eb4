#include "engine/team_names.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "ratings/ratings_csv.hpp"

namespace gt {
namespace {

constexpr std::size_t kMostSimilar = 5;
constexpr std::size_t kMostAmbiguous = 10;
// The share of a name's weight that must be matched for it to be suggested.
constexpr double kLikeEnough = 0.6;

std::vector<std::string> Words(std::string_view name) {
    std::vector<std::string> words(1);
    for (const char c : name) {
        if (c == '\'') continue;  // Hawai'i is Hawaii
        const char l = AsciiLower(c);
        const bool part = (l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '&' ||
                          static_cast<unsigned char>(l) >= 0x80;
        if (part) {
            words.back().push_back(l);
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// Edits between two words, a swap of neighbours counting as one.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// How far a typed word stands for a word of a name: 1 the same, less for a shortening (when
// shortenings are taken) or a slip of the keys, 0 for another word. Two slips are taken only in
// a long word: Southern is not a slip of Northern.
double WordLikeness(const std::string& typed, const std::string& word, bool shortened) {
    if (typed == word) return 1;
    const std::size_t shorter = std::min(typed.size(), word.size());
    if (shortened && shorter >= 2 && (word.starts_with(typed) || typed.starts_with(word))) {
        return shorter >= 3 ? 0.8 : 0.6;
    }
    const std::size_t d = Distance(typed, word);
    if ((d == 1 && shorter >= 4) || (d == 2 && shorter >= 10)) return 0.7;
    return 0;
}

}  // namespace

std::vector<std::string> ListedNames(const std::vector<TeamRecord>& records) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < records.size() && i < kListedTeams; ++i) {
        names.push_back(CsvTeamName(records[i]));
    }
    return names;
}

NamedTeams NamedTeamsOf(const std::vector<std::string>& names) {
    NamedTeams teams;
    for (const std::string& n : names) teams.insert(AsciiLower(n));
    return teams;
}

std::vector<int> SimilarNames(const std::vector<std::string>& names, std::string_view query,
                              bool shortened) {
    // A word's weight falls with the number of names that have it: a word most names share says
    // little about which team is meant.
    std::vector<std::vector<std::string>> words;
    std::map<std::string, std::size_t> having;
    for (const std::string& n : names) {
        words.push_back(Words(n));
        std::set<std::string> distinct(words.back().begin(), words.back().end());
        for (const std::string& w : distinct) ++having[w];
    }
    const double count = static_cast<double>(names.size());
    const auto weight = [&](const std::string& w) {
        const auto it = having.find(w);
        return std::log(1 + count / ((it == having.end() ? 0 : it->second) + 1.0));
    };
    // A word one name has and the other lacks tells them apart however common it is: Alabama
    // State is not Alabama.
    const double unmatched = std::log(1 + count);
    const auto common = [&](const std::string& w) {
        return static_cast<double>(having[w]) >= std::max(3.0, count / 10);
    };

    const std::vector<std::string> typed = Words(query);
    std::vector<std::pair<double, int>> scored;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty() || typed.empty()) continue;
        std::vector<bool> used(words[i].size(), false);
        double matched = 0, total = 0;
        bool telling = false;
        for (const std::string& t : typed) {
            double best = 0;
            std::size_t at = 0;
            for (std::size_t k = 0; k < words[i].size(); ++k) {
                const double like = used[k] ? 0 : WordLikeness(t, words[i][k], shortened);
                if (like > best) {
                    best = like;
                    at = k;
                }
            }
            if (best > 0) {
                used[at] = true;
                matched += best * weight(words[i][at]);
                total += weight(words[i][at]);
                telling = telling || !common(words[i][at]);
            } else {
                total += unmatched;
            }
        }
        for (std::size_t k = 0; k < words[i].size(); ++k) {
            if (!used[k]) total += unmatched;
        }
        const double share = matched / total;
        if (telling && share >= kLikeEnough) scored.emplace_back(-share, static_cast<int>(i));
    }
    std::sort(scored.begin(), scored.end());
    std::vector<int> similar;
    for (std::size_t i = 0; i < scored.size() && i < kMostSimilar; ++i) {
        similar.push_back(scored[i].second);
    }
    return similar;
}

NameMatch FindTeam(const std::vector<std::string>& names, std::string_view query,
                   const NamedTeams& other_teams) {
    NameMatch m;
    const std::string q = AsciiLower(query);
    std::vector<int> exact, prefix;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].empty()) continue;
        const std::string n = AsciiLower(names[i]);
        if (n == q) exact.push_back(static_cast<int>(i));
        if (!q.empty() && n.size() > q.size() && n.starts_with(q) && !other_teams.contains(n)) {
            prefix.push_back(static_cast<int>(i));
        }
    }
    if (exact.size() == 1) {
        m.index = exact[0];
    } else if (exact.empty() && prefix.size() == 1) {
        m.index = prefix[0];
    } else if (exact.size() > 1 || prefix.size() > 1) {
        m.ambiguous = true;
        m.candidates = exact.size() > 1 ? exact : prefix;
        if (m.candidates.size() > kMostAmbiguous) m.candidates.resize(kMostAmbiguous);
    } else {
        m.candidates = SimilarNames(names, query, true);
    }
    return m;
}

}  // namespace gt
