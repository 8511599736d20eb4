#include "engine/team_names.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    const std::size_t w = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * w);
    const auto at = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * w + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            at(i, j) = std::min(
                {at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

// The most slips of the keys a typed word may hold and still stand for a word.
constexpr std::size_t kMostSlips = 2;

// The letters and digits a word holds, one bit each, every other character on one bit more.
std::uint64_t Letters(const std::string& word) {
    std::uint64_t bits = 0;
    for (const char c : word) {
        const int bit = c >= 'a' && c <= 'z' ? c - 'a' : c >= '0' && c <= '9' ? 26 + c - '0' : 36;
        bits |= std::uint64_t{1} << bit;
    }
    return bits;
}

// The bits set in a word of letters, without a call into the run-time library.
std::size_t Bits(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((x * 0x0101010101010101ULL) >> 56);
}

// How far a typed word stands for a word of a name: 1 the same, less for a shortening (when
// shortenings are taken) or a slip of the keys, 0 for another word. Two slips are taken only in
// a long word: Southern is not a slip of Northern. The letters each word holds settle most
// pairs before their distance is counted: each letter one word has and the other lacks is an
// edit at least.
double WordLikeness(const std::string& typed, std::uint64_t typed_letters, const std::string& word,
                    std::uint64_t word_letters, bool shortened) {
    const std::size_t shorter = std::min(typed.size(), word.size());
    if (shorter == 0 || typed.front() != word.front()) {
        // Neither the same word nor a shortening; a slip of the keys at most.
    } else if (typed == word) {
        return 1;
    } else if (shortened && shorter >= 2 && (word.starts_with(typed) || typed.starts_with(word))) {
        return shorter >= 3 ? 0.8 : 0.6;
    }
    const std::size_t slips = shorter >= 10 ? kMostSlips : shorter >= 4 ? 1 : 0;
    const std::size_t longer = std::max(typed.size(), word.size());
    if (slips == 0 || longer - shorter > slips) return 0;
    const std::size_t apart =
        std::max(Bits(typed_letters & ~word_letters), Bits(word_letters & ~typed_letters));
    if (apart > slips) return 0;
    return Distance(typed, word) <= slips ? 0.7 : 0;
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

NameIndex::NameIndex(std::vector<std::string> names) : names_(std::move(names)) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const std::string& n = names_[i];
        lower_.push_back(AsciiLower(n));
        std::vector<int>& ids = words_.emplace_back();
        std::set<int> distinct;
        for (std::string& w : Words(n)) {
            auto [it, fresh] = at_.try_emplace(w, static_cast<int>(vocabulary_.size()));
            if (fresh) {
                letters_.push_back(Letters(w));
                for (std::size_t bit = 0; bit < kLetterBits; ++bit) {
                    if (letters_.back() >> bit & 1) {
                        with_letter_[bit].push_back(static_cast<int>(vocabulary_.size()));
                    }
                }
                vocabulary_.push_back(std::move(w));
                having_.push_back(0);
            }
            ids.push_back(it->second);
            if (distinct.insert(it->second).second) {
                ++having_[it->second];
                named_by_.resize(vocabulary_.size());
                named_by_[it->second].push_back(static_cast<int>(i));
            }
        }
    }
}

// A word's weight falls with the number of names that have it: a word most names share says
// little about which team is meant.
double NameIndex::Weight(int word) const {
    const double count = static_cast<double>(names_.size());
    return std::log(1 + count / (static_cast<double>(having_[word]) + 1.0));
}

bool NameIndex::Common(int word) const {
    return static_cast<double>(having_[word]) >=
           std::max(3.0, static_cast<double>(names_.size()) / 10);
}

const NameIndex::WordsLike& NameIndex::Likeness(const std::string& typed, bool shortened,
                                                WordsLike& scratch) const {
    auto& cache = likeness_[shortened ? 1 : 0];
    const auto found = cache.find(typed);
    if (found != cache.end()) return found->second;
    WordsLike row;
    const std::uint64_t letters = Letters(typed);
    const auto consider = [&](int v) {
        const double like = WordLikeness(typed, letters, vocabulary_[v], letters_[v], shortened);
        if (like > 0) row.emplace_back(v, like);
    };
    if (Bits(letters) <= kMostSlips) {
        for (std::size_t v = 0; v < vocabulary_.size(); ++v) consider(static_cast<int>(v));
    } else {
        // A word like this one has all but kMostSlips of its letters, so one of them at least:
        // only the words holding one are tried, each once.
        std::vector<bool> tried(vocabulary_.size(), false);
        for (std::size_t bit = 0; bit < kLetterBits; ++bit) {
            if (!(letters >> bit & 1)) continue;
            for (const int v : with_letter_[bit]) {
                if (!tried[v]) consider(v);
                tried[v] = true;
            }
        }
        std::sort(row.begin(), row.end());
    }
    // A file of made-up names would fill the cache without end: it keeps the words seen first.
    constexpr std::size_t kMostCached = 4096;
    if (cache.size() >= kMostCached) {
        scratch = std::move(row);
        return scratch;
    }
    return cache.emplace(typed, std::move(row)).first->second;
}

std::optional<double> NameIndex::Share(int name, const std::vector<const WordsLike*>& like) const {
    // A word one name has and the other lacks tells them apart however common it is: Alabama
    // State is not Alabama.
    const double unmatched = std::log(1 + static_cast<double>(names_.size()));
    const auto like_of = [](const WordsLike& row, int word) {
        for (const auto& [v, l] : row) {
            if (v == word) return l;
        }
        return 0.0;
    };
    const std::vector<int>& words = words_[name];
    std::vector<bool> used(words.size(), false);
    double matched = 0, total = 0;
    bool telling = false;
    for (const WordsLike* row : like) {
        double best = 0;
        std::size_t at = 0;
        for (std::size_t k = 0; k < words.size(); ++k) {
            const double l = used[k] ? 0 : like_of(*row, words[k]);
            if (l > best) {
                best = l;
                at = k;
            }
        }
        if (best > 0) {
            used[at] = true;
            matched += best * Weight(words[at]);
            total += Weight(words[at]);
            telling = telling || !Common(words[at]);
        } else {
            total += unmatched;
        }
    }
    for (std::size_t k = 0; k < words.size(); ++k) {
        if (!used[k]) total += unmatched;
    }
    if (!telling) return std::nullopt;
    return matched / total;
}

std::vector<int> NameIndex::Similar(std::string_view query, bool shortened) const {
    const std::vector<std::string> typed = Words(query);
    if (typed.empty()) return {};
    // The words each typed word stands for, and the names that have one of them: no other name
    // can be like the query.
    std::vector<const WordsLike*> like;
    std::vector<WordsLike> scratch(typed.size());
    std::vector<int> candidates;
    for (std::size_t t = 0; t < typed.size(); ++t) {
        like.push_back(&Likeness(typed[t], shortened, scratch[t]));
        for (const auto& [v, l] : *like.back()) {
            candidates.insert(candidates.end(), named_by_[v].begin(), named_by_[v].end());
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    std::vector<std::pair<double, int>> scored;
    for (const int i : candidates) {
        if (names_[i].empty()) continue;
        const auto share = Share(i, like);
        if (share && *share >= kLikeEnough) scored.emplace_back(-*share, i);
    }
    std::sort(scored.begin(), scored.end());
    std::vector<int> similar;
    for (std::size_t i = 0; i < scored.size() && i < kMostSimilar; ++i) {
        similar.push_back(scored[i].second);
    }
    return similar;
}

NameMatch NameIndex::Find(std::string_view query, const NamedTeams& other_teams) const {
    NameMatch m;
    const std::string q = AsciiLower(query);
    std::vector<int> exact, prefix;
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].empty()) continue;
        const std::string& n = lower_[i];
        if (q.empty() || n.front() != q.front()) continue;  // neither the name nor its beginning
        if (n == q) exact.push_back(static_cast<int>(i));
        if (n.size() > q.size() && n.starts_with(q) && !other_teams.contains(n)) {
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
        m.candidates = Similar(query, true);
    }
    return m;
}

std::vector<int> SimilarNames(const std::vector<std::string>& names, std::string_view query,
                              bool shortened) {
    return NameIndex(names).Similar(query, shortened);
}

NameMatch FindTeam(const std::vector<std::string>& names, std::string_view query,
                   const NamedTeams& other_teams) {
    return NameIndex(names).Find(query, other_teams);
}

}  // namespace gt
