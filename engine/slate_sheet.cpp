#include "engine/slate_sheet.hpp"

#include "base/message_text.hpp"
#include "engine/backtest.hpp"
#include "engine/season_file.hpp"

namespace gt {
namespace {

std::string PickText(BetPick pick, const SlateGame& g) {
    return pick == BetPick::Home ? g.home : pick == BetPick::Visitor ? g.away : "NO BET";
}

// Each rule backs the team whose flag it needs, as the Teams screen names the flags.
constexpr std::string_view kRuleFlags[kBetRuleCount] = {
    "Home Favorite", "Road Favorite", "Road Dog", "Home Dog", "Road Dog", "Home Dog"};

std::string RuleKey() {
    std::string out =
        "\nRules, tried in order; the first that holds gives the bet, on the team whose\n"
        "flag it needs (the flags as the Teams screen names them).\n"
        "Rule  Flag           When\n";
    for (int rule = 1; rule <= kBetRuleCount; ++rule) {
        out += Padded("  " + std::to_string(rule), 6, false) +
               Padded(std::string(kRuleFlags[rule - 1]), 15, false) +
               std::string(RuleSituation(rule)) + "\n";
    }
    return out;
}

bool Shown(const SlateGame& g, bool bets_only) {
    return !bets_only || g.decision.bet != BetPick::None;
}

// Under a sheet of games already played: their record flatters a ratings file fitted on them.
constexpr std::string_view kPlayedNote =
    "\nThese games are played: a ratings file fitted on their results has seen them,\n"
    "so the record above may flatter it. For the honest record, each week predicted\n"
    "from the games before it alone, run gridtip-ratings backtest on the season.\n";

// The two lines of a game on the sheet, home team first.
std::string SheetLines(const SlateGame& g) {
    std::string out;
    for (int side = 0; side < 2; ++side) {
        const bool home = side == 0;
        const double sign = home ? 1 : -1;
        std::string line = Padded((home ? "" : "  ") + (home ? g.home : g.away), 26, false);
        line += Padded(g.spread ? Signed(sign * *g.spread) : (home ? "none" : ""), 8, true);
        line += Padded(Signed(sign * g.decision.home_margin), 8, true);
        const bool winner = (g.decision.winner == Side::Home) == home;
        line += "  " + Padded(winner ? "winner" : "", 6, false);
        const bool bet = g.decision.bet == (home ? BetPick::Home : BetPick::Visitor);
        line += "  " + Padded(bet ? "BET" : "", 6, false);
        line += Padded(bet ? std::to_string(g.decision.rule) : "", 4, true);
        line += Padded(g.spread ? Signed(sign * g.edge) : "", 8, true);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    return out;
}

// A team of the skip report: "Norfolk State (2 games from line 2)", with the nearest name.
std::string UnknownItem(const UnknownTeam& team) {
    std::string item = EscapeForMessage(team.name, 24) + " (" +
                       (team.games == 1 ? "line " : Counted(team.games, "game") + " from line ") +
                       std::to_string(team.first_line);
    if (!team.similar.empty()) item += "; nearest name " + EscapeForMessage(team.similar.front());
    return item + ")";
}

}  // namespace

std::string SlateSheet(const Slate& slate, const std::string& title, bool bets_only) {
    std::size_t bets = 0;
    BetRecord played;
    bool any_played = false;
    for (const SlateGame& g : slate.games) {
        bets += g.decision.bet != BetPick::None;
        if (const auto result = g.BetResult()) played.Add(*result);
        any_played = any_played || g.Played();
    }
    std::string out =
        title + ": " + Counted(slate.games.size(), "game") + ", " + Counted(bets, "bet");
    if (slate.skipped > 0) out += "; " + Counted(slate.skipped, "game") + " skipped";
    out += "\n";
    if (played.Bets() > 0) {
        out += "Played: " + std::to_string(played.Bets()) + " of the bets, " + played.Text() +
               " (won-lost-pushed against the spread)\n";
    }
    out +=
        "Each game on two lines, home team first. Spread, margin and edge are each\n"
        "team's own: the edge is its predicted margin against its spread.\n\n";
    out += "Game                        Spread  Margin  Winner  Bet     Rule    Edge\n";
    for (const SlateGame& g : slate.games) {
        if (Shown(g, bets_only)) out += SheetLines(g);
    }
    if (any_played) out += kPlayedNote;
    return out + RuleKey();
}

std::string SlateCsv(const Slate& slate, bool bets_only) {
    std::string out =
        "line,date,season,week,game,home,away,spread,predicted_margin,winner,bet,rule,edge,"
        "home_points,away_points,bet_result\n";
    for (const SlateGame& g : slate.games) {
        if (!Shown(g, bets_only)) continue;
        const auto result = g.BetResult();
        out += SpreadsheetLine({
            std::to_string(g.line),
            g.day ? DateText(*g.day) : "",
            g.season ? std::to_string(*g.season) : "",
            g.week,
            g.away + " at " + g.home,
            g.home,
            g.away,
            g.spread ? Points(*g.spread) : "",
            Points(g.decision.home_margin),
            g.decision.winner == Side::Home ? g.home : g.away,
            PickText(g.decision.bet, g),
            g.decision.rule ? std::to_string(g.decision.rule) : "",
            g.spread ? Points(g.edge) : "",
            g.Played() ? std::to_string(*g.home_points) : "",
            g.Played() ? std::to_string(*g.away_points) : "",
            result ? ResultText(*result) : "",
        });
    }
    return out;
}

std::string UnknownTeamsReport(const Slate& slate, const std::string& ratings) {
    if (slate.skipped == 0) return "";
    std::string out = Counted(slate.skipped, "game") + " skipped, with " +
                      (slate.unknown.size() == 1 ? "a team" : "teams") + " not among the 195 of " +
                      ratings + ":\n";
    constexpr std::size_t kWidth = 80;
    std::string line = " ";
    const auto put = [&](const std::string& item, bool last) {
        const std::string text = item + (last ? "" : ",");
        if (line.size() > 1 && line.size() + 1 + text.size() > kWidth) {
            out += line + "\n";
            line = " ";
        }
        line += " " + text;
    };
    const std::size_t listed = std::min(slate.unknown.size(), kMostUnknownTeamsListed);
    for (std::size_t i = 0; i < listed; ++i) {
        put(UnknownItem(slate.unknown[i]), i + 1 == slate.unknown.size());
    }
    if (listed < slate.unknown.size()) {
        put("and " + std::to_string(slate.unknown.size() - listed) +
                " more, of as many games or "
                "fewer",
            true);
    }
    return out + line + "\n";
}

}  // namespace gt
