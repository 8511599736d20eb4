#include "engine/grade.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"

namespace gt {
namespace {

// The highest stake a pick may carry, in units: more is a slip of the keys, not a bet.
constexpr double kMostStake = 1e6;
// American odds are -100 or less, or +100 or more; past these a price is not a bookmaker's.
constexpr int kLongestOdds = 100000;

// A game of the results, where to find it and the label of its week.
struct Found {
    const Game* game = nullptr;
    int season = 0;
    WeekChoice week;
};

// American odds as a bookmaker writes them: -110, +150, 150.
std::optional<int> ParsePrice(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    if (std::abs(value) < 100 || std::abs(value) > kLongestOdds) return std::nullopt;
    return value;
}

// A stake in units: a plain decimal above 0.
std::optional<double> ParseStake(std::string_view text) {
    std::string problem;
    const auto value = ParseDecimal(text, problem);
    if (!value || *value <= 0 || *value > kMostStake) return std::nullopt;
    return value;
}

// Where the picks file has each column it may use.
struct PickColumns {
    std::optional<std::size_t> home, away, spread, side, date, season, week, market, price, stake;
};

std::optional<PickColumns> FindPickColumns(const std::vector<std::string>& header,
                                           std::vector<CsvError>& errors) {
    enum { kHome, kAway, kSpread, kSide, kDate, kSeason, kWeek, kMarket, kPrice, kStake };
    constexpr ColumnNeed kOptional = ColumnNeed::Optional;
    const ColumnWanted wanted[] = {
        {"home"},
        {"away"},
        {"spread", {}, {}, kOptional},
        {"side", {}, "bet"},
        {"date", {}, {}, kOptional},
        {"season", {}, {}, kOptional},
        {"week", {}, {}, kOptional},
        {"market", {}, {}, kOptional},
        {"price", {}, {}, kOptional},
        {"stake", {}, {}, kOptional},
    };
    const auto found = ReadColumns(header, wanted, errors);
    if (!found) return std::nullopt;
    // A file of money-line picks alone needs no spread.
    if (!found->Has(kSpread) && !found->Has(kMarket)) {
        errors.push_back({1, 0, "the header has no column \"spread\""});
        return std::nullopt;
    }
    return PickColumns{found->Find(kHome), found->Find(kAway),   found->Find(kSpread),
                       found->Find(kSide), found->Find(kDate),   found->Find(kSeason),
                       found->Find(kWeek), found->Find(kMarket), found->Find(kPrice),
                       found->Find(kStake)};
}

std::string PairKey(std::string_view home, std::string_view away) {
    return AsciiLower(home) + "\n" + AsciiLower(away);
}

// The results, by the teams of each game, and how far the latest season reaches.
struct Results {
    std::unordered_map<std::string, std::vector<Found>> by_pair;  // in date order
    std::unordered_set<std::string> teams;                        // in lower case
    int last_day = 0;
    int last_season = 0;
    int last_regular = 0;  // the latest season's last regular week, and postseason week
    int last_post = 0;
    // The latest season is over as far as a pick without a date can tell: its postseason has
    // begun and every game of it is played, so a meeting it lacks is not taken as still to come.
    bool complete = false;

    explicit Results(const std::vector<SeasonFile>& seasons) {
        schedules_.reserve(seasons.size());
        for (const SeasonFile& s : seasons) {
            // The games played and those still to play, numbered into weeks together.
            std::vector<Game>& all = schedules_.emplace_back(s.games);
            all.insert(all.end(), s.to_play.begin(), s.to_play.end());
            std::stable_sort(all.begin(), all.end(),
                             [](const Game& a, const Game& b) { return a.day < b.day; });
            for (const BacktestWeek& w : BacktestWeeks(all)) {
                for (const std::size_t k : w.games) {
                    const Game& g = all[k];
                    by_pair[PairKey(g.home, g.away)].push_back({&g, s.year, w.Week()});
                    teams.insert(AsciiLower(g.home));
                    teams.insert(AsciiLower(g.away));
                    if (g.played) last_day = std::max(last_day, g.day);
                }
            }
        }
        if (seasons.empty()) return;
        last_season = seasons.back().year;
        for (const BacktestWeek& w : BacktestWeeks(seasons.back().games)) {
            int& last = w.postseason ? last_post : last_regular;
            last = std::max(last, w.number);
        }
        complete = last_post > 0 && seasons.back().to_play.empty();
    }

    const std::vector<Found>& Games(const std::string& home, const std::string& away) const {
        static const std::vector<Found> none;
        const auto it = by_pair.find(PairKey(home, away));
        return it == by_pair.end() ? none : it->second;
    }

    // Whether a week of a season is still to come in these results.
    bool Ahead(int year, const WeekChoice& week) const {
        if (year != last_season) return year > last_season;
        return week.postseason ? week.number > last_post
                               : last_post == 0 && week.number > last_regular;
    }

