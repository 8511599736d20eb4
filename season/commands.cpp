/*
 * Runs the fit, predict, slate and backtest commands: each reads its files, hands the data to the
 * fitting, matchup, slate or backtest code, then writes a report to out and messages to err. The
 * result is an exit status, 0 for success and 1 for a failure or for faults in the input. A
 * FileError thrown on the way is caught in the command and becomes one line on err. A command that
 * reaches its report returns through a shared helper that flushes out, so a lost report gives 1
 * too. Fit replaces its ratings file before it reports on it.
 */
#include "season/commands.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "base/errors.hpp"
#include "ratings/ratings_csv.hpp"
#include "season/backtest.hpp"
#include "season/fit.hpp"
#include "season/matchup.hpp"
#include "season/season.hpp"
#include "season/slate.hpp"

namespace gt {
namespace {

constexpr std::string_view kTool = "gridtip-ratings: ";

// %g drops trailing zeros, so 1.0 prints as 1 and 0.5 as 0.5. It keeps six significant digits,
// which fit in the buffer with room to spare.
std::string Ridge(double lambda) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", lambda);
    return buf;
}

// Writes a report to out and says so when the stream fails (a closed pipe, a full disk).
int Finish(std::ostream& out, std::ostream& err, int status) {
    // Text may sit in the buffer until now, so the stream is flushed before it is tested; a test
    // without the flush could miss a write that has yet to fail.
    out.flush();
    if (!out) {
        err << kTool << "cannot write to the standard output\n";
        return 1;
    }
    return status;
}

}  // namespace

// The order is read, fit, build the records, replace the file, measure, report. An early return
// leaves dat_path as it was. If only the report fails, the status is 1 although the new ratings
// are already in place.
int FitCommand(const std::string& season_path, const std::string& dat_path,
               const FitCommandOptions& options, std::ostream& out, std::ostream& err) {
    try {
        const auto season = ReadSeasonFile(season_path, err);
        if (!season) return 1;
        // Declared outside the if because RatingsToWrite gets a pointer to the vector inside it.
        // Left empty, it makes that pointer null, which asks for a fresh selection of teams.
        std::optional<std::vector<TeamRecord>> order;
        if (options.order) {
            const std::string bytes = ReadTeamFileBytes(*options.order);
            order = RecordsFromBytes(bytes);
            // Leftover bytes earn a warning and not a failure: the whole records before them still
            // set the order.
            if (const std::size_t extra = TrailingBytes(bytes); extra != 0) {
                err << kTool << "warning: " << Escaped(*options.order) << ": the last " << extra
                    << " bytes are not a whole record and are not written\n";
            }
        }

        const auto fit = FitSeason(*season, {options.ridge, options.through});
        if (!fit) {
            err << kTool << season_path << ": no game before " << DateText(*options.through)
                << "; nothing to fit\n";
            return 1;
        }
        const WrittenRatings written = RatingsToWrite(*fit, order ? &*order : nullptr);
        // Tested before the replacement, so that a ratings file already there is not exchanged for
        // one without records.
        if (written.records.empty()) {
            err << kTool << "no team to write\n";
            return 1;
        }
        ReplaceFileAtomically(dat_path, RecordsToBytes(written.records));

        const FitQuality q = MeasureFit(*fit, written);
        const auto& games = fit->games;
        // The fit takes games in any order, so the first and last day are searched for and not
        // read off the ends of the list.
        int first = games.front().day, last = first;
        for (const Game& g : games) {
            first = std::min(first, g.day);
            last = std::max(last, g.day);
        }
        out << "Fitted on " << games.size() << " games of " << fit->teams.names.size() << " teams, "
            << DateText(first) << " to " << DateText(last) << " (" << q.games_with_line
            << " with a line)\n";
        if (fit->ridge_chosen) {
            out << "Ridge " << Ridge(fit->cv.lambda)
                << ", chosen by 5-fold cross-validation; held-out margin MAE by ridge:\n ";
            for (std::size_t c = 0; c < kRidgeChoices.size(); ++c) {
                // The last choice ends the line and the others are followed by a comma.
                out << " " << Ridge(kRidgeChoices[c]) << ": " << Fixed(fit->cv.mae[c])
                    << (c + 1 < kRidgeChoices.size() ? "," : "\n");
            }
        } else {
            out << "Ridge " << Ridge(fit->cv.lambda) << ", as given\n";
        }
        // The written ratings are shifted to a new centre, so the mean is shifted with them; the
        // raw mu would not belong to the numbers in the file. The home edge does not depend on the
        // centring.
        out << "Mean points " << Fixed(CentredMu(*fit, written.centring), 2) << ", home edge "
            << Fixed(fit->solution.h, 2) << " points\n";
        out << "Margin MAE over the " << q.games_with_line << " games with a line, in points:\n"
            << "  fitted ratings, in sample       " << Fixed(q.in_sample_mae) << "\n"
            << "  fitted ratings, cross-validated " << Fixed(q.cross_validated_mae) << "\n"
            << "  closing spread                  " << Fixed(q.spread_mae) << "\n";
        // Without a game between two written teams there is nothing to average, so the whole
        // paragraph is left out.
        if (q.written_games > 0) {
            out << "The ratings as written (whole numbers, no home edge: the Matchups screen's\n"
                << "prediction) on the " << q.written_games
                << " games with a line between two written teams:\n"
                << "  MAE " << Fixed(q.written_mae) << " (closing spread "
                << Fixed(q.written_spread_mae) << "), the winner right in "
                << Fixed(100 * q.written_winners) << "%\n";
        }
        int flags[4] = {0, 0, 0, 0};
        std::size_t fitted = 0;
        for (std::size_t r = 0; r < written.records.size(); ++r) {
            // A negative entry marks a record kept from the order file. Its flags did not come
            // from this fit, so it is counted neither as fitted nor in the flag totals.
            if (written.fitted[r] < 0) continue;
            ++fitted;
            const TeamRecord& t = written.records[r];
            flags[0] += t.HF == 1;
            flags[1] += t.HD == 1;
            flags[2] += t.RD == 1;
            flags[3] += t.RF == 1;
        }
        out << "Wrote " << written.records.size() << " records to " << dat_path << "\n  " << fitted
            << " fitted teams (HF " << flags[0] << ", HD " << flags[1] << ", RD " << flags[2]
            << ", RF " << flags[3] << ")";
        if (!written.kept.empty()) {
            out << ", " << written.kept.size() << " kept as they were (not in the season):";
            // Lists at most ten records, numbered from 1 where the vector counts from 0. With 12
            // kept, ten numbers and " ..." are printed.
            for (std::size_t i = 0; i < written.kept.size() && i < 10; ++i) {
                out << " " << written.kept[i] + 1;
            }
            if (written.kept.size() > 10) out << " ...";
        }
        out << "\n";
        return Finish(out, err, 0);
    } catch (const FileError& e) {
        err << kTool << e.what() << '\n';
        return 1;
    } catch (const RuntimeError& e) {
        // The records are built and rounded before ReplaceFileAtomically is called, so a rating
        // too large for its field stops the command while the old file is still in place.
        err << kTool << "a rating does not fit in 16 bits (" << e.what() << "); " << dat_path
            << " was not changed\n";
        return 1;
    }
}

