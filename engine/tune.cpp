#include "engine/tune.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/parallel.hpp"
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

TuneGrid DefaultGrid() {
    return {{2, 2.5, 3, 3.5, 4}, {0.65, 0.7, 0.75, 0.8, 0.85}, {std::nullopt, 45, 55, 65}};
}

TuneResult Tune(const std::vector<SeasonFile>& seasons, int first, int last, const TuneGrid& grid,
                int from_week, unsigned threads) {
    TuneResult result;
    result.first = first;
    result.last = last;
    for (const double ridge : grid.ridges) {
        for (const double carry : grid.carries) {
            for (const auto& cap : grid.caps) result.rows.push_back({{ridge, carry, cap}, {}, {}});
        }
    }
    ParallelFor(result.rows.size(), threads, [&](std::size_t i) {
        TuneRow& row = result.rows[i];
        BacktestOptions options;
        options.from_week = from_week;
        options.params = row.params;
        // Every season is walked, each carrying its ratings into the next; the training seasons'
        // figures choose the setting, those of the seasons after them are held out, and the
        // seasons before count for nothing but what they carry.
        const BacktestResult r = RunBacktest(seasons, options);
        for (const SeasonResult& s : r.seasons) {
            if (s.year >= first && s.year <= last) row.train.Add(s.season);
            if (s.year > last) row.held.Add(s.season);
        }
    });
    for (std::size_t i = 1; i < result.rows.size(); ++i) {
        if (Mae(result.rows[i].train) < Mae(result.rows[result.best].train)) result.best = i;
    }
    for (const SeasonFile& s : seasons) result.held_seasons += s.year > last;
    return result;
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
