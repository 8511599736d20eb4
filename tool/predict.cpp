// predict: a matchup as the Matchups screen shows it, and why.
#include <ostream>

#include "base/message_text.hpp"
#include "engine/calibration_report.hpp"
#include "engine/matchup.hpp"
#include "engine/season_file.hpp"
#include "engine/team_names.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/calibration_file.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"

namespace gt {
namespace {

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
    if (m.candidates.empty()) {
        err << ", and none has a name like it\n";
        return false;
    }
    err << (m.ambiguous ? "; which one?" : "; the nearest are:") << "\n";
    for (const int c : m.candidates) err << "  " << EscapeForMessage(names[c]) << "\n";
    return false;
}

// The line as a sportsbook writes it, and what it says in the screen's terms.
std::string SpreadLine(const MatchupInputs& in, const std::string& home,
                       const std::string& visitor) {
    if (in.homeFav != 0)
        return "-" + Points(in.homeFav) + ": " + home + " favoured by " + Points(in.homeFav);
    if (in.visFav != 0)
        return "+" + Points(in.visFav) + ": " + visitor + " favoured by " + Points(in.visFav);
    return "PK: a pick 'em, neither team favoured";
}

// Both edges and margins, then the rule that gave the bet or, for each rule, why it did not.
void PrintWhy(std::ostream& out, const MatchupInputs& in, const MatchupDecision& d,
              const TeamRecord& home, const TeamRecord& visitor, const std::string& hn,
              const std::string& vn) {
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
}

// The ranges of spread over which the pick is each team or no bet.
void PrintFlipSpreads(std::ostream& out, const MatchupInputs& in, const std::string& hn,
                      const std::string& vn) {
    out << "\nFlip spreads: the pick as s, the points by which one side is favoured, moves\n"
        << "(the other side's field empty)\n";
    for (const bool home_side : {true, false}) {
        out << "  " << (home_side ? hn : vn) << " favoured by s (spread " << (home_side ? '-' : '+')
            << "s)\n";
        for (const SpreadRange& r : FlipRanges(in, home_side)) {
            out << "    " << Padded(DescribeRange(r), 19, false) << " " << PickName(r.pick, hn, vn)
                << "\n";
        }
    }
    MatchupInputs pick_em = in;
    pick_em.homeFav = pick_em.visFav = 0;
    out << "  Neither favoured (a pick 'em): " << PickName(RecommendBet(pick_em), hn, vn) << "\n";
}

int Predict(const PredictCommandOptions& options, ToolContext& context) {
    std::ostream& out = context.out;
    std::ostream& err = context.err;
    const ToolPath dat = ResolvePath(context, options.dat);
    const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(dat));
    const std::vector<std::string> names = ListedNames(records);
    const NameMatch h = FindTeam(names, options.home);
    const NameMatch v = FindTeam(names, options.visitor);
    const bool found_home = Matched(h, "home", options.home, names, dat, err);
    const bool found_visitor = Matched(v, "visitor", options.visitor, names, dat, err);
    if (!found_home || !found_visitor) return 1;
    if (h.index == v.index) {
        err << kToolPrefix << EscapeForMessage(names[h.index])
            << " is both the home team and the visitor; a team cannot play itself\n";
        return 1;
    }

    const CalibrationLoad load = LoadCalibration(context, options.calibration);
    if (load.failed) return 1;

    const TeamRecord& home = records[h.index];
    const TeamRecord& visitor = records[v.index];
    const std::string& hn = names[h.index];
    const std::string& vn = names[v.index];
    const MatchupInputs in = ScreenInputs(home, visitor, options.spread);
    const MatchupDecision d = Decide(in);

    out << "Home     " << Padded(hn, 24, false) << " offense " << home.Offense << ", defense "
        << home.Defense << ", HF " << home.HF << ", HD " << home.HD << "\n";
    out << "Visitor  " << Padded(vn, 24, false) << " offense " << visitor.Offense << ", defense "
        << visitor.Defense << ", RD " << visitor.RD << ", RF " << visitor.RF << "\n";
    out << "Spread   " << SpreadLine(in, hn, vn) << "\n";
    out << "\nThe Matchups screen shows\n"
        << "  Winner  " << (d.winner == Side::Home ? hn : vn) << "\n"
        << "  Bet     "
        << (d.bet == BetPick::None ? std::string(NoBetText.substr(NoBetText.find('N')))
                                   : PickName(d.bet, hn, vn))
        << "\n";

    PrintWhy(out, in, d, home, visitor, hn, vn);
    PrintFlipSpreads(out, in, hn, vn);
    if (!load.calibration) {
        out << "\nNo chance is shown: no calibration file was found (--calibration FILE).\n";
        return 0;
    }
    const std::optional<double> line = in.homeFav != 0  ? std::optional(-in.homeFav)
                                       : in.visFav != 0 ? std::optional(in.visFav)
                                                        : std::nullopt;
    const std::string line_text = in.homeFav != 0  ? "-" + Points(in.homeFav)
                                  : in.visFav != 0 ? "+" + Points(in.visFav)
                                                   : "";
    out << ChancesText(
        ChancesOf(*load.calibration, d.home_margin, false, line, options.price, options.moneyline),
        *load.calibration, line_text);
    return 0;
}

}  // namespace

