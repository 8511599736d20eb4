#include "engine/slate.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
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
    kSeason,
    kNeutral,
    kSpreadOpen,
    kHomeMoneyline,
    kAwayMoneyline,
    kColumns
};
constexpr std::string_view kColumnNames[kColumns] = {
    "home",        "away",           "spread",        "week",   "season_type",
    "date",        "home_points",    "away_points",   "season", "neutral",
    "spread_open", "home_moneyline", "away_moneyline"};
using Columns = std::array<std::optional<std::size_t>, kColumns>;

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

// The columns of the header, and a fault for each that the choice needs and the file lacks.
std::optional<Columns> FindSlateColumns(const std::vector<std::string>& header,
                                        const SlateChoice& choice, std::vector<CsvError>& missing) {
    const bool post = choice.week && choice.week->postseason;
    const bool dated = post || choice.from || choice.to;
    const auto need = [](bool needed) {
        return needed ? ColumnNeed::Needed : ColumnNeed::Optional;
    };
    const ColumnWanted wanted[kColumns] = {
        {kColumnNames[kHome]},
        {kColumnNames[kAway], "or \"visitor\""},
        {kColumnNames[kSpread]},
        {kColumnNames[kWeek],
         "--week N needs week and season_type",
         {},
         need(choice.week && !post)},
        {kColumnNames[kType], "--week needs season_type", {}, need(choice.week.has_value())},
        {kColumnNames[kDate],
         post ? "a postseason week needs date" : "--from and --to need date",
         {},
         need(dated)},
        {kColumnNames[kHomePoints], {}, {}, ColumnNeed::Optional},
        {kColumnNames[kAwayPoints], {}, {}, ColumnNeed::Optional},
        {kColumnNames[kSeason], {}, {}, ColumnNeed::Optional},
        {kColumnNames[kNeutral], {}, {}, ColumnNeed::Optional},
        {kColumnNames[kSpreadOpen], {}, {}, ColumnNeed::Optional},
        {kColumnNames[kHomeMoneyline], {}, {}, ColumnNeed::Optional},
        {kColumnNames[kAwayMoneyline], {}, {}, ColumnNeed::Optional},
    };
    const auto found = ReadColumns(header, wanted, missing);
    if (!found) return std::nullopt;
    Columns col;
    for (int c = 0; c < kColumns; ++c) col[c] = found->Find(c);
    return col;
}

// A slate built row by row: which rows are chosen, their teams, their line and score, and the
// decision of the screen.
class SlateBuilder {
  public:
    SlateBuilder(const std::vector<TeamRecord>& records, const SlateChoice& choice,
                 const Columns& col, Slate& slate)
        : records_(records),
          choice_(choice),
          col_(col),
          slate_(slate),
          index_(ListedNames(records)) {}

    // What the rows say as a whole: the day the postseason began, the season's year, and every
    // team the file names, each a team of its own whichever rows are chosen.
    void Survey(const std::vector<CsvTableRow>& rows) {
        std::vector<std::string> named;
        std::optional<int> first_day;
        for (const CsvTableRow& row : rows) {
            named.push_back(Field(row, kHome));
            named.push_back(Field(row, kAway));
            const auto day = col_[kDate] ? ParseDate(Field(row, kDate)) : std::nullopt;
            if (!day) continue;
            first_day = std::min(first_day.value_or(*day), *day);
            if (IsType(row, "postseason")) first_post_ = std::min(first_post_.value_or(*day), *day);
        }
        others_ = NamedTeamsOf(named);
        if (first_day) year_ = SeasonYear({Game{.day = *first_day}});
    }

    void Add(const CsvTableRow& row) {
        row_ = &row;
        good_ = true;
        SlateGame g;
        g.line = row.line;
        if (!Chosen(g)) return;
        std::array<int, 2> index = {-1, -1};
        std::vector<Column> not_rated;
        ResolveTeams(index, not_rated);
        ReadLine(g);
        ReadMarket(g);
        if (!good_) return;
        if (!not_rated.empty()) {
            Skip(not_rated);
            return;
        }
        Decide(g, index);
        slate_.games.push_back(std::move(g));
    }

