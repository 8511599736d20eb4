#include "engine/fit_report.hpp"

#include <algorithm>
#include <array>
#include <sstream>

#include "base/message_text.hpp"
#include "base/number_text.hpp"

namespace gt {
namespace {

// "Fitted on N games of M teams, FIRST to LAST (K with a line)".
void Fitted(std::ostream& out, const SeasonFit& fit, const FitQuality& q) {
    const auto& games = fit.games;
    int first = games.empty() ? 0 : games.front().day;
    int last = first;
    for (const Game& g : games) {
        first = std::min(first, g.day);
        last = std::max(last, g.day);
    }
    const auto played =
        std::count_if(fit.teams.games.begin(), fit.teams.games.end(), [](int n) { return n > 0; });
    out << "Fitted on " << Counted(games.size(), "game") << " of "
        << Counted(static_cast<std::size_t>(played), "team");
    if (!games.empty()) out << ", " << DateText(first) << " to " << DateText(last);
    out << " (" << q.games_with_line << " with a line)\n";
}

// The seasons carried over, when more than one was fitted on; the cap; the ridge.
void Settings(std::ostream& out, const SeasonFit& fit, const std::vector<SeasonFile>& seasons,
              const FitReportFacts& facts) {
    if (seasons.size() > 1) {
        std::size_t used = 0;
        for (const SeasonFile& s : seasons) {
            used += !facts.before || s.games.front().day < *facts.before;
        }
        if (used > 1) {
            out << "Starting from the ratings carried over from " << seasons.front().year;
            if (used > 2) out << "-" << seasons[used - 2].year;
            out << ", carry-over " << Shortest(facts.params.carry) << "\n";
        }
    }
    if (facts.params.cap) {
        out << "Margins capped at " << Shortest(*facts.params.cap) << " points for fitting\n";
    }
    if (fit.ridge_chosen) {
        out << "Ridge " << Shortest(fit.cv.lambda)
            << ", chosen by 5-fold cross-validation; held-out margin MAE by ridge:\n ";
        for (std::size_t c = 0; c < kRidgeChoices.size(); ++c) {
            out << " " << Shortest(kRidgeChoices[c]) << ": " << Fixed(fit.cv.mae[c])
                << (c + 1 < kRidgeChoices.size() ? "," : "\n");
        }
    } else {
        out << "Ridge " << Shortest(fit.cv.lambda)
            << (facts.ridge_given ? ", as given" : ", the default for several seasons") << "\n";
    }
}

void Errors(std::ostream& out, const SeasonFit& fit, const WrittenRatings& written,
            const FitQuality& q) {
    out << "Mean points " << Fixed(CentredMu(fit, written.centring), 2) << ", home edge "
        << Fixed(fit.solution.h, 2) << " points\n";
    out << "Margin MAE over the " << q.games_with_line << " games with a line, in points:\n"
        << "  fitted ratings, in sample       " << Fixed(q.in_sample_mae) << "\n"
        << "  fitted ratings, cross-validated " << Fixed(q.cross_validated_mae) << "\n"
        << "  closing spread                  " << Fixed(q.spread_mae) << "\n";
    if (q.written_games > 0) {
        out << "The ratings as written (whole numbers, no home edge: the Matchups screen's\n"
            << "prediction) on the " << q.written_games
            << " games with a line between two written teams:\n"
            << "  MAE " << Fixed(q.written_mae) << " (closing spread "
            << Fixed(q.written_spread_mae) << "), the winner right in "
            << Fixed(100 * q.written_winners) << "%\n";
    }
}

void Written(std::ostream& out, const WrittenRatings& written, const FitReportFacts& facts) {
    std::array<int, 4> flags = {0, 0, 0, 0};
    std::size_t fitted = 0;
    for (std::size_t r = 0; r < written.records.size(); ++r) {
        if (written.fitted[r] < 0) continue;
        ++fitted;
        const TeamRecord& t = written.records[r];
        flags[0] += t.HF == 1;
        flags[1] += t.HD == 1;
        flags[2] += t.RD == 1;
        flags[3] += t.RF == 1;
    }
    out << "Wrote " << Counted(written.records.size(), "record") << " to " << facts.written_to;
    if (facts.kept_in) out << "\n  the ratings it held before are kept in " << *facts.kept_in;
    out << "\n  " << fitted << " fitted teams (HF " << flags[0] << ", HD " << flags[1] << ", RD "
        << flags[2] << ", RF " << flags[3] << ")";
    if (!written.kept.empty()) {
        out << ", " << written.kept.size() << " kept as they were (not in the season):";
        for (std::size_t i = 0; i < written.kept.size() && i < 10; ++i) {
            out << " " << written.kept[i] + 1;
        }
        if (written.kept.size() > 10) out << " ...";
    }
    out << "\n";
}

}  // namespace

std::string FitReport(const SeasonFit& fit, const WrittenRatings& written,
                      const std::vector<SeasonFile>& seasons, const FitReportFacts& facts) {
    std::ostringstream out;
    const FitQuality q = MeasureFit(fit, written);
    Fitted(out, fit, q);
    Settings(out, fit, seasons, facts);
    Errors(out, fit, written, q);
    Written(out, written, facts);
    return out.str();
}

}  // namespace gt