  private:
    std::vector<std::vector<Game>> schedules_;  // each season's games, played or not, by date
};

// A row of the picks file as read, before its game is looked for.
struct PickRow {
    GradedPick pick;
    std::optional<int> day;
    std::optional<int> year;
    std::optional<WeekChoice> week;
};

class PickReader {
  public:
    PickReader(const PickColumns& columns, const Results& results, std::vector<CsvError>& errors)
        : c_(columns), results_(results), errors_(errors) {}

    // The row's pick, or none when it is no bet or has a fault (reported).
    std::optional<PickRow> Read(const CsvTableRow& row, std::size_t& no_bet) {
        row_ = &row;
        good_ = true;
        PickRow r;
        GradedPick& p = r.pick;
        p.line = row.line;
        p.home = Field(c_.home);
        p.away = Field(c_.away);
        p.side = Field(c_.side);
        if (p.side.empty() || EqualIgnoringCase(p.side, "no bet")) {
            ++no_bet;
            return std::nullopt;
        }
        for (const auto& [col, name] : {std::pair{c_.home, &p.home}, std::pair{c_.away, &p.away}}) {
            if (!results_.teams.contains(AsciiLower(*name))) {
                Fail(col, QuoteForMessage(*name) + " is not a team of the seasons given");
            }
        }
        ReadMarket(p);
        ReadSide(p);
        ReadWhen(r);
        if (!good_) return std::nullopt;
        return r;
    }

  private:
    const std::string& Field(const std::optional<std::size_t>& col) const {
        static const std::string empty;
        return col ? row_->fields[*col] : empty;
    }
    void Fail(const std::optional<std::size_t>& col, const std::string& problem) {
        errors_.push_back({row_->line, col ? *col + 1 : 0, problem});
        good_ = false;
    }

    // The market, the spread taken, the price and the stake.
    void ReadMarket(GradedPick& p) {
        const std::string& market = Field(c_.market);
        p.moneyline = EqualIgnoringCase(market, "moneyline");
        if (!market.empty() && !p.moneyline && !EqualIgnoringCase(market, "spread")) {
            Fail(c_.market, QuoteForMessage(market) + " is not a market: spread or moneyline");
        }
        p.spread_text = Field(c_.spread);
        if (!p.moneyline && !c_.spread) {
            Fail(c_.market,
                 "a pick at a spread needs its spread, and the header has no column "
                 "\"spread\"");
        } else if (!p.moneyline) {
            std::string problem;
            if (const auto s = ParseSpread(p.spread_text, problem)) {
                p.spread = *s;
            } else {
                Fail(c_.spread, problem);
            }
        }
        if (const std::string& text = Field(c_.price); !text.empty()) {
            const auto price = ParsePrice(text);
            if (!price) {
                Fail(c_.price, QuoteForMessage(text) +
                                   " is not a price: American odds, -100 or less, +100 or more");
            }
            p.price = price.value_or(kDefaultPrice);
            p.priced = true;
        } else if (p.moneyline) {
            Fail(c_.price ? c_.price : c_.market, "a money-line pick needs its price");
        }
        if (const std::string& text = Field(c_.stake); !text.empty()) {
            const auto stake = ParseStake(text);
            if (!stake) {
                Fail(c_.stake, QuoteForMessage(text) + " is not a stake: units above 0");
            }
            p.stake = stake.value_or(1);
            p.priced = true;
        }
    }

    void ReadSide(GradedPick& p) {
        p.on_home = EqualIgnoringCase(p.side, p.home) || EqualIgnoringCase(p.side, "home");
        const bool on_away = EqualIgnoringCase(p.side, p.away) ||
                             EqualIgnoringCase(p.side, "away") ||
                             EqualIgnoringCase(p.side, "visitor");
        if (!p.on_home && !on_away) {
            Fail(c_.side,
                 QuoteForMessage(p.side) + " is neither team of the game, nor home or away");
        }
    }

    // The date, or the season and week, that say which game is meant.
    void ReadWhen(PickRow& r) {
        if (const std::string& date = Field(c_.date); !date.empty()) {
            r.day = ParseDate(date);
            if (!r.day) Fail(c_.date, QuoteForMessage(date) + " is not a date YYYY-MM-DD");
            return;
        }
        const std::string& year_text = Field(c_.season);
        if (!c_.season || !c_.week || year_text.empty()) return;
        // A year as the dates write it: four digits at most.
        std::string problem;
        if (year_text.size() <= 4) r.year = ParseCount(year_text, 1, problem);
        r.week = WeekFromText(Field(c_.week));
        if (!r.year) Fail(c_.season, QuoteForMessage(year_text) + " is not a season's year");
        if (!r.week) {
            Fail(c_.week, QuoteForMessage(Field(c_.week)) + " is not a week (4, week 4, post 1)");
        }
    }

