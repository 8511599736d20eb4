#include "engine/slate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "engine/team_names.hpp"

namespace gt {
namespace {

enum Column {
    kHome,
    kAway,
    kSpread,
    kWeek,
    kType,
    kDate,
    kHomePoints,
    kAwayPoints,
    kNeutral,
    kSpreadOpen,
    kHomeMoneyline,
    kAwayMoneyline,
    kColumns
};
constexpr std::string_view kColumnNames[kColumns] = {
    "home",        "away",        "spread",  "week",        "season_type",    "date",
    "home_points", "away_points", "neutral", "spread_open", "home_moneyline", "away_moneyline"};

std::optional<int> ParsePoints(std::string_view text) {
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Bets first, by rule and then by the size of the edge; then the games with a line by the size
// of the edge; the games without a line last, in file order.
bool Before(const SlateGame& a, const SlateGame& b) {
    const auto rank = [](const SlateGame& g) {
        return g.decision.bet != BetPick::None ? g.decision.rule : g.spread ? 10 : 11;
    };
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return a.spread && std::fabs(a.edge) > std::fabs(b.edge);
}

}  // namespace

std::optional<int> SlateGame::BetResult() const {
    if (decision.bet == BetPick::None || !spread || !Played()) return std::nullopt;
    const int home = CoverResult(*home_points - *away_points, *spread);
    return decision.bet == BetPick::Home ? home : -home;
}

Slate BuildSlate(const std::vector<TeamRecord>& records, std::string_view games_csv,
                 const SlateChoice& choice) {
    Slate slate;
    CsvTable table = ReadCsvTable(games_csv);
    slate.errors = std::move(table.errors);
    slate.header = table.header;
    if (table.header.empty()) {
        slate.fatal = true;
        return slate;
    }

    const bool post = choice.week && choice.week->postseason;
    const bool dated = post || choice.from || choice.to;
    std::array<std::optional<std::size_t>, kColumns> col;
    std::vector<CsvError> missing;
    for (int c = 0; c < kColumns; ++c) {
        col[c] = FindColumn(table.header, kColumnNames[c]);
        const bool needed = c <= kSpread || (c == kWeek && choice.week && !post) ||
                            (c == kType && choice.week) || (c == kDate && dated);
        if (col[c] || !needed) continue;
        std::string why = c == kAway ? " (or \"visitor\")" : "";
        if (c == kWeek) why = " (--week N needs week and season_type)";
        if (c == kType) why = " (--week needs season_type)";
        if (c == kDate)
            why = post ? " (a postseason week needs date)" : " (--from and --to need date)";
        missing.push_back(
            {1, 0, "the header has no column \"" + std::string(kColumnNames[c]) + "\"" + why});
    }
    if (!missing.empty()) {
        slate.errors.insert(slate.errors.begin(), missing.begin(), missing.end());
        slate.fatal = true;
        return slate;
    }
    const bool scored = col[kHomePoints] && col[kAwayPoints];
    const auto field = [&](const CsvTableRow& row, Column c) -> const std::string& {
        return row.fields[*col[c]];
    };
    const auto is_type = [&](const CsvTableRow& row, std::string_view type) {
        return EqualIgnoringCase(field(row, kType), type);
    };
    // The columns the chances use, each read where the file has it.
    const auto ReadMarket = [&](const CsvTableRow& row, SlateGame& g, const auto& fail) {
        std::string problem;
        if (col[kNeutral]) {
            const std::string& text = field(row, kNeutral);
            if (text == "1" || EqualIgnoringCase(text, "true")) {
                g.neutral = true;
            } else if (!text.empty() && text != "0" && !EqualIgnoringCase(text, "false")) {
                fail(kNeutral, QuoteForMessage(text) + " is not 0 or 1");
            }
        }
        if (col[kSpreadOpen] && !field(row, kSpreadOpen).empty()) {
            g.spread_open = ParseSpread(field(row, kSpreadOpen), problem);
            if (!g.spread_open) fail(kSpreadOpen, problem);
        }
        for (const auto& [c, price] : {std::pair{kHomeMoneyline, &g.home_moneyline},
                                       std::pair{kAwayMoneyline, &g.away_moneyline}}) {
            if (!col[c] || field(row, c).empty()) continue;
            *price = ParseMoneyLine(field(row, c), problem);
            if (!*price) fail(c, problem);
        }
    };

    // The postseason's weeks count from its first game, as the backtest counts them; and every
    // team the file names is a team of its own, whichever rows are chosen.
    std::optional<int> first_post;
    std::vector<std::string> named;
    for (const CsvTableRow& row : table.rows) {
        named.push_back(field(row, kHome));
        named.push_back(field(row, kAway));
        if (!post || !is_type(row, "postseason")) continue;
        if (const auto day = ParseDate(field(row, kDate))) {
            first_post = std::min(first_post.value_or(*day), *day);
        }
    }
    const NamedTeams others = NamedTeamsOf(named);
    const std::vector<std::string> names = ListedNames(records);
    std::map<std::string, std::size_t> unknown_at;  // by the name in lower case
    // A name matches as it does whatever its letter case, and a name the ratings lack costs a
    // search for the names like it: each is looked up once.
    std::unordered_map<std::string, NameMatch> matches;  // by the name in lower case
    const auto find_team = [&](const std::string& name) -> const NameMatch& {
        const std::string lower = AsciiLower(name);
        auto it = matches.find(lower);
        if (it == matches.end()) it = matches.emplace(lower, FindTeam(names, name, others)).first;
        return it->second;
    };

    for (const CsvTableRow& row : table.rows) {
        bool good = true;
        const auto fail = [&](Column c, const std::string& problem) {
            slate.errors.push_back({row.line, *col[c] + 1, problem});
            good = false;
        };
        std::optional<int> day;
        if (dated) {
            day = ParseDate(field(row, kDate));
            if (!day && (!post || is_type(row, "postseason"))) {
                fail(kDate, QuoteForMessage(field(row, kDate)) + " is not a date YYYY-MM-DD");
                continue;
            }
        }
        if (choice.week) {
            if (!is_type(row, post ? "postseason" : "regular")) continue;
            if (post) {
                if (PostseasonWeek(*day, *first_post) != choice.week->number) continue;
            } else {
                const auto week = ParsePoints(field(row, kWeek));
                if (!week) {
                    fail(kWeek, QuoteForMessage(field(row, kWeek)) + " is not a week number");
                    continue;
                }
                if (*week != choice.week->number) continue;
            }
        }
        if ((choice.from && *day < *choice.from) || (choice.to && *day > *choice.to)) continue;

        SlateGame g;
        g.line = row.line;
        int index[2] = {-1, -1};
        std::vector<Column> not_rated;
        for (const Column side : {kHome, kAway}) {
            const std::string& name = field(row, side);
            const NameMatch& m = find_team(name);
            if (m.index >= 0) {
                index[side] = m.index;
            } else if (m.ambiguous) {
                std::string which;
                for (const int c : m.candidates) which += (which.empty() ? "" : ", ") + names[c];
                fail(side, QuoteForMessage(name) + " begins more than one team: " + which);
            } else {
                not_rated.push_back(side);
            }
        }
        if (index[0] >= 0 && index[0] == index[1]) {
            fail(kAway, QuoteForMessage(field(row, kAway)) + " cannot play itself");
        }
        if (const std::string& text = field(row, kSpread); !text.empty()) {
            std::string problem;
            g.spread = ParseSpread(text, problem);
            if (!g.spread) fail(kSpread, problem);
        }
        ReadMarket(row, g, fail);
        if (scored) {
            const std::string& h = field(row, kHomePoints);
            const std::string& a = field(row, kAwayPoints);
            if (!h.empty() || !a.empty()) {
                g.home_points = ParsePoints(h);
                g.away_points = ParsePoints(a);
                for (const auto& [c, points, text] :
                     {std::tuple{kHomePoints, g.home_points, h}, {kAwayPoints, g.away_points, a}}) {
                    if (!points) {
                        fail(c, QuoteForMessage(text) +
                                    " is not a score: a whole number from 0, or both scores "
                                    "empty for a game not yet played");
                    }
                }
            }
        }
        if (!good) continue;
        if (!not_rated.empty()) {
            ++slate.skipped;
            for (const Column side : not_rated) {
                const std::string& name = field(row, side);
                const auto [at, fresh] =
                    unknown_at.try_emplace(AsciiLower(name), slate.unknown.size());
                if (fresh) {
                    UnknownTeam& team = slate.unknown.emplace_back();
                    team.name = name;
                    team.first_line = row.line;
                    for (const int c : SimilarNames(names, name, false)) {
                        team.similar.push_back(names[c]);
                    }
                }
                ++slate.unknown[at->second].games;
            }
            continue;
        }
        g.home = names[index[0]];
        g.away = names[index[1]];
        // No line: the screen with both spread fields empty, a pick 'em; shown, never bet.
        g.decision =
            Decide(ScreenInputs(records[index[0]], records[index[1]],
                                g.spread ? SpreadFields(field(row, kSpread)) : SpreadTexts{}));
        if (!g.spread) {
            g.decision.bet = BetPick::None;
            g.decision.rule = 0;
        }
        g.edge = g.spread ? g.decision.home_margin + *g.spread : 0;
        slate.games.push_back(std::move(g));
    }
    std::stable_sort(slate.games.begin(), slate.games.end(), Before);
    std::stable_sort(slate.unknown.begin(), slate.unknown.end(),
                     [](const UnknownTeam& a, const UnknownTeam& b) { return a.games > b.games; });
    std::stable_sort(slate.errors.begin(), slate.errors.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    return slate;
}

}  // namespace gt
