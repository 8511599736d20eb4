#include "engine/grade.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"

namespace gt {
namespace {

// A game of the results, where to find it and the label of its week.
struct Found {
    const Game* game = nullptr;
    int season = 0;
    WeekChoice week;
};

// The week a pick names: "4", "week 4", "post 1", "post1".
std::optional<WeekChoice> ParseWeek(std::string_view text) {
    std::string t = AsciiLower(text);
    bool post = false;
    for (const std::string_view prefix : {"post", "week"}) {
        if (t.starts_with(prefix)) {
            post = prefix == "post";
            t = t.substr(prefix.size());
            break;
        }
    }
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int n = std::stoi(t);
    if (n < 1) return std::nullopt;
    return WeekChoice{post, n};
}

}  // namespace

PicksGraded GradePicks(std::string_view picks_csv, const std::vector<SeasonFile>& seasons) {
    PicksGraded out;
    CsvTable table = ReadCsvTable(picks_csv);
    out.errors = std::move(table.errors);
    out.header = table.header;
    if (table.header.empty()) return out;
    const auto column = [&](std::initializer_list<std::string_view> names) {
        for (const std::string_view n : names) {
            if (const auto c = FindColumn(table.header, n)) return c;
        }
        return std::optional<std::size_t>();
    };
    const auto home = column({"home"}), away = column({"away", "visitor"}),
               spread = column({"spread"}), side = column({"side", "bet"}), date = column({"date"}),
               season = column({"season"}), week = column({"week"});
    for (const auto& [col, name] : {std::pair{home, "home"}, std::pair{away, "away"},
                                    std::pair{spread, "spread"}, std::pair{side, "side"}}) {
        if (!col)
            out.errors.push_back({1, 0, std::string("the header has no column \"") + name + "\""});
    }
    if (!home || !away || !spread || !side) return out;

    // Every game by its teams, ignoring case, in date order; and each season's weeks.
    std::unordered_map<std::string, std::vector<Found>> by_pair;
    std::unordered_set<std::string> teams;
    int last_day = 0;
    for (const SeasonFile& s : seasons) {
        for (const BacktestWeek& w : BacktestWeeks(s.games)) {
            for (const std::size_t k : w.games) {
                const Game& g = s.games[k];
                by_pair[AsciiLower(g.home) + "\n" + AsciiLower(g.away)].push_back(
                    {&g, s.year, w.Week()});
                teams.insert(AsciiLower(g.home));
                teams.insert(AsciiLower(g.away));
                last_day = std::max(last_day, g.day);
            }
        }
    }
    const int last_season = seasons.empty() ? 0 : seasons.back().year;
    // How far the latest season's results reach: its last regular and postseason weeks.
    int last_regular = 0, last_post = 0;
    if (!seasons.empty()) {
        for (const BacktestWeek& w : BacktestWeeks(seasons.back().games)) {
            (w.postseason ? last_post : last_regular) =
                std::max(w.postseason ? last_post : last_regular, w.number);
        }
    }
    const auto not_played_yet = [&](int year, const WeekChoice& week) {
        if (year != last_season) return year > last_season;
        return week.postseason ? week.number > last_post
                               : last_post == 0 && week.number > last_regular;
    };

    for (const CsvTableRow& row : table.rows) {
        const auto fail = [&](std::size_t col, const std::string& problem) {
            out.errors.push_back({row.line, col + 1, problem});
        };
        GradedPick p;
        p.line = row.line;
        p.home = row.fields[*home];
        p.away = row.fields[*away];
        p.side = row.fields[*side];
        if (p.side.empty() || EqualIgnoringCase(p.side, "no bet")) {
            ++out.no_bet;
            continue;
        }
        bool good = true;
        for (const auto& [col, name] : {std::pair{*home, &p.home}, std::pair{*away, &p.away}}) {
            if (!teams.contains(AsciiLower(*name))) {
                fail(col, QuoteForMessage(*name) + " is not a team of the seasons given");
                good = false;
            }
        }
        std::string problem;
        p.spread_text = row.fields[*spread];
        if (const auto s = ParseSpread(p.spread_text, problem)) {
            p.spread = *s;
        } else {
            fail(*spread, problem);
            good = false;
        }
        const bool on_home = EqualIgnoringCase(p.side, p.home) || EqualIgnoringCase(p.side, "home");
        const bool on_away = EqualIgnoringCase(p.side, p.away) ||
                             EqualIgnoringCase(p.side, "away") ||
                             EqualIgnoringCase(p.side, "visitor");
        if (!on_home && !on_away) {
            fail(*side, QuoteForMessage(p.side) + " is neither team of the game, nor home or away");
            good = false;
        }
        std::optional<int> day;
        if (date && !row.fields[*date].empty()) {
            day = ParseDate(row.fields[*date]);
            if (!day) {
                fail(*date, QuoteForMessage(row.fields[*date]) + " is not a date YYYY-MM-DD");
                good = false;
            }
        }
        std::optional<int> year;
        std::optional<WeekChoice> which;
        if (!day && season && week && !row.fields[*season].empty()) {
            // A year as the dates write it: four digits at most.
            const std::string& year_text = row.fields[*season];
            if (year_text.size() <= 4) year = ParseCount(year_text, 1, problem);
            which = ParseWeek(row.fields[*week]);
            if (!year) fail(*season, QuoteForMessage(year_text) + " is not a season's year");
            if (!which) {
                fail(*week,
                     QuoteForMessage(row.fields[*week]) + " is not a week (4, week 4, post 1)");
            }
            good = good && year && which;
        }
        if (!good) continue;

        const auto it = by_pair.find(AsciiLower(p.home) + "\n" + AsciiLower(p.away));
        const std::vector<Found> none;
        const std::vector<Found>& games = it == by_pair.end() ? none : it->second;
        const Found* found = nullptr;
        if (day) {
            for (const Found& f : games) found = f.game->day == *day ? &f : found;
            p.open = !found && *day > last_day;
        } else if (year) {
            for (const Found& f : games) found = f.season == *year && f.week == *which ? &f : found;
            p.open = !found && not_played_yet(*year, *which);
        } else {
            for (const Found& f : games) found = f.season == last_season ? &f : found;
            p.open = !found;
        }
        if (!found && !p.open) {
            fail(*home, "no game of " + QuoteForMessage(p.home) + " at home against " +
                            QuoteForMessage(p.away) +
                            (day ? " on " + DateText(*day) : " in that season and week"));
            continue;
        }
        if (found) {
            const Game& g = *found->game;
            const int home_result = CoverResult(g.Margin(), p.spread);
            p.result = on_home ? home_result : -home_result;
            p.season = found->season;
            p.which_week = found->week;
            p.week = found->week.Label();
            p.day = g.day;
        }
        out.picks.push_back(std::move(p));
    }
    std::stable_sort(out.errors.begin(), out.errors.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    return out;
}

std::string GradeReport(const PicksGraded& graded) {
    // A row for each week of a season, in the order of the day of its first pick; two weeks can
    // begin on one day (Army-Navy and the first bowls), and then the regular one comes first.
    using WeekOfSeason = std::tuple<int, bool, int>;  // season, postseason, number
    const auto week_of = [](const GradedPick& p) {
        return WeekOfSeason{p.season, p.which_week.postseason, p.which_week.number};
    };
    std::map<WeekOfSeason, int> first_day;
    BetRecord total;
    std::vector<const GradedPick*> open;
    for (const GradedPick& p : graded.picks) {
        if (p.open) {
            open.push_back(&p);
            continue;
        }
        auto [it, fresh] = first_day.try_emplace(week_of(p), p.day);
        if (!fresh) it->second = std::min(it->second, p.day);
        total.Add(p.result);
    }
    // By season, first day, postseason, number: the label and the record.
    std::map<std::tuple<int, int, bool, int>, std::pair<std::string, BetRecord>> weeks;
    for (const GradedPick& p : graded.picks) {
        if (p.open) continue;
        const auto [it, fresh] = weeks.try_emplace(
            {p.season, first_day[week_of(p)], p.which_week.postseason, p.which_week.number});
        if (fresh) it->second.first = std::to_string(p.season) + " " + p.week;
        it->second.second.Add(p.result);
    }
    std::string out = "Picks graded against the results at the spread each was taken at\n\n";
    out += "Week            Picks W-L-P         ATS%  95% Wilson   Units\n";
    const auto line = [&](const std::string& label, const BetRecord& r) {
        out += Padded(label, 16, false) + Padded(std::to_string(r.Bets()), 5, true) + " " +
               Padded(r.Text(), 13, false) + Padded(PercentText(r.AtsShare()), 5, true) +
               Padded(IntervalText(r), 12, true) + Padded(Signed(r.Units()), 8, true) + "\n";
    };
    for (const auto& [key, w] : weeks) line(w.first, w.second);
    line("Total", total);
    out += "Break-even at -110 is " + Fixed(100 * kBreakEven) + "%; a bet of 1 unit wins 0.91.\n";
    if (graded.no_bet > 0) {
        out += Counted(graded.no_bet, "row") + (graded.no_bet == 1 ? " is" : " are") +
               " no bet and not graded.\n";
    }
    if (!open.empty()) {
        out += "\nOpen (the game is not in the results yet):\n";
        for (const GradedPick* p : open) {
            out += "  line " + std::to_string(p->line) + ": " + EscapeForMessage(p->away, 24) +
                   " at " + EscapeForMessage(p->home, 24) + ", " + EscapeForMessage(p->side, 24) +
                   " at " + EscapeForMessage(p->spread_text, 8) + "\n";
        }
    }
    return out;
}

std::string GradeCsv(const PicksGraded& graded) {
    std::string out = "line,season,week,date,home,away,spread,side,result,units\n";
    for (const GradedPick& p : graded.picks) {
        out += SpreadsheetLine({std::to_string(p.line), p.open ? "" : std::to_string(p.season),
                                p.week, p.open ? "" : DateText(p.day), p.home, p.away,
                                p.spread_text, p.side, p.open ? "open" : ResultText(p.result),
                                p.open ? "" : Fixed(ResultUnits(p.result), 4)});
    }
    return out;
}

}  // namespace gt
