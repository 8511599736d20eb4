// The report fit prints: what was fitted on, the settings it ran with, the margin errors in their
// lines, and the records written, for one season and for several carried into each other.
#include "engine/fit_report.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fit.hpp"
#include "engine/season_file.hpp"
#include "engine/season_set.hpp"
#include "ratings/team_record.hpp"

namespace gt {
namespace {

const std::string kHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n";

// Four teams, each pair once, over four weeks of the autumn of year; three games have a line.
SeasonFile Season(int year) {
    const std::string y = std::to_string(year);
    const std::string text = kHeader + y + "-09-07,1,regular,0,A,fbs,B,fbs,28,14,-7\n" + y +
                             "-09-14,2,regular,0,C,fbs,D,fcs,21,17,-3\n" + y +
                             "-09-21,3,regular,0,A,fbs,C,fbs,35,10,\n" + y +
                             "-09-21,3,regular,0,B,fbs,D,fcs,24,20,-2.5\n" + y +
                             "-09-28,4,regular,0,D,fcs,A,fbs,13,27,\n" + y +
                             "-09-28,4,regular,0,B,fbs,C,fbs,17,20,\n";
    SeasonRead read = SeasonFromCsv(text);
    EXPECT_TRUE(read.errors.empty());
    std::ostringstream err;
    auto season = MakeSeason(std::move(read.games), "s" + y + ".csv", err);
    EXPECT_TRUE(season) << err.str();
    return *season;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Reported {
    std::string text;
    FitQuality quality;
};

Reported Report(const std::vector<SeasonFile>& seasons, const ModelParams& params,
                const FitReportFacts& facts, const std::vector<TeamRecord>* order = nullptr) {
    const auto fit = FitSeasons(seasons, params, facts.before, true);
    EXPECT_TRUE(fit);
    const WrittenRatings written = RatingsToWrite(*fit, order);
    return {FitReport(*fit, written, seasons, facts), MeasureFit(*fit, written)};
}

TEST(FitReport, OneSeasonSaysWhatWasFittedTheChosenRidgeTheErrorsAndWhereItWent) {
    const std::vector<SeasonFile> seasons = {Season(2024)};
    const ModelParams params = DefaultParams(1);
    const Reported r =
        Report(seasons, params, {.params = params, .written_to = "x.DAT", .kept_in = "x.DAT.bak"});
    const auto lines = Lines(r.text);
    ASSERT_GE(lines.size(), 9u) << r.text;
    EXPECT_EQ(lines[0], "Fitted on 6 games of 4 teams, 2024-09-07 to 2024-09-28 (3 with a line)");
    EXPECT_EQ(lines[1].rfind("Ridge ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(", chosen by 5-fold cross-validation;"), std::string::npos);
    // Every choice of the ridge, with its held-out error, on the next line.
    for (const double ridge : kRidgeChoices) {
        EXPECT_NE(lines[2].find(" " + Shortest(ridge) + ": "), std::string::npos) << lines[2];
    }
    EXPECT_EQ(lines[3].rfind("Mean points ", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "Margin MAE over the 3 games with a line, in points:");
    EXPECT_EQ(lines[5], "  fitted ratings, in sample       " + Fixed(r.quality.in_sample_mae));
    EXPECT_EQ(lines[6],
              "  fitted ratings, cross-validated " + Fixed(r.quality.cross_validated_mae));
    EXPECT_EQ(lines[7], "  closing spread                  " + Fixed(r.quality.spread_mae));
    // The spread's error is the one figure plain by hand: |14 - 7|, |4 - 3|, |4 - 2.5|.
    EXPECT_EQ(Fixed(r.quality.spread_mae), "3.2");
    const std::string tail = r.text.substr(r.text.find("Wrote "));
    EXPECT_EQ(tail.substr(0, tail.find(" fitted teams")),
              "Wrote 4 records to x.DAT\n  the ratings it held before are kept in x.DAT.bak\n  4")
        << r.text;
    EXPECT_EQ(r.text.find("carried over"), std::string::npos);
    EXPECT_EQ(r.text.find("capped"), std::string::npos);
    EXPECT_EQ(r.text.back(), '\n');
}

TEST(FitReport, SeveralSeasonsNameTheCarryOverTheCapAndHowTheRidgeWasSet) {
    const std::vector<SeasonFile> seasons = {Season(2022), Season(2023), Season(2024)};
    const std::optional<int> before_2024 = *ParseDate("2024-01-01");
    struct Case {
        const char* what;
        std::optional<int> before;
        ModelParams params;
        bool ridge_given;
        const char* carried;  // the line, or empty when there is none
        const char* ridge;
        bool capped;
    };
    const ModelParams defaults = DefaultParams(3);
    ModelParams given = defaults;
    given.ridge = 2;
    given.carry = 0.5;
    given.cap.reset();
    const Case cases[] = {
        {"the defaults", std::nullopt, defaults, false,
         "Starting from the ratings carried over from 2022-2023, carry-over 0.75",
         "Ridge 3, the default for several seasons", true},
        {"given, no cap", std::nullopt, given, true,
         "Starting from the ratings carried over from 2022-2023, carry-over 0.5",
         "Ridge 2, as given", false},
        {"the last season cut off", before_2024, defaults, false,
         "Starting from the ratings carried over from 2022, carry-over 0.75",
         "Ridge 3, the default for several seasons", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reported r = Report(seasons, c.params,
                                  {.before = c.before,
                                   .params = c.params,
                                   .ridge_given = c.ridge_given,
                                   .written_to = "y.DAT"});
        const auto lines = Lines(r.text);
        ASSERT_GE(lines.size(), 3u) << r.text;
        EXPECT_EQ(lines[1], c.carried);
        EXPECT_EQ(lines[c.capped ? 3 : 2], c.ridge) << r.text;
        EXPECT_EQ(lines[2] == "Margins capped at 55 points for fitting", c.capped) << r.text;
        EXPECT_EQ(r.text.find("kept in"), std::string::npos) << r.text;
    }
}

TEST(FitReport, RecordsKeptAsTheyWereAreNumberedTheFirstTenOnly) {
    std::vector<TeamRecord> order;
    for (const char* name :
         {"A", "K1", "B", "K2", "K3", "K4", "K5", "C", "K6", "K7", "K8", "K9", "K10", "K11", "D"}) {
        TeamRecord t;
        SetTeamName(t, name);
        order.push_back(t);
    }
    const std::vector<SeasonFile> seasons = {Season(2024)};
    const ModelParams params = DefaultParams(1);
    const Reported r = Report(seasons, params, {.params = params, .written_to = "z.DAT"}, &order);
    EXPECT_NE(r.text.find("Wrote 15 records to z.DAT\n  4 fitted teams"), std::string::npos)
        << r.text;
    EXPECT_NE(r.text.find(", 11 kept as they were (not in the season): 2 4 5 6 7 9 10 11 12 13 "
                          "...\n"),
              std::string::npos)
        << r.text;
}

}  // namespace
}  // namespace gt
