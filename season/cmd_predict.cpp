// predict: a matchup as the Matchups screen shows it, and why.
#include <ostream>

#include "base/message_text.hpp"
#include "ratings/ratings_csv.hpp"
#include "season/commands.hpp"
#include "season/matchup.hpp"

namespace gt {
namespace {

// The names of the records the Matchups screen lists, as the CSV form writes them.
std::vector<std::string> ListedNames(const std::vector<TeamRecord>& records) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < records.size() && i < kListedTeams; ++i) {
        names.push_back(CsvTeamName(records[i]));
    }
    return names;
}

// Finds two teams in the ratings file by name, puts their records and the spread through the bet
// rules, and prints the pick with the working behind it. Predict drives the rest: it stops with 1
// unless both names lead to two different records. The sections up to the rules then draw on one
// set of inputs and one decision, so that the explanation matches the pick. The closing section
// asks the same rules again with other spreads.
std::string PickName(BetPick pick, const std::string& home, const std::string& visitor) {
    return pick == BetPick::Home ? home : pick == BetPick::Visitor ? visitor : "no bet";
}

// Reports a name that matched no team or several.
bool Matched(const NameMatch& m, std::string_view role, const std::string& query,
             const std::vector<std::string>& names, const ToolPath& dat, std::ostream& err) {
    if (m.index >= 0) return true;
    err << kToolPrefix << dat << ": "
        << (m.ambiguous ? "more than one team begins with " : "no team ")
        << EscapeForMessage(query, 40) << " (" << role << ")";
    err << (m.ambiguous ? "; which one?" : "; the nearest are:") << "\n";
    for (const int c : m.candidates) err << "  " << names[c] << "\n";
    return false;
}

int Predict(const PredictCommandOptions& options, ToolContext& context) {
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(options.dat));
    const std::vector<std::string> names = ListedNames(records);
    const NameMatch h = FindTeam(names, options.home, true);
    const NameMatch v = FindTeam(names, options.visitor, true);
    const bool found_home = Matched(h, "home", options.home, names, options.dat, err);
    const bool found_visitor = Matched(v, "visitor", options.visitor, names, options.dat, err);
    if (!found_home || !found_visitor) return 1;

    const TeamRecord& home = records[h.index];
    const TeamRecord& visitor = records[v.index];
    const std::string& hn = names[h.index];
    const std::string& vn = names[v.index];
    const SpreadTexts typed{options.home_fav.value_or(""), options.vis_fav.value_or("")};
    const MatchupInputs in = ScreenInputs(home, visitor, typed);
    const MatchupDecision d = Decide(in);

    out << "Home     " << hn << std::string(hn.size() < 25 ? 25 - hn.size() : 1, ' ') << "offense "
        << home.Offense << ", defense " << home.Defense << ", HF " << home.HF << ", HD " << home.HD
        << "\n";
    out << "Visitor  " << vn << std::string(vn.size() < 25 ? 25 - vn.size() : 1, ' ') << "offense "
        << visitor.Offense << ", defense " << visitor.Defense << ", RD " << visitor.RD << ", RF "
        << visitor.RF << "\n";
    if (in.homeFav != 0) {
        out << "Spread   " << hn << " favoured by " << Points(in.homeFav) << "\n";
    } else if (in.visFav != 0) {
        out << "Spread   " << vn << " favoured by " << Points(in.visFav) << "\n";
    } else {
        out << "Spread   none (a pick 'em)\n";
    }
    out << "\nThe Matchups screen shows\n"
        << "  Winner  " << (d.winner == Side::Home ? hn : vn) << "\n"
        << "  Bet     "
        << (d.bet == BetPick::None ? std::string(NoBetText.substr(NoBetText.find('N')))
                                   : PickName(d.bet, hn, vn))
        << "\n";

    out << "\nWhy\n"
        << "  Home edge      home offense " << home.Offense << " - visitor defense "
        << visitor.Defense << " = " << Points(d.home_edge) << "\n"
        << "  Visitor edge   visitor offense " << visitor.Offense << " - home defense "
        << home.Defense << " = " << Points(d.visitor_edge) << "\n"
        << "  Home margin    " << Points(d.home_margin) << ", visitor margin "
        << Points(-d.home_margin) << ": "
        << (d.home_margin > 0   ? hn + " by " + Points(d.home_margin)
            : d.home_margin < 0 ? vn + " by " + Points(-d.home_margin)
                                : "a tie, which names the visitor")
        << "\n";
    if (d.rule > 0) {
        out << "  Rule " << d.rule << " (" << RuleSituation(d.rule) << ") gives the bet"
            << (BetRulesHolding(in) != (1u << (d.rule - 1)) ? "; a later rule agrees" : "") << "\n";
    } else {
        out << "  No rule holds:\n";
        const std::vector<std::string> why = WhyNoRule(in);
        for (int rule = 1; rule <= kBetRuleCount; ++rule) {
            out << "    " << rule << " " << RuleSituation(rule) << ":\n      " << why[rule - 1]
                << "\n";
        }
    }

    out << "\nFlip spreads: the pick as s, the points by which one side is favoured, moves\n"
        << "(the other side's field empty)\n";
    for (const bool home_side : {true, false}) {
        out << "  " << (home_side ? hn : vn) << " favoured by s\n";
        for (const SpreadRange& r : FlipRanges(in, home_side)) {
            const std::string range = DescribeRange(r);
            out << "    " << range << std::string(range.size() < 20 ? 20 - range.size() : 1, ' ')
                << PickName(r.pick, hn, vn) << "\n";
        }
    }
    MatchupInputs pick_em = in;
    pick_em.homeFav = pick_em.visFav = 0;
    out << "  Neither favoured (a pick 'em): " << PickName(RecommendBet(pick_em), hn, vn) << "\n";
    return 0;
}

}  // namespace

ToolCommand PredictCommand(PredictCommandOptions options) {
    CommandFiles files{{options.dat}, {ToolPath::StandardOutput()}, {}};
    return {"predict", std::move(files),
            [options](ToolContext& context) { return Predict(options, context); }};
}

}  // namespace gt