  private:
    const std::string& Field(const CsvTableRow& row, Column c) const {
        static const std::string empty;
        return col_[c] ? row.fields[*col_[c]] : empty;
    }
    const std::string& Field(Column c) const { return Field(*row_, c); }
    bool IsType(const CsvTableRow& row, std::string_view type) const {
        return EqualIgnoringCase(Field(row, kType), type);
    }
    void Fail(Column c, const std::string& problem) {
        slate_.errors.push_back({row_->line, *col_[c] + 1, problem});
        good_ = false;
    }

    // Whether the row is among the games chosen; its date, season and week along the way.
    bool Chosen(SlateGame& g) {
        const bool post = choice_.week && choice_.week->postseason;
        const bool dated = post || choice_.from || choice_.to;
        const bool is_post = IsType(*row_, "postseason");
        g.day = col_[kDate] ? ParseDate(Field(kDate)) : std::nullopt;
        if (dated && !g.day && (!post || is_post)) {
            Fail(kDate, QuoteForMessage(Field(kDate)) + " is not a date YYYY-MM-DD");
            return false;
        }
        // The regular week's number, 0 where the field holds none.
        const int week = is_post ? 0 : ParsePoints(Field(kWeek)).value_or(0);
        const bool has_week = !is_post && ParsePoints(Field(kWeek)).has_value();
        if (is_post && g.day && first_post_) {
            g.week = WeekChoice{true, PostseasonWeek(*g.day, *first_post_)}.Label();
        } else if (week > 0) {
            g.week = WeekChoice{false, week}.Label();
        }
        std::string problem;
        const auto season = ParseCount(Field(kSeason), 1, problem);
        g.season = season ? season : year_;
        if (choice_.week) {
            if (!IsType(*row_, post ? "postseason" : "regular")) return false;
            if (post) return PostseasonWeek(*g.day, *first_post_) == choice_.week->number;
            if (!has_week) {
                Fail(kWeek, QuoteForMessage(Field(kWeek)) + " is not a week number");
                return false;
            }
            if (week != choice_.week->number) return false;
        }
        return !(choice_.from && *g.day < *choice_.from) && !(choice_.to && *g.day > *choice_.to);
    }

    // A name matches as it does whatever its letter case, and a name the ratings lack costs a
    // search for the names like it: each is looked up once.
    const NameMatch& Match(const std::string& name) {
        const std::string lower = AsciiLower(name);
        auto it = matches_.find(lower);
        if (it == matches_.end()) it = matches_.emplace(lower, index_.Find(name, others_)).first;
        return it->second;
    }

    void ResolveTeams(std::array<int, 2>& index, std::vector<Column>& not_rated) {
        const std::vector<std::string>& names = index_.Names();
        for (const Column side : {kHome, kAway}) {
            const std::string& name = Field(side);
            const NameMatch& m = Match(name);
            if (m.index >= 0) {
                index[side] = m.index;
            } else if (m.ambiguous) {
                std::string which;
                for (const int c : m.candidates) which += (which.empty() ? "" : ", ") + names[c];
                Fail(side, QuoteForMessage(name) + " begins more than one team: " + which);
            } else {
                not_rated.push_back(side);
            }
        }
        if (index[0] >= 0 && index[0] == index[1]) {
            Fail(kAway, QuoteForMessage(Field(kAway)) + " cannot play itself");
        }
    }

