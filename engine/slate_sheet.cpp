#include "engine/slate_sheet.hpp"

#include "base/message_text.hpp"
#include "engine/backtest.hpp"
#include "engine/calibration.hpp"
#include "engine/calibration_report.hpp"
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

bool IsListed(const SlateGame& g, bool bets_only) {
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

std::optional<MoneyLines> MoneyOf(const SlateGame& g) {
    if (!g.home_moneyline || !g.away_moneyline) return std::nullopt;
    return MoneyLines{*g.home_moneyline, *g.away_moneyline};
}

MatchupChances GameChances(const SlateGame& g, const SlatePricing& p,
                           std::optional<double> spread) {
    return ChancesOf(*p.calibration, g.decision.home_margin, g.neutral, spread, p.price,
                     MoneyOf(g));
}

// The side the ratings like against a spread, as the edge says: the home team at an edge of 0.
bool HomeSide(const SlateGame& g, double spread) {
    return g.decision.home_margin + spread >= 0;
}

std::string Pair(double home, double visitor) {
    return Fixed(100 * home) + "/" + Fixed(100 * visitor);
}
std::string ValuePair(double home, double visitor) {
    return Signed(100 * home) + "/" + Signed(100 * visitor);
}

// The lines under a game's two: its chances, its money lines, and its value at the open.
std::string ChanceLines(const SlateGame& g, const SlatePricing& p) {
    const MatchupChances m = GameChances(g, p, g.spread);
    std::string out = "    win " + Pair(m.model_win, 1 - m.model_win);
    if (m.line_win) {
        out += "  line " + Pair(*m.line_win, 1 - *m.line_win) + "  cover " +
               Pair(m.home_cover, m.visitor_cover) + "  push " + Fixed(100 * m.push);
        // At a long price the values grow to hundreds of percent: then on a line of their own.
        const std::string value = "  value " + ValuePair(m.home_value, m.visitor_value);
        out += out.size() + value.size() > 80 ? "\n  " + value : value;
    }
    out += "\n";
    if (m.money) {
        out += "    money " + OddsText(m.money->home) + "/" + OddsText(m.money->away) +
               "  no vig " + Pair(*m.no_vig_win, 1 - *m.no_vig_win) + "  value " +
               ValuePair(m.home_money_value, m.away_money_value) + "\n";
    }
    if (g.spread && g.spread_open) {
        const MatchupChances open = GameChances(g, p, g.spread_open);
        const bool home = HomeSide(g, *g.spread_open);
        const double sign = home ? 1 : -1;
        out += "    at the open " + Signed(sign * *g.spread_open) + ", " +
               (home ? g.home : g.away) + " " +
               StakeShare(home ? open.home_value : open.visitor_value) + "; at the close " +
               Signed(sign * *g.spread) + ", " + StakeShare(home ? m.home_value : m.visitor_value) +
               "\n";
    }
    return out;
}

// The chances' columns of a game in the CSV: percentages with one decimal, values in units of
// a 1-unit stake.
void AddChanceFields(std::vector<std::string>& f, const SlateGame& g, const SlatePricing& p) {
    const MatchupChances m = GameChances(g, p, g.spread);
    const auto pct = [](double v) { return Fixed(100 * v); };
    const auto units = [](double v) { return Fixed(v, 4); };
    const bool line = g.spread.has_value();
    f.push_back(pct(m.model_win));
    f.push_back(line ? pct(*m.line_win) : "");
    f.push_back(line ? pct(m.push) : "");
    f.push_back(line ? pct(m.home_cover) : "");
    f.push_back(line ? pct(m.visitor_cover) : "");
    f.push_back(line ? units(m.home_value) : "");
    f.push_back(line ? units(m.visitor_value) : "");
    f.push_back(g.home_moneyline ? std::to_string(*g.home_moneyline) : "");
    f.push_back(g.away_moneyline ? std::to_string(*g.away_moneyline) : "");
    f.push_back(m.money ? pct(*m.no_vig_win) : "");
    f.push_back(m.money ? units(m.home_money_value) : "");
    f.push_back(m.money ? units(m.away_money_value) : "");
    f.push_back(g.spread_open ? Points(*g.spread_open) : "");
    if (line && g.spread_open) {
        const MatchupChances open = GameChances(g, p, g.spread_open);
        const bool home = HomeSide(g, *g.spread_open);
        f.push_back(home ? g.home : g.away);
        f.push_back(units(home ? open.home_value : open.visitor_value));
        f.push_back(units(home ? m.home_value : m.visitor_value));
    } else {
        f.insert(f.end(), {"", "", ""});
    }
}

}  // namespace

std::string SlateSheet(const Slate& slate, const std::string& title, bool bets_only,
                       const SlatePricing& pricing) {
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
        "team's own: the edge is its predicted margin against its spread.\n";
    if (pricing.calibration) {
        out +=
            "Under each game, home/visitor in %: the chance to win, the model's and the\n"
            "line's, to cover and to push, and the value of a bet at " +
            OddsText(pricing.price) +
            " in % of its\n"
            "stake; with money lines, their chance without the vig and the value of each\n"
            "at the model's chance; with an opening spread, the value of the side the\n"
            "ratings like there, beside the same side at the close.\n";
    }
    out += "\n";
    out += "Game                        Spread  Margin  Winner  Bet     Rule    Edge\n";
    for (const SlateGame& g : slate.games) {
        if (!IsListed(g, bets_only)) continue;
        out += SheetLines(g);
        if (pricing.calibration) out += ChanceLines(g, pricing);
    }
    if (any_played) out += kPlayedNote;
    return out + RuleKey();
}

std::string SlateCsv(const Slate& slate, bool bets_only, const SlatePricing& pricing) {
    std::string out =
        "line,date,season,week,game,home,away,spread,predicted_margin,winner,bet,rule,edge,"
        "home_points,away_points,bet_result";
    out += pricing.calibration
               ? ",home_win_pct,line_home_win_pct,push_pct,home_cover_pct,visitor_cover_pct,"
                 "home_value,visitor_value,home_moneyline,away_moneyline,no_vig_home_win_pct,"
                 "home_moneyline_value,away_moneyline_value,spread_open,open_side,"
                 "open_side_value,close_side_value\n"
               : "\n";
    for (const SlateGame& g : slate.games) {
        if (!IsListed(g, bets_only)) continue;
        const auto result = g.BetResult();
        std::vector<std::string> f = {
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
        };
        if (pricing.calibration) AddChanceFields(f, g, pricing);
        out += SpreadsheetLine(f);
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