namespace {

// The names of the records the Matchups screen lists, as the CSV form writes them.
std::vector<std::string> ListedNames(const std::vector<TeamRecord>& records) {
    // Names are taken from the front without gaps, so an index into this list is also an index
    // into records. PredictCommand relies on that when it uses one match for both. Records past
    // kListedTeams cannot be found by name.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < records.size() && i < kListedTeams; ++i) {
        names.push_back(CsvTeamName(records[i]));
    }
    return names;
}

std::string PickName(BetPick pick, const std::string& home, const std::string& visitor) {
    // Whatever is neither Home nor Visitor reads "no bet", so BetPick::None needs no test by the
    // caller.
    return pick == BetPick::Home ? home : pick == BetPick::Visitor ? visitor : "no bet";
}

// Reports a name that matched no team or several.
bool Matched(const NameMatch& m, std::string_view role, const std::string& query,
             const std::vector<std::string>& names, const std::string& dat_path,
             std::ostream& err) {
    // A negative index means no single team was settled on. The candidates are then the teams that
    // share the beginning, or the nearest names, and each is an index into names.
    if (m.index >= 0) return true;
    err << kTool << dat_path << ": "
        << (m.ambiguous ? "more than one team begins with " : "no team ") << Escaped(query) << " ("
        << role << ")";
    err << (m.ambiguous ? "; which one?" : "; the nearest are:") << "\n";
    for (const int c : m.candidates) err << "  " << names[c] << "\n";
    return false;
}

}  // namespace