    // The columns the chances use, each read where the file has it.
    void ReadMarket(SlateGame& g) {
        std::string problem;
        if (col_[kNeutral]) {
            const std::string& text = Field(kNeutral);
            if (text == "1" || EqualIgnoringCase(text, "true")) {
                g.neutral = true;
            } else if (!text.empty() && text != "0" && !EqualIgnoringCase(text, "false")) {
                Fail(kNeutral, QuoteForMessage(text) + " is not 0 or 1");
            }
        }
        if (col_[kSpreadOpen] && !Field(kSpreadOpen).empty()) {
            g.spread_open = ParseSpread(Field(kSpreadOpen), problem);
            if (!g.spread_open) Fail(kSpreadOpen, problem);
        }
        for (const auto& [c, price] : {std::pair{kHomeMoneyline, &g.home_moneyline},
                                       std::pair{kAwayMoneyline, &g.away_moneyline}}) {
            if (!col_[c] || Field(c).empty()) continue;
            *price = ParseMoneyLine(Field(c), problem);
            if (!*price) Fail(c, problem);
        }
    }

    // The spread, and the score where the file has one.
    void ReadLine(SlateGame& g) {
        if (const std::string& text = Field(kSpread); !text.empty()) {
            std::string problem;
            g.spread = ParseSpread(text, problem);
            if (!g.spread) Fail(kSpread, problem);
        }
        if (!col_[kHomePoints] || !col_[kAwayPoints]) return;
        const std::string& h = Field(kHomePoints);
        const std::string& a = Field(kAwayPoints);
        if (h.empty() && a.empty()) return;
        g.home_points = ParsePoints(h);
        g.away_points = ParsePoints(a);
        for (const auto& [c, points, text] :
             {std::tuple{kHomePoints, g.home_points, h}, {kAwayPoints, g.away_points, a}}) {
            if (!points) {
                Fail(c, QuoteForMessage(text) +
                            " is not a score: a whole number from 0, or both scores empty for a "
                            "game not yet played");
            }
        }
    }

    void Skip(const std::vector<Column>& not_rated) {
        ++slate_.skipped;
        for (const Column side : not_rated) {
            const std::string& name = Field(side);
            const auto [at, fresh] =
                unknown_at_.try_emplace(AsciiLower(name), slate_.unknown.size());
            if (fresh) {
                UnknownTeam& team = slate_.unknown.emplace_back();
                team.name = name;
                team.first_line = row_->line;
                for (const int c : index_.Similar(name, false)) {
                    team.similar.push_back(index_.Names()[c]);
                }
            }
            ++slate_.unknown[at->second].games;
        }
    }

    void Decide(SlateGame& g, const std::array<int, 2>& index) {
        g.home = index_.Names()[index[0]];
        g.away = index_.Names()[index[1]];
        // No line: the screen with both spread fields empty, a pick 'em; shown, never bet.
        g.decision =
            gt::Decide(ScreenInputs(records_[index[0]], records_[index[1]],
                                    g.spread ? SpreadFields(Field(kSpread)) : SpreadTexts{}));
        if (!g.spread) {
            g.decision.bet = BetPick::None;
            g.decision.rule = 0;
        }
        g.edge = g.spread ? g.decision.home_margin + *g.spread : 0;
    }

    const std::vector<TeamRecord>& records_;
    const SlateChoice& choice_;
    const Columns& col_;
    Slate& slate_;
    const NameIndex index_;
    NamedTeams others_;
    std::optional<int> first_post_;
    std::optional<int> year_;
    std::unordered_map<std::string, NameMatch> matches_;  // by the name in lower case
    std::map<std::string, std::size_t> unknown_at_;       // by the name in lower case
    const CsvTableRow* row_ = nullptr;
    bool good_ = true;
};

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
    std::vector<CsvError> missing;
    const std::optional<Columns> col = FindSlateColumns(table.header, choice, missing);
    if (!col) {
        slate.errors.insert(slate.errors.begin(), missing.begin(), missing.end());
        slate.fatal = true;
        return slate;
    }
    SlateBuilder builder(records, choice, *col, slate);
    builder.Survey(table.rows);
    for (const CsvTableRow& row : table.rows) builder.Add(row);
    std::stable_sort(slate.games.begin(), slate.games.end(), Before);
    std::stable_sort(slate.unknown.begin(), slate.unknown.end(),
                     [](const UnknownTeam& a, const UnknownTeam& b) { return a.games > b.games; });
    std::stable_sort(slate.errors.begin(), slate.errors.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    return slate;
}

}  // namespace gt
