// Tuning on seasons small enough to solve by hand: the setting chosen on the training seasons
// alone, the games it was chosen on, and its figure on the season after them; and why nothing
// can be chosen when no training game is graded.
#include "engine/tune.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/errors.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "engine/tune_report.hpp"

namespace gt {
namespace {

constexpr std::string_view kHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n";

SeasonFile Season(const std::string& rows) {
    const SeasonRead read = SeasonFromCsv(std::string(kHeader) + rows);
    EXPECT_TRUE(read.errors.empty()) << rows;
    std::ostringstream err;
    const auto season = MakeSeason(read.games, "s", err);
    EXPECT_TRUE(season) << err.str();
    return season ? *season : SeasonFile{};
}

// Every team alike, each winning 24-17 at home: it only starts the carry-over.
SeasonFile Start() {
    return Season(
        "2015-09-05,1,regular,0,X,fbs,Y,fbs,24,17,\n"
        "2015-09-05,1,regular,0,Z,fbs,W,fbs,24,17,\n"
        "2015-09-12,2,regular,0,Y,fbs,X,fbs,24,17,\n"
        "2015-09-12,2,regular,0,W,fbs,Z,fbs,24,17,\n");
}

// The training season: W wins by 40, then by 1. The season after it: X wins by 40, then by 45.
// Each pair starts alike and plays only each other at neutral sites, so with ridge 1 the second
// meeting is predicted at 2/3 of the first's margin as fitted: uncapped -80/3 and 80/3, with the
// cap of 10 -20/3 and 20/3. The first meetings are predicted at 0.
SeasonFile Training() {
    return Season(
        "2016-09-03,1,regular,1,Z,fbs,W,fbs,0,40,-3\n"
        "2016-09-10,2,regular,1,Z,fbs,W,fbs,20,21,-3\n");
}
SeasonFile After() {
    return Season(
        "2017-09-02,1,regular,1,X,fbs,Y,fbs,40,0,-3\n"
        "2017-09-09,2,regular,1,X,fbs,Y,fbs,45,0,-3\n");
}

const TuneGrid kGrid = {{1}, {0.5}, {std::nullopt, 10}};

// Training errors: no cap 40 and 25 2/3, the cap 40 and 5 2/3, so the cap is chosen; on the
// season after, no cap errs by 40 and 18 1/3, the cap by 40 and 38 1/3, the other way round.
TEST(Tune, TheSettingIsChosenOnTheTrainingSeasonsAloneAndShownOnTheSeasonAfter) {
    const TuneResult r = Tune({Start(), Training(), After()}, 2016, 2016, kGrid, 1, 2);
    ASSERT_EQ(r.rows.size(), 2u);
    struct Row {
        std::optional<double> cap;
        double train, held;
    };
    const Row rows[] = {{std::nullopt, (40 + 77.0 / 3) / 2, (40 + 55.0 / 3) / 2},
                        {10.0, (40 + 17.0 / 3) / 2, (40 + 115.0 / 3) / 2}};
    for (std::size_t i = 0; i < 2; ++i) {
        const TuneRow& row = r.rows[i];
        EXPECT_EQ(row.params.cap, rows[i].cap) << i;
        EXPECT_EQ(row.train.games, 2) << i;
        EXPECT_EQ(row.held.games, 2) << i;
        EXPECT_NEAR(*row.train.ModelMae(), rows[i].train, 1e-9) << i;
        EXPECT_NEAR(*row.held.ModelMae(), rows[i].held, 1e-9) << i;
    }
    EXPECT_EQ(r.best, 1u);
    EXPECT_EQ(r.held_seasons, 1);
    const std::string report = TuneReport(r, 1);
    for (const std::string line :
         {"Best on 2016-2016: ridge 1, carry-over 0.5, margin cap 10\n",
          "  training: 2 games, model 22.83, line 23.50, gap -0.67\n",
          "  held out (1 seasons after 2016, not used to choose): 2 games,\n"
          "  model 39.17, line 39.50, gap -0.33\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << report;
    }
    EXPECT_EQ(NothingToChooseOn(r, {Start(), Training(), After()}, 1), std::nullopt);
}

// No training game graded: an error saying why, in place of a "best" on no game.
TEST(Tune, NothingCanBeChosenWhenNoTrainingGameIsGraded) {
    SeasonFile unlined = Training();
    for (Game& g : unlined.games) g.spread.reset();
    SeasonFile one_week = Training();
    one_week.games.resize(1);
    struct Case {
        std::vector<SeasonFile> seasons;
        int first, last;
        std::string why;
    };
    const std::vector<Case> cases = {
        {{Start(), Training()},
         2015,
         2015,
         "no setting can be chosen on 2015-2015: 2015, the first season given, only starts the "
         "carry-over and is not graded"},
        {{Start(), unlined},
         2016,
         2016,
         "no setting can be chosen on 2016-2016: no game of 2016-2016 has a closing spread to "
         "grade against"},
        {{one_week},
         2016,
         2016,
         "no setting can be chosen on 2016-2016: no week of 2016-2016 from week 1 has games "
         "before it to fit on"},
    };
    for (const Case& c : cases) {
        const TuneResult r = Tune(c.seasons, c.first, c.last, kGrid, 1, 1);
        EXPECT_EQ(r.rows[r.best].train.games, 0) << c.why;
        EXPECT_EQ(NothingToChooseOn(r, c.seasons, 1), c.why);
    }
}

TEST(Tune, ARatingThatDoesNotFitIn16BitsStopsTheTuning) {
    SeasonFile big = Training();
    big.games[0].away_points = 999999;
    EXPECT_THROW(Tune({Start(), big, After()}, 2016, 2016, kGrid, 1, 2), RuntimeError);
}

}  // namespace
}  // namespace gt
