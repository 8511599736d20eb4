#include "engine/tune_report.hpp"

#include <cstdio>

#include "ratings/csv.hpp"

namespace gt {
namespace {

// A setting without a game scored shows 0.
double Mae(const Tally& t) {
    return t.ModelMae().value_or(0);
}
double LineMae(const Tally& t) {
    return t.LineMae().value_or(0);
}

std::string Cap(const std::optional<double>& cap) {
    return cap ? Shortest(*cap) : "none";
}

}  // namespace

std::optional<std::string> NothingToChooseOn(const TuneResult& r,
                                             const std::vector<SeasonFile>& seasons,
                                             int from_week) {
    // Every setting grades the same games: those with a line, between teams the fit knows.
    if (r.rows.empty() || r.rows[r.best].train.games > 0) return std::nullopt;
    const std::string range = std::to_string(r.first) + "-" + std::to_string(r.last);
    bool scored = false;
    int lined = 0;
    for (std::size_t s = 0; s < seasons.size(); ++s) {
        if (seasons[s].year < r.first || seasons[s].year > r.last) continue;
        if (seasons.size() == 1 || s > 0) scored = true;
        for (const Game& g : seasons[s].games) lined += g.spread.has_value();
    }
    std::string why;
    if (!scored) {
        why = std::to_string(seasons.front().year) +
              ", the first season given, only starts the carry-over and is not graded";
    } else if (lined == 0) {
        why = "no game of " + range + " has a closing spread to grade against";
    } else {
        why = "no week of " + range + " from week " + std::to_string(from_week) +
              " has games before it to fit on";
    }
    return "no setting can be chosen on " + range + ": " + why;
}

std::string TuneReport(const TuneResult& r, int from_week) {
    std::string out = "Walk-forward margin error (mean absolute, points) on " +
                      std::to_string(r.first) + "-" + std::to_string(r.last) + " from week " +
                      std::to_string(from_week) + ", by setting\n";
    out += " Ridge  Carry    Cap   Games  Model   Line    Gap\n";
    char buf[128];
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const TuneRow& row = r.rows[i];
        std::snprintf(buf, sizeof buf, "%6s %6s %6s %7d %6.2f %6.2f %+6.2f%s\n",
                      Shortest(*row.params.ridge).c_str(), Shortest(row.params.carry).c_str(),
                      Cap(row.params.cap).c_str(), row.train.games, Mae(row.train),
                      LineMae(row.train), Mae(row.train) - LineMae(row.train),
                      i == r.best ? "  best" : "");
        out += buf;
    }
    const TuneRow& best = r.rows[r.best];
    out += "\nBest on " + std::to_string(r.first) + "-" + std::to_string(r.last) + ": ridge " +
           Shortest(*best.params.ridge) + ", carry-over " + Shortest(best.params.carry) +
           ", margin cap " + Cap(best.params.cap) + "\n";
    std::snprintf(buf, sizeof buf, "  training: %d games, model %.2f, line %.2f, gap %+.2f\n",
                  best.train.games, Mae(best.train), LineMae(best.train),
                  Mae(best.train) - LineMae(best.train));
    out += buf;
    if (best.held.games > 0) {
        std::snprintf(buf, sizeof buf,
                      "  held out (%d seasons after %d, not used to choose): %d games,\n"
                      "  model %.2f, line %.2f, gap %+.2f\n",
                      r.held_seasons, r.last, best.held.games, Mae(best.held), LineMae(best.held),
                      Mae(best.held) - LineMae(best.held));
        out += buf;
    } else {
        out += "  held out: no season after " + std::to_string(r.last) + " was given\n";
    }
    return out;
}

std::string TuneCsv(const TuneResult& r) {
    std::string out =
        "ridge,carry,cap,train_games,train_mae_model,train_mae_line,held_games,held_mae_model,"
        "held_mae_line,best\n";
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const TuneRow& row = r.rows[i];
        out += SpreadsheetLine(
            {Shortest(*row.params.ridge), Shortest(row.params.carry),
             row.params.cap ? Shortest(*row.params.cap) : "", std::to_string(row.train.games),
             Fixed(Mae(row.train), 3), Fixed(LineMae(row.train), 3), std::to_string(row.held.games),
             Fixed(Mae(row.held), 3), Fixed(LineMae(row.held), 3), i == r.best ? "1" : "0"});
    }
    return out;
}

}  // namespace gt