ToolCommand PredictCommand(PredictCommandOptions options) {
    CommandFiles files{{options.dat}, {ToolPath::StandardOutput()}, {}};
    if (options.calibration) files.inputs.push_back(*options.calibration);
    return {"predict", std::move(files),
            [options](ToolContext& context) { return Predict(options, context); }};
}

}  // namespace gt

namespace gt::cli {
namespace {

constexpr std::string_view kPredictHelp = R"(
Shows what the Matchups screen shows for HOME against VISITOR, then why: both
edges and margins, the rule that gave the bet or why none did, and the flip
spreads, the ranges of spread over which the pick is each team or no bet. Team
names match ignoring case, exactly or by a unique beginning, among the 195
teams the screen lists.

S is the home team's line as a sportsbook writes it: -3 means that the home
team gives 3 points, +3 that it gets 3, 0 or PK a pick 'em. --home-fav and
--vis-fav take what the screen takes under "Points Favored" on the favourite's
side instead. Without any of the three, the game is a pick 'em.

Then the chances, from a calibration fitted on the backtest's training seasons
(the shipped one unless --calibration FILE): each team's chance to win, the
model's and the line's, and the money lines' without the bookmaker's margin
with --moneyline HOME/AWAY (American odds, -150/+130); the chance of a push at
the spread; the chance that each side covers, as far as the record supports
it; and at --price ODDS (default -110) the break-even and the value of a
1-unit bet on each side, and on each money line at the model's chance and at
the money lines' own.)";

// --home-fav and --vis-fav: the points typed on the screen's side of a favourite, never negative.
CLI::Option* AddFavoured(CLI::App* command, const std::string& name, std::string& text,
                         const std::string& help) {
    return command->add_option(name, text, help)
        ->type_name("PTS")
        ->check(CLI::Validator(
            [name](std::string& value) {
                std::string problem;
                const auto points = ParseOptionNumber(value, kPointsOption, problem);
                if (points && *points < 0) {
                    return QuoteForMessage(value) + " is negative; " + name +
                           " takes the points a favourite gives, 0 or more. For the home "
                           "team's line as a sportsbook writes it, use --spread (-3: the home "
                           "team gives 3 points, +3: it gets 3)";
                }
                return problem;
            },
            ""));
}

}  // namespace

CommandLine DeclarePredict(CLI::App& tool) {
    struct Given {
        std::string home, visitor, home_fav, vis_fav;
        std::optional<std::string> ratings, spread, calibration;
        int price = -110;
        std::optional<MoneyLines> moneyline;
    };
    auto given = std::make_shared<Given>();
    auto* pred =
        tool.add_subcommand("predict", "a matchup as the Matchups screen shows it, and why");
    pred->add_option("HOME", given->home, "home team")->required();
    pred->add_option("VISITOR", given->visitor, "visiting team")->required();
    AddRatings(pred, given->ratings);
    auto* spread = AddSpread(pred, given->spread);
    auto* home_fav = AddFavoured(pred, "--home-fav", given->home_fav,
                                 "points the home team is favoured by, as on the screen");
    auto* vis_fav = AddFavoured(pred, "--vis-fav", given->vis_fav,
                                "points the visitor is favoured by, as on the screen");
    AddPricing(pred, given->calibration, given->price);
    pred->add_option("--moneyline", "the money lines on offer, American odds")
        ->type_name("HOME/AWAY")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string problem;
                ParseMoneyLines(text, problem);
                return problem;
            },
            ""))
        ->each([given](const std::string& text) {
            std::string problem;
            given->moneyline = ParseMoneyLines(text, problem);
        });
    pred->footer(std::string(kPredictHelp));
    return {
        pred,
        {"predict HOME VISITOR [--ratings FILE]", "[--spread S | --home-fav PTS | --vis-fav PTS]",
         "[--price ODDS] [--moneyline HOME/AWAY]", "[--calibration FILE]"},
        [given, spread, home_fav, vis_fav] {
            if ((*spread ? 1 : 0) + (*home_fav ? 1 : 0) + (*vis_fav ? 1 : 0) > 1) {
                throw UsageError(
                    "give the spread once: --spread, --home-fav or --vis-fav, not two of them");
            }
            SpreadTexts typed;
            if (given->spread) typed = SpreadFields(*given->spread);
            if (*home_fav) typed.homeFav = given->home_fav;
            if (*vis_fav) typed.visFav = given->vis_fav;
            return PredictCommand({.dat = RatingsPath(given->ratings),
                                   .home = given->home,
                                   .visitor = given->visitor,
                                   .spread = typed,
                                   .calibration = CalibrationPath(given->calibration),
                                   .price = given->price,
                                   .moneyline = given->moneyline});
        },
        "predict takes HOME VISITOR, and a ratings file other than yours as --ratings FILE"};
}

}  // namespace gt::cli
