#include "engine/grade_report.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "base/message_text.hpp"
#include "engine/matchup.hpp"
#include "engine/season_file.hpp"

namespace gt {
namespace {

// A week's record and the units it made at each pick's own price.
struct WeekRecord {
    std::string label;
    BetRecord record;
    double units = 0;

    void Add(const GradedPick& p) {
        record.Add(p.result);
        units += p.Units();
    }
};

// A row for each week of a season, in the order of the day of its first pick; two weeks can
// begin on one day (Army-Navy and the first bowls), and then the regular one comes first.
std::vector<WeekRecord> ByWeek(const PicksGraded& graded) {
    using WeekOfSeason = std::tuple<int, bool, int>;  // season, postseason, number
    const auto week_of = [](const GradedPick& p) {
        return WeekOfSeason{p.season, p.which_week.postseason, p.which_week.number};
    };
    std::map<WeekOfSeason, int> first_day;
    for (const GradedPick& p : graded.picks) {
        if (p.open) continue;
        auto [it, fresh] = first_day.try_emplace(week_of(p), p.day);
        if (!fresh) it->second = std::min(it->second, p.day);
    }
    // By season, first day, postseason, number.
    std::map<std::tuple<int, int, bool, int>, WeekRecord> weeks;
    for (const GradedPick& p : graded.picks) {
        if (p.open) continue;
        const auto [it, fresh] = weeks.try_emplace(
            {p.season, first_day[week_of(p)], p.which_week.postseason, p.which_week.number});
        if (fresh) it->second.label = std::to_string(p.season) + " " + p.week;
        it->second.Add(p);
    }
    std::vector<WeekRecord> out;
    out.reserve(weeks.size());
    for (auto& [key, w] : weeks) out.push_back(std::move(w));
    return out;
}

std::string RecordLine(const WeekRecord& w) {
    const BetRecord& r = w.record;
    return Padded(w.label, 16, false) + Padded(std::to_string(r.Bets()), 5, true) + " " +
           Padded(r.Text(), 13, false) + Padded(PercentText(r.AtsShare()), 5, true) +
           Padded(IntervalText(r), 12, true) + Padded(Signed(w.units), 8, true) + "\n";
}

// The picks against the closing line: the points each gained, on average, and how many beat it.
std::string AgainstTheClose(const PicksGraded& graded) {
    double gained = 0;
    std::size_t picks = 0, beat = 0, level = 0;
    for (const GradedPick& p : graded.picks) {
        const auto clv = p.ClosingLineValue();
        if (!clv) continue;
        ++picks;
        gained += *clv;
        beat += *clv > 0;
        level += *clv == 0;
    }
    if (picks == 0) return "";
    const double n = static_cast<double>(picks);
    return "\nAgainst the close (the season file's spread), " + Counted(picks, "pick") +
           " at a spread:\n  " + Signed(gained) + " points gained in all, " + Fixed(gained / n, 2) +
           " a pick; " + std::to_string(beat) + " beat the close (" +
           Fixed(100 * static_cast<double>(beat) / n) + "%), " + std::to_string(level) +
           " matched it, " + std::to_string(picks - beat - level) + " were worse.\n";
}

std::string OpenPicks(const std::vector<const GradedPick*>& open) {
    if (open.empty()) return "";
    std::string out = "\nOpen (the game is not in the results yet):\n";
    for (const GradedPick* p : open) {
        out +=
            "  line " + std::to_string(p->line) + ": " + EscapeForMessage(p->away, 24) + " at " +
            EscapeForMessage(p->home, 24) + ", " + EscapeForMessage(p->side, 24) +
            (p->moneyline ? " on the money line" : " at " + EscapeForMessage(p->spread_text, 8)) +
            "\n";
    }
    return out;
}

}  // namespace

std::string GradeReport(const PicksGraded& graded) {
    WeekRecord total{"Total", {}, 0};
    std::vector<const GradedPick*> open;
    bool priced = false;
    for (const GradedPick& p : graded.picks) {
        priced = priced || p.priced || p.moneyline;
        if (p.open) {
            open.push_back(&p);
        } else {
            total.Add(p);
        }
    }
    std::string out = "Picks graded against the results at the spread each was taken at\n\n";
    out += "Week            Picks W-L-P         ATS%  95% Wilson   Units\n";
    for (const WeekRecord& w : ByWeek(graded)) out += RecordLine(w);
    out += RecordLine(total);
    if (priced) {
        out +=
            "Units at each pick's own price and stake; 1 unit at -110 where the file gives "
            "none.\n";
    } else {
        out +=
            "Break-even at -110 is " + Fixed(100 * kBreakEven) + "%; a bet of 1 unit wins 0.91.\n";
    }
    if (graded.no_bet > 0) {
        out += Counted(graded.no_bet, "row") + (graded.no_bet == 1 ? " is" : " are") +
               " no bet and not graded.\n";
    }
    return out + AgainstTheClose(graded) + OpenPicks(open);
}

std::string GradeCsv(const PicksGraded& graded) {
    std::string out =
        "line,season,week,date,home,away,spread,side,result,units,market,price,stake,close,clv\n";
    for (const GradedPick& p : graded.picks) {
        const auto clv = p.ClosingLineValue();
        out += SpreadsheetLine(
            {std::to_string(p.line), p.open ? "" : std::to_string(p.season), p.week,
             p.open ? "" : DateText(p.day), p.home, p.away, p.spread_text, p.side,
             p.open ? "open" : ResultText(p.result), p.open ? "" : Fixed(p.Units(), 4),
             p.moneyline ? "moneyline" : "spread",
             (p.price > 0 ? "+" : "") + std::to_string(p.price), Shortest(p.stake),
             p.close && !p.open ? Points(*p.close) : "", clv ? Points(*clv) : ""});
    }
    return out;
}

}  // namespace gt