int PredictCommand(const std::string& dat_path, const std::string& home_query,
                   const std::string& visitor_query, const std::optional<std::string>& home_fav,
                   const std::optional<std::string>& vis_fav, std::ostream& out,
                   std::ostream& err) {
    try {
        const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(dat_path));
        const std::vector<std::string> names = ListedNames(records);
        const NameMatch h = FindTeam(names, home_query, true);
        const NameMatch v = FindTeam(names, visitor_query, true);
        // Both results are stored before either is tested. Joined in one condition, a bad home
        // name would hide a bad visitor name until the next run.
        const bool found_home = Matched(h, "home", home_query, names, dat_path, err);
        const bool found_visitor = Matched(v, "visitor", visitor_query, names, dat_path, err);
        if (!found_home || !found_visitor) return 1;

        const TeamRecord& home = records[h.index];
        const TeamRecord& visitor = records[v.index];
        const std::string& hn = names[h.index];
        const std::string& vn = names[v.index];
        // A side with no spread given is passed on as an empty text, like a field left blank on
        // the screen.
        const SpreadTexts typed{home_fav.value_or(""), vis_fav.value_or("")};
        const MatchupInputs in = ScreenInputs(home, visitor, typed);
        const MatchupDecision d = Decide(in);

        // Pads the name to 25 columns and keeps at least one space: a name of 10 bytes gets 15
        // spaces, one of 30 gets 1.
        out << "Home     " << hn << std::string(hn.size() < 25 ? 25 - hn.size() : 1, ' ')
            << "offense " << home.Offense << ", defense " << home.Defense << ", HF " << home.HF
            << ", HD " << home.HD << "\n";
        out << "Visitor  " << vn << std::string(vn.size() < 25 ? 25 - vn.size() : 1, ' ')
            << "offense " << visitor.Offense << ", defense " << visitor.Defense << ", RD "
            << visitor.RD << ", RF " << visitor.RF << "\n";
        // Zero in both fields is how the inputs express a pick 'em, so only a nonzero side is
        // named as the favourite.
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
                << (BetRulesHolding(in) != (1u << (d.rule - 1)) ? "; a later rule agrees" : "")
                << "\n";
        } else {
            out << "  No rule holds:\n";
            const std::vector<std::string> why = WhyNoRule(in);
            // The rule number is printed from 1, while its reason is at rule - 1.
            for (int rule = 1; rule <= kBetRuleCount; ++rule) {
                out << "    " << rule << " " << RuleSituation(rule) << ":\n      " << why[rule - 1]
                    << "\n";
            }
        }

        out << "\nFlip spreads: the pick as s, the points by which one side is favoured, moves\n"
            << "(the other side's field empty)\n";
        // The home side comes first. FlipRanges gets the real inputs and the side to vary, so the
        // ratings and flags stay those of this matchup.
        for (const bool home_side : {true, false}) {
            out << "  " << (home_side ? hn : vn) << " favoured by s\n";
            for (const SpreadRange& r : FlipRanges(in, home_side)) {
                const std::string range = DescribeRange(r);
                out << "    " << range
                    << std::string(range.size() < 20 ? 20 - range.size() : 1, ' ')
                    << PickName(r.pick, hn, vn) << "\n";
            }
        }
        // A copy, so that the spread as typed stays in the inputs. Both fields must be cleared, or
        // the side left over would still be favoured.
        MatchupInputs pick_em = in;
        pick_em.homeFav = pick_em.visFav = 0;
        out << "  Neither favoured (a pick 'em): " << PickName(RecommendBet(pick_em), hn, vn)
            << "\n";
        return Finish(out, err, 0);
    } catch (const FileError& e) {
        err << kTool << e.what() << '\n';
        return 1;
    }
}

int SlateCommand(const std::string& dat_path, const std::string& games_path,
                 std::optional<int> week, bool csv, std::ostream& out, std::ostream& err) {
    try {
        const std::vector<TeamRecord> records = RecordsFromBytes(ReadTeamFileBytes(dat_path));
        const Slate slate = BuildSlate(records, ReadSeasonCsvText(games_path), week);
        // Comes before the fatal test, so that a file that cannot be used at all still has its
        // faults listed.
        PrintTableErrors(err, games_path, slate.errors, slate.header);
        if (slate.fatal) return 1;
        if (csv) {
            out << SlateCsv(slate);
        } else {
            // The title shows only what follows the last slash: data/week5.csv becomes week5.csv,
            // and a path without a slash is used whole. Escaped is applied because the name goes
            // into printed text.
            const std::size_t slash = games_path.rfind('/');
            std::string title =
                Escaped(slash == std::string::npos ? games_path : games_path.substr(slash + 1));
            if (week) title += ", regular-season week " + std::to_string(*week);
            out << SlateSheet(slate, title);
        }
        if (!slate.errors.empty()) {
            err << kTool << slate.errors.size() << (slate.errors.size() == 1 ? " fault" : " faults")
                << " in " << games_path << "; the other games are picked above\n";
        }
        // Faulty games do not stop the sheet for the others, but they turn the status to 1, so a
        // script can tell that the sheet is incomplete.
        return Finish(out, err, slate.errors.empty() ? 0 : 1);
    } catch (const FileError& e) {
        err << kTool << e.what() << '\n';
        return 1;
    }
}
int BacktestCommand(const std::string& season_path, std::optional<int> from_week, bool csv,
                    std::ostream& out, std::ostream& err) {
    try {
        // ReadSeasonFile and MakeSeason are both handed err and both may return nothing; the
        // command then ends with 1 and adds no message of its own.
        const auto season = ReadSeasonFile(season_path, err);
        if (!season) return 1;
        const std::size_t slash = season_path.rfind('/');
        const std::string name =
            slash == std::string::npos ? season_path : season_path.substr(slash + 1);
        const auto file = MakeSeason(*season, Escaped(name), err);
        if (!file) return 1;
        BacktestOptions options;
        options.from_week = from_week.value_or(kDefaultFromWeek);
        // RunBacktest takes a list of seasons, so the one file is passed as a list of one.
        const BacktestResult result = RunBacktest({*file}, options);
        out << (csv ? BacktestCsv(result) : BacktestReport(result));
        return Finish(out, err, 0);
    } catch (const FileError& e) {
        err << kTool << e.what() << '\n';
        return 1;
    }
}

}  // namespace gt
