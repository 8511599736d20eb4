#include "season/slate.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/message_text.hpp"
#include "season/season.hpp"

namespace gt {
namespace {

std::string Pad(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

std::string PickText(BetPick pick, const SlateGame& g) {
    return pick == BetPick::Home ? g.home : pick == BetPick::Visitor ? g.away : "NO BET";
}

}  // namespace

Slate BuildSlate(const std::vector<TeamRecord>& records, std::string_view games_csv,
                 std::optional<int> week) {
    Slate slate;
    CsvTable table = ReadCsvTable(games_csv);
    slate.errors = std::move(table.errors);
    slate.header = table.header;
    std::vector<std::string_view> needed = {"home", "away", "spread"};
    if (week) needed.insert(needed.end(), {"week", "season_type"});
    std::vector<std::size_t> col;
    for (const std::string_view name : needed) {
        const auto c = FindColumn(table.header, name);
        if (!c) {
            slate.errors.insert(slate.errors.begin(),
                                {1, 0,
                                 "the header has no column \"" + std::string(name) + "\"" +
                                     (name == "week" || name == "season_type"
                                          ? " (--week needs week and season_type)"
                                          : "")});
            slate.fatal = true;
        } else {
            col.push_back(*c);
        }
    }
    if (slate.fatal || table.header.empty()) {
        slate.fatal = true;
        return slate;
    }

    std::vector<std::string> names;
    for (std::size_t i = 0; i < records.size() && i < kListedTeams; ++i) {
        names.push_back(CsvTeamName(records[i]));
    }
    for (const CsvTableRow& row : table.rows) {
        const auto field = [&](std::size_t i) -> const std::string& { return row.fields[col[i]]; };
        if (week) {
            const std::string& type = field(4);
            std::string problem;
            const auto n = ParseDecimal(field(3), problem);
            if (!n || *n != std::floor(*n)) {
                slate.errors.push_back(
                    {row.line, col[3] + 1, QuoteForMessage(field(3)) + " is not a week number"});
                continue;
            }
            if (*n != *week || !EqualIgnoringCase(type, "regular")) {
                continue;
            }
        }
        SlateGame g;
        g.line = row.line;
        bool good = true;
        int index[2] = {-1, -1};
        for (int side = 0; side < 2; ++side) {
            const NameMatch m = FindTeam(names, field(side), false);
            if (m.index >= 0) {
                index[side] = m.index;
                continue;
            }
            std::string nearest;
            for (std::size_t c = 0; c < m.candidates.size() && c < 3; ++c) {
                nearest += (c ? ", " : "; nearest: ") + names[m.candidates[c]];
            }
            slate.errors.push_back(
                {row.line, col[side] + 1,
                 QuoteForMessage(field(side)) + " is not a team of the ratings file" + nearest});
            good = false;
        }
        std::string spread_text = field(2);
        if (!spread_text.empty()) {
            std::string problem;
            const auto spread = ParseDecimal(spread_text, problem);
            if (!spread) {
                slate.errors.push_back({row.line, col[2] + 1, problem});
                good = false;
            } else if (std::fabs(*spread) >= 100) {
                slate.errors.push_back(
                    {row.line, col[2] + 1,
                     QuoteForMessage(spread_text) + " is not a spread; it is below 100"});
                good = false;
            } else {
                g.spread = *spread;
            }
        }
        if (!good) continue;
        g.home = names[index[0]];
        g.away = names[index[1]];
        // No line: the screen with both spread fields empty, a pick 'em; shown, never bet.
        g.decision = Decide(ScreenInputs(records[index[0]], records[index[1]],
                                         g.spread ? SpreadFields(spread_text) : SpreadTexts{}));
        if (!g.spread) {
            g.decision.bet = BetPick::None;
            g.decision.rule = 0;
        }
        g.edge = g.spread ? g.decision.home_margin + *g.spread : 0;
        slate.games.push_back(std::move(g));
    }
    std::stable_sort(slate.games.begin(), slate.games.end(),
                     [](const SlateGame& a, const SlateGame& b) {
                         if (a.spread.has_value() != b.spread.has_value())
                             return a.spread.has_value();
                         return std::fabs(a.edge) > std::fabs(b.edge);
                     });
    return slate;
}

std::string SlateSheet(const Slate& slate, const std::string& title) {
    std::size_t bets = 0;
    for (const SlateGame& g : slate.games) bets += g.decision.bet != BetPick::None;
    std::string out = title + ": " + std::to_string(slate.games.size()) + " games, " +
                      std::to_string(bets) + (bets == 1 ? " bet" : " bets") + "\n";
    out +=
        "Each game on two lines, home team first. Spread, margin and edge are each\n"
        "team's own: the edge is its predicted margin against its spread.\n\n";
    out += "Game                        Spread  Margin  Winner  Bet     Rule    Edge\n";
    for (const SlateGame& g : slate.games) {
        for (int side = 0; side < 2; ++side) {
            const bool home = side == 0;
            const double sign = home ? 1 : -1;
            std::string line = Pad((home ? "" : "  ") + (home ? g.home : g.away), 26, false);
            line += Pad(g.spread ? Signed(sign * *g.spread) : (home ? "none" : ""), 8, true);
            line += Pad(Signed(sign * g.decision.home_margin), 8, true);
            const bool winner = (g.decision.winner == Side::Home) == home;
            line += "  " + Pad(winner ? "winner" : "", 6, false);
            const bool bet = g.decision.bet == (home ? BetPick::Home : BetPick::Visitor);
            line += "  " + Pad(bet ? "BET" : "", 6, false);
            line += Pad(bet ? std::to_string(g.decision.rule) : "", 4, true);
            line += Pad(g.spread ? Signed(sign * g.edge) : "", 8, true);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + "\n";
        }
    }
    return out;
}

std::string SlateCsv(const Slate& slate) {
    std::string out = "line,game,home,away,spread,predicted_margin,winner,bet,rule,edge\n";
    for (const SlateGame& g : slate.games) {
        const std::string fields[] = {
            std::to_string(g.line),
            CsvField(g.away + " at " + g.home),
            CsvField(g.home),
            CsvField(g.away),
            g.spread ? Points(*g.spread) : "",
            Points(g.decision.home_margin),
            CsvField(g.decision.winner == Side::Home ? g.home : g.away),
            CsvField(PickText(g.decision.bet, g)),
            g.decision.rule ? std::to_string(g.decision.rule) : "",
        };
        for (const std::string& f : fields) out.append(f).append(",");
        if (g.spread) out += Points(g.edge);
        out += "\n";
    }
    return out;
}

}  // namespace gt