    const PickColumns& c_;
    const Results& results_;
    std::vector<CsvError>& errors_;
    const CsvTableRow* row_ = nullptr;
    bool good_ = true;
};

// The game a pick means, or why there is none: open when it may still come, a fault otherwise.
struct Match {
    const Found* found = nullptr;
    bool open = false;
    std::string problem;
};

std::string NoGame(const GradedPick& p, const std::string& when) {
    return "no game of " + QuoteForMessage(p.home) + " at home against " + QuoteForMessage(p.away) +
           when;
}

Match MatchByDate(const PickRow& r, const std::vector<Found>& games, const Results& results) {
    Match m;
    const Found* next_day = nullptr;
    int on_next_day = 0;
    for (const Found& f : games) {
        if (f.game->day == *r.day) m.found = &f;
        if (f.game->day == *r.day + 1) {
            next_day = &f;
            ++on_next_day;
        }
    }
    // A game is dated by its start in UTC: an evening kick-off in the Americas is the next day's.
    if (!m.found && on_next_day == 1) m.found = next_day;
    m.open = !m.found && *r.day > results.last_day;
    if (!m.found && !m.open) m.problem = NoGame(r.pick, " on " + DateText(*r.day));
    return m;
}

Match MatchByWeek(const PickRow& r, const std::vector<Found>& games, const Results& results) {
    Match m;
    for (const Found& f : games) {
        if (f.season == *r.year && f.week == *r.week) m.found = &f;
    }
    m.open = !m.found && results.Ahead(*r.year, *r.week);
    if (!m.found && !m.open) m.problem = NoGame(r.pick, " in that season and week");
    return m;
}

// Without a date or a week: the two teams' game in the latest season, which must be one.
Match MatchInLatestSeason(const PickRow& r, const std::vector<Found>& games,
                          const Results& results) {
    Match m;
    std::vector<const Found*> in_season;
    for (const Found& f : games) {
        if (f.season == results.last_season) in_season.push_back(&f);
    }
    if (in_season.size() > 1) {
        std::string dates;
        for (const Found* f : in_season) {
            dates += (dates.empty()           ? ""
                      : f == in_season.back() ? " and "
                                              : ", ") +
                     DateText(f->game->day);
        }
        m.problem = "the pick has no date, and " + QuoteForMessage(r.pick.home) +
                    " played at home against " + QuoteForMessage(r.pick.away) + " on " + dates +
                    " in " + std::to_string(results.last_season) + "; give its date";
        return m;
    }
    if (in_season.size() == 1) {
        m.found = in_season.front();
    } else if (results.complete) {
        m.problem = NoGame(r.pick, " in " + std::to_string(results.last_season) +
                                       ", whose postseason is in the results; give the pick's "
                                       "date if its game is still to come");
    } else {
        m.open = true;
    }
    return m;
}

// The pick's result at its game.
void Settle(GradedPick& p, const Found& found) {
    const Game& g = *found.game;
    const int home_result =
        p.moneyline ? (g.Margin() > 0) - (g.Margin() < 0) : CoverResult(g.Margin(), p.spread);
    p.result = p.on_home ? home_result : -home_result;
    p.season = found.season;
    p.which_week = found.week;
    p.week = found.week.Label();
    p.day = g.day;
    p.close = g.spread;
}

}  // namespace

double WinningsAt(int price) {
    return price > 0 ? price / 100.0 : 100.0 / -price;
}

double GradedPick::Units() const {
    if (open || result == 0) return 0;
    // At -110 and 1 unit, the figure every report of the tool uses, to the last bit.
    const double win = price == kDefaultPrice ? kWinAt110 : WinningsAt(price);
    return stake * (result > 0 ? win : -1.0);
}

std::optional<double> GradedPick::ClosingLineValue() const {
    if (open || moneyline || !close) return std::nullopt;
    return on_home ? spread - *close : *close - spread;
}

PicksGraded GradePicks(std::string_view picks_csv, const std::vector<SeasonFile>& seasons) {
    PicksGraded out;
    CsvTable table = ReadCsvTable(picks_csv);
    out.errors = std::move(table.errors);
    out.header = table.header;
    if (table.header.empty()) return out;
    const std::optional<PickColumns> found = FindPickColumns(table.header, out.errors);
    if (!found) return out;
    const PickColumns& columns = *found;

    const Results results(seasons);
    PickReader reader(columns, results, out.errors);
    for (const CsvTableRow& row : table.rows) {
        std::optional<PickRow> r = reader.Read(row, out.no_bet);
        if (!r) continue;
        GradedPick& p = r->pick;
        const std::vector<Found>& games = results.Games(p.home, p.away);
        const Match m = r->day    ? MatchByDate(*r, games, results)
                        : r->year ? MatchByWeek(*r, games, results)
                                  : MatchInLatestSeason(*r, games, results);
        if (!m.problem.empty()) {
            out.errors.push_back({row.line, *columns.home + 1, m.problem});
            continue;
        }
        // A game of the results not played yet (both scores empty): its pick is open.
        p.open = m.open || (m.found && !m.found->game->played);
        if (m.found && !p.open) Settle(p, *m.found);
        out.picks.push_back(std::move(p));
    }
    std::stable_sort(out.errors.begin(), out.errors.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    return out;
}

}  // namespace gt
