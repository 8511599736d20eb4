// Fitting ratings from results: the season reader, the least squares on seasons small enough to
// solve by hand, the flags, the team selection, and the bundled ratings file given back from the
// bundled season.
#include "engine/fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "ratings/ratings_csv.hpp"
#include "tests/support/temp_dir.hpp"

namespace gt {
namespace {

const std::string kSeasonHeader =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n";

std::string Slurp(const std::string& path) {
    return test::ReadFileBytes(path);
}

Game Played(const std::string& home, int home_points, const std::string& away, int away_points,
            bool neutral = true, std::optional<double> spread = std::nullopt) {
    Game g;
    g.day = 20000;
    g.week = 1;
    g.neutral = neutral;
    g.home = home;
    g.away = away;
    g.home_points = home_points;
    g.away_points = away_points;
    g.spread = spread;
    if (spread) {
        std::ostringstream s;
        s << *spread;
        g.spread_text = s.str();
    }
    return g;
}

TEST(Season, ReadsTheColumnsByNameAndKeepsTheFileOrder) {
    const std::string text =
        "\xEF\xBB\xBF"
        "Spread,HOME,away,home_division,away_division,date,week,season_type,neutral,"
        "home_points,away_points,venue\r\n"
        "-3.5,Army,Navy,fbs,fbs,2025-12-13,16,regular,1,17,13,\"Baltimore, MD\"\r\n"
        ",Navy,Holy Cross,fbs,fcs,2025-08-30,1,regular,0,42,0,Annapolis\r\n";
    const SeasonRead read = SeasonFromCsv(text);
    ASSERT_TRUE(read.errors.empty()) << DescribeCsvError(read.errors[0], read.header);
    ASSERT_EQ(read.games.size(), 2u);
    const Game& g = read.games[0];
    EXPECT_EQ(g.line, 2u);
    EXPECT_EQ(DateText(g.day), "2025-12-13");
    EXPECT_EQ(g.week, 16);
    EXPECT_TRUE(g.neutral);
    EXPECT_EQ(g.home, "Army");
    EXPECT_EQ(g.Margin(), 4);
    EXPECT_EQ(g.spread, -3.5);
    EXPECT_EQ(g.spread_text, "-3.5");
    EXPECT_FALSE(read.games[1].spread.has_value());
    EXPECT_EQ(read.games[1].away_division, Division::Fcs);
}

TEST(Season, EveryFaultIsReportedWithItsLineAndField) {
    const struct {
        std::string row;
        std::string message;
    } cases[] = {
        {"2025-02-30,1,regular,0,A,fbs,B,fbs,1,2,",
         "line 2, field 1 (date): \"2025-02-30\" is not a date"},
        {"2025-09-01,0,regular,0,A,fbs,B,fbs,1,2,", "line 2, field 2 (week): \"0\" is below 1"},
        {"2025-09-01,1,bowl,0,A,fbs,B,fbs,1,2,", "line 2, field 3 (season_type): \"bowl\""},
        {"2025-09-01,1,regular,2,A,fbs,B,fbs,1,2,", "line 2, field 4 (neutral): \"2\" is neither"},
        {"2025-09-01,1,regular,0,,fbs,B,fbs,1,2,", "line 2, field 5 (home): empty"},
        {"2025-09-01,1,regular,0,A,fbx,B,fbs,1,2,", "line 2, field 6 (home_division): \"fbx\""},
        {"2025-09-01,1,regular,0,A,fbs,A,fbs,1,2,",
         "line 2, field 7 (away): \"A\" cannot play itself"},
        {"2025-09-01,1,regular,0,A,fbs,B,fbs,-1,2,",
         "line 2, field 9 (home_points): \"-1\" is not a whole"},
        {"2025-09-01,1,regular,0,A,fbs,B,fbs,1,2.5,", "line 2, field 10 (away_points): \"2.5\""},
        {"2025-09-01,1,regular,0,A,fbs,B,fbs,1,2,7 ",
         "line 2, field 11 (spread): \"7 \" is not a spread (points with an optional sign"},
        {"2025-09-01,1,regular,0,A,fbs,B,fbs,1,2,1e1", "line 2, field 11 (spread): \"1e1\""},
        {"2025-09-01,1,regular,0,A,fbs,B,fbs,1,2,-120",
         "line 2, field 11 (spread): \"-120\" is not a spread"},
        {"2025-09-01,1,regular,0,Abcdefghijklmnopqrstuvwxy,fbs,B,fbs,1,2,",
         "field 5 (home): \"Abcdefghijklmnopqrstuvwxy\" has 25 characters"},
        {"2025-09-01,1,regular,0,A\x1b[2J,fbs,B,fbs,1,2,",
         "field 5 (home): \"A\\x1B[2J\" holds a control character"},
        {"2025-09-01,1,regular,0,A,fbs,B,fbs,1,2",
         "line 2, field 11 (spread): the header has 11 fields, this row 10"},
        {"2025-09-01,1,regular,0,\"A,fbs,B,fbs,1,2,",
         "line 2, field 5 (home): the quote that opens this field is never closed"},
    };
    for (const auto& c : cases) {
        const SeasonRead read = SeasonFromCsv(kSeasonHeader + c.row + "\n");
        ASSERT_FALSE(read.errors.empty()) << c.row;
        EXPECT_TRUE(read.games.empty());
        EXPECT_NE(DescribeCsvError(read.errors[0], read.header).find(c.message), std::string::npos)
            << DescribeCsvError(read.errors[0], read.header);
    }
    // A team in two divisions, a missing column, an empty line between rows.
    SeasonRead read = SeasonFromCsv(kSeasonHeader + "2025-09-01,1,regular,0,A,fbs,B,fbs,1,2,\n" +
                                    "2025-09-08,2,regular,0,B,fcs,C,fbs,1,2,\n\n" +
                                    "2025-09-15,3,regular,0,A,fbs,C,fbs,1,2,\n");
    ASSERT_EQ(read.errors.size(), 2u);
    EXPECT_EQ(DescribeCsvError(read.errors[0], read.header),
              "line 3, field 6 (home_division): \"B\" is in another division on line 2");
    EXPECT_EQ(DescribeCsvError(read.errors[1], read.header), "line 4: empty line");
    read = SeasonFromCsv("date,week,home\n");
    ASSERT_FALSE(read.errors.empty());
    EXPECT_EQ(DescribeCsvError(read.errors[0], read.header),
              "line 1: the header has no column \"season_type\"");
}

// Leap years: every fourth, but not a century unless it is a fourth one too.
TEST(Season, OnlyRealDatesAreTaken) {
    const struct {
        std::string date;
        bool real;
    } cases[] = {
        {"2024-02-29", true},  {"2000-02-29", true},  {"2025-12-31", true},  {"2023-02-29", false},
        {"1900-02-29", false}, {"2100-02-29", false}, {"2025-04-31", false}, {"2025-13-01", false},
        {"2025-00-10", false}, {"2025-01-00", false}, {"2025-1-01", false},  {"2025/01/01", false},
    };
    for (const auto& c : cases) {
        const SeasonRead read =
            SeasonFromCsv(kSeasonHeader + c.date + ",1,regular,0,A,fbs,B,fbs,1,2,\n");
        if (c.real) {
            ASSERT_TRUE(read.errors.empty())
                << c.date << ": " << DescribeCsvError(read.errors[0], read.header);
            ASSERT_EQ(read.games.size(), 1u);
            EXPECT_EQ(DateText(read.games[0].day), c.date);
        } else {
            ASSERT_EQ(read.errors.size(), 1u) << c.date;
            EXPECT_EQ(
                DescribeCsvError(read.errors[0], read.header),
                "line 2, field 1 (date): \"" + c.date + "\" is not a date written YYYY-MM-DD");
        }
    }
}

TEST(Season, MessagesShowInputWithoutAnythingThatActsOnATerminal) {
    EXPECT_EQ(EscapeForMessage("Se\xC3\xB1or", 40), "Se\xC3\xB1or");
    EXPECT_EQ(EscapeForMessage("a\x1B[2Jb\x07", 40), "a\\x1B[2Jb\\x07");
    EXPECT_EQ(EscapeForMessage("\xC2\x9B"
                               "1m",
                               40),
              "\\u009B1m");                                     // C1 CSI as UTF-8
    EXPECT_EQ(EscapeForMessage("\xFF\xC3", 40), "\\xFF\\xC3");  // not UTF-8
    EXPECT_EQ(EscapeForMessage(std::string(50, 'x'), 40), std::string(40, 'x') + "...");
}

// A round robin of four teams at neutral sites, one division, ridge 1. Scores (points scored,
// points allowed): A 28-14 B, A 21-17 C, A 35-10 D, B 24-20 C, B 17-13 D, C 27-21 D, so
//   scored S: A 84, B 55, C 64, D 44; allowed: A 41, B 61, C 66, D 79; all points P = 247.
// With one division the shrink target is the mean, and the solution has sum(off) = sum(def) = 0.
// Setting the derivatives of the squared residuals plus the penalty to zero:
//   mu:        P - 12 mu = 0                          ->  mu = 247/12 = 20.5833
//   off[i]:    S_i - 3 mu - 3 off_i - def_i = off_i   ->  4 off_i + def_i = S_i - 3 mu
//   def[i]:    A_i - 3 mu + off_i + 3 def_i = -def_i  ->  off_i + 4 def_i = 3 mu - A_i
// (using sum over the other three of def_j = -def_i, and the same for off). Solving the 2 x 2:
//   off_i = (4 S_i + A_i - 15 mu) / 15,  def_i = (15 mu - S_i - 4 A_i) / 15, with 15 mu = 308.75:
//   off: A 68.25/15 = 4.55, B -27.75/15 = -1.85, C 13.25/15 = 0.8833, D -53.75/15 = -3.5833
//   def: A 60.75/15 = 4.05, B 9.75/15 = 0.65, C -19.25/15 = -1.2833, D -51.25/15 = -3.4167
// Written (plus 25, rounded): off 30, 23, 26, 21; def 29, 26, 24, 22. The model's margin of A
// over B at a neutral site: (4.55 - 0.65) - (-1.85 - 4.05) = 9.8.
TEST(Fit, AFourTeamRoundRobinGivesTheSolutionWorkedOutByHand) {
    const std::vector<Game> games = {Played("A", 28, "B", 14), Played("A", 21, "C", 17),
                                     Played("A", 35, "D", 10), Played("B", 24, "C", 20),
                                     Played("B", 17, "D", 13), Played("C", 27, "D", 21)};
    const auto fit = FitSeason(games, {1.0, std::nullopt});
    ASSERT_TRUE(fit);
    EXPECT_FALSE(fit->ridge_chosen);
    const std::vector<double> off = {4.55, -1.85, 13.25 / 15, -53.75 / 15};
    const std::vector<double> def = {4.05, 0.65, -19.25 / 15, -51.25 / 15};
    const WrittenRatings w = RatingsToWrite(*fit, nullptr);
    ASSERT_EQ(w.records.size(), 4u);
    EXPECT_NEAR(CentredMu(*fit, w.centring), 247.0 / 12, 1e-9);
    EXPECT_EQ(fit->solution.h, 0);  // no game at home: nothing to learn a home edge from
    for (int i = 0; i < 4; ++i) {
        const int t = fit->teams.Find(std::string(1, static_cast<char>('A' + i)));
        EXPECT_NEAR(fit->solution.off[t] - w.centring.off, off[i], 1e-9) << i;
        EXPECT_NEAR(fit->solution.def[t] - w.centring.def, def[i], 1e-9) << i;
    }
    const std::vector<std::pair<int, int>> written = {{30, 29}, {23, 26}, {26, 24}, {21, 22}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(TeamName(w.records[i]).substr(0, 1), std::string(1, static_cast<char>('A' + i)));
        EXPECT_EQ(w.records[i].Offense, written[i].first) << i;
        EXPECT_EQ(w.records[i].Defense, written[i].second) << i;
    }
    const RatingsSystem system(fit->games, fit->teams);
    EXPECT_NEAR(system.PredictedMargin(fit->solution, 0), 9.8, 1e-9);
}

// The same round robin played home and away: each pair meets twice and the home team always
// scores 3 more than in the neutral game. Every team plays 3 games at home and 3 away, so the
// home edge is exactly those 3 points and the ratings are those of the neutral fit with every
// team's games doubled (ridge 2 on twice the games is the same problem as ridge 1).
TEST(Fit, AHomeAndAwayRoundRobinFindsTheHomeEdge) {
    const std::vector<Game> neutral = {Played("A", 28, "B", 14), Played("A", 21, "C", 17),
                                       Played("A", 35, "D", 10), Played("B", 24, "C", 20),
                                       Played("B", 17, "D", 13), Played("C", 27, "D", 21)};
    std::vector<Game> games;
    for (const Game& g : neutral) {
        games.push_back(Played(g.home, g.home_points + 3, g.away, g.away_points, false));
        games.push_back(Played(g.away, g.away_points + 3, g.home, g.home_points, false));
    }
    const auto fit = FitSeason(games, {2.0, std::nullopt});
    const auto base = FitSeason(neutral, {1.0, std::nullopt});
    ASSERT_TRUE(fit && base);
    EXPECT_NEAR(fit->solution.h, 3, 1e-9);
    const Centring c = CentreOn(*fit, {0, 1, 2, 3}), cb = CentreOn(*base, {0, 1, 2, 3});
    EXPECT_NEAR(CentredMu(*fit, c), 247.0 / 12, 1e-9);
    for (const std::string team : {"A", "B", "C", "D"}) {
        const int t = fit->teams.Find(team), tb = base->teams.Find(team);
        EXPECT_NEAR(fit->solution.off[t] - c.off, base->solution.off[tb] - cb.off, 1e-9);
        EXPECT_NEAR(fit->solution.def[t] - c.def, base->solution.def[tb] - cb.def, 1e-9);
    }
}

TEST(Fit, FlagsCountCoversOfTheSituationWithoutNeutralSitesOrPickEms) {
    // H is at home as favourite (spread < 0) against V: covers when margin + spread > 0.
    std::vector<Game> games = {
        Played("H", 30, "V", 20, false, -7),   // H covers (HF), V fails (RD)
        Played("H", 30, "V", 20, false, -7),   // again
        Played("H", 30, "V", 20, false, -7),   // third: HF 3-0
        Played("H", 27, "V", 20, false, -7),   // push
        Played("H", 30, "V", 20, true, -7),    // neutral: not counted
        Played("H", 30, "V", 20, false, 0),    // pick 'em: not counted
        Played("H", 30, "V", 20, false),       // no line: not counted
        Played("V", 10, "H", 20, false, 3.5),  // V home dog fails (HD), H road favourite covers
        Played("V", 21, "H", 20, false, 3.5),  // V covers as home dog, H fails as RF
        Played("V", 17, "H", 20, false, 3.5),  // V covers (lost by 3 < 3.5)
        Played("V", 14, "H", 20, false, 3.5),  // V fails
    };
    const auto fit = FitSeason(games, {1.0, std::nullopt});
    ASSERT_TRUE(fit);
    const auto& h = fit->covers[fit->teams.Find("H")].by_situation;
    const auto& v = fit->covers[fit->teams.Find("V")].by_situation;
    EXPECT_EQ(std::tie(h[kHomeFavourite].covers, h[kHomeFavourite].fails, h[kHomeFavourite].pushes),
              std::make_tuple(3, 0, 1));
    EXPECT_EQ(std::tie(v[kRoadDog].covers, v[kRoadDog].fails), std::make_tuple(0, 3));
    EXPECT_EQ(std::tie(v[kHomeDog].covers, v[kHomeDog].fails), std::make_tuple(2, 2));
    EXPECT_EQ(std::tie(h[kRoadFavourite].covers, h[kRoadFavourite].fails), std::make_tuple(2, 2));
    const Centring c = CentreOn(*fit, {0, 1});
    const TeamRecord hr = RecordOf(*fit, fit->teams.Find("H"), c);
    const TeamRecord vr = RecordOf(*fit, fit->teams.Find("V"), c);
    EXPECT_EQ(std::vector<int>({hr.HF, hr.HD, hr.RD, hr.RF}), std::vector<int>({1, 0, 0, 0}));
    EXPECT_EQ(std::vector<int>({vr.HF, vr.HD, vr.RD, vr.RF}), std::vector<int>({0, 0, 0, 0}));
    // At least 3 covers, and more covers than fails: 3-2 is a flag, 2-1 and 3-3 are not.
    EXPECT_EQ(Flag({3, 2, 0}), 1);
    EXPECT_EQ(Flag({2, 1, 4}), 0);
    EXPECT_EQ(Flag({3, 3, 0}), 0);
}

TEST(Fit, ThroughUsesOnlyTheGamesBeforeTheDate) {
    std::vector<Game> games = {Played("A", 28, "B", 14), Played("A", 21, "C", 17),
                               Played("B", 40, "C", 0)};
    games[2].day = 20007;
    const auto fit = FitSeason(games, {1.0, 20007});
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->games.size(), 2u);
    EXPECT_FALSE(FitSeason(games, {1.0, 20000}).has_value());
}

TEST(Fit, SelectionTakesEveryFbsTeamThenTheFcsTeamsWithMostGames) {
    SeasonFit fit;
    const struct {
        const char* name;
        Division division;
        int games;
        double strength;
    } teams[] = {{"zeta", Division::Fbs, 1, 0},   {"Beta", Division::Fcs, 5, 0},
                 {"alpha", Division::Fcs, 5, 1},  {"Gamma", Division::Fcs, 5, 1},
                 {"Delta", Division::Fcs, 9, -9}, {"Omega", Division::Fcs, 2, 50}};
    for (const auto& t : teams) {
        fit.teams.index.emplace(t.name, static_cast<int>(fit.teams.names.size()));
        fit.teams.names.push_back(t.name);
        fit.teams.division.push_back(t.division);
        fit.teams.games.push_back(t.games);
        fit.solution.off.push_back(t.strength);
        fit.solution.def.push_back(0);
    }
    // zeta (FBS), Delta (most games), then of the three with 5 the stronger two, alpha before
    // Gamma by name; sorted by name ignoring case.
    std::vector<std::string> chosen;
    for (const int i : SelectTeams(fit, 4)) chosen.push_back(fit.teams.names[i]);
    EXPECT_EQ(chosen, (std::vector<std::string>{"alpha", "Delta", "Gamma", "zeta"}));
}

TEST(Fit, OrderKeepsTheRecordsOfAnExistingFile) {
    const std::vector<Game> games = {Played("A", 28, "B", 14), Played("A", 21, "C", 17),
                                     Played("B", 24, "C", 20)};
    const auto fit = FitSeason(games, {1.0, std::nullopt});
    ASSERT_TRUE(fit);
    std::vector<TeamRecord> order(3);
    SetTeamName(order[0], "c");  // case is ignored, the file's spelling kept
    SetTeamName(order[1], "Mine");
    order[1].Offense = 77;
    order[1].HF = 5;
    SetTeamName(order[2], "A");
    const WrittenRatings w = RatingsToWrite(*fit, &order);
    ASSERT_EQ(w.records.size(), 3u);
    EXPECT_EQ(TeamName(w.records[0]).substr(0, 2), "c ");
    EXPECT_EQ(w.records[1], order[1]);
    EXPECT_EQ(w.kept, std::vector<std::size_t>{1});
    EXPECT_EQ(w.fitted[2], fit->teams.Find("A"));
    // Centred on the two written teams.
    EXPECT_EQ(w.records[0].Offense + w.records[2].Offense, 50);
}

// The bundled ratings file is the fit of the bundled season.
TEST(Fit, TheBundledSeasonGivesBackTheBundledRatings) {
    const std::string dir = std::string(GRIDTIP_SOURCE_DIR) + "/data/";
    const SeasonRead season = SeasonFromCsv(Slurp(dir + "seasons/season_2025.csv"));
    ASSERT_TRUE(season.errors.empty());
    ASSERT_EQ(season.games.size(), 1625u);
    const CsvImport bundled = TeamsFromCsv(Slurp(dir + "teams.csv"));
    ASSERT_TRUE(bundled.errors.empty());

    const auto fit = FitSeason(season.games, {});
    ASSERT_TRUE(fit);
    EXPECT_TRUE(fit->ridge_chosen);
    EXPECT_EQ(fit->cv.lambda, 0.5);
    const WrittenRatings w = RatingsToWrite(*fit, nullptr);
    EXPECT_NEAR(CentredMu(*fit, w.centring), 25.27, 0.005);
    EXPECT_NEAR(fit->solution.h, 2.69, 0.005);
    ASSERT_EQ(w.records.size(), bundled.records.size());
    int differ = 0;
    for (std::size_t i = 0; i < w.records.size(); ++i) {
        const TeamRecord& got = w.records[i];
        const TeamRecord& want = bundled.records[i];
        ASSERT_EQ(TeamName(got), TeamName(want)) << i;
        EXPECT_LE(std::abs(got.Offense - want.Offense), 1) << TeamName(want);
        EXPECT_LE(std::abs(got.Defense - want.Defense), 1) << TeamName(want);
        EXPECT_EQ(std::vector<int>({got.HF, got.HD, got.RD, got.RF}),
                  std::vector<int>({want.HF, want.HD, want.RD, want.RF}))
            << TeamName(want);
        differ += got.Offense != want.Offense || got.Defense != want.Defense;
    }
    // Measured: not one rating differs.
    EXPECT_EQ(differ, 0);
    const FitQuality q = MeasureFit(*fit, w);
    EXPECT_EQ(q.games_with_line, 1597u);
    EXPECT_NEAR(q.cross_validated_mae, 11.8, 0.05);
    EXPECT_NEAR(q.spread_mae, 11.9, 0.05);
}

// The folds of the cross-validation solved by conjugate gradients choose the ridge the
// elimination chooses, from the same errors, on a full season and on a short one.
TEST(Fit, CrossValidationByGradientsChoosesWhatTheEliminationChooses) {
    const std::string dir = std::string(GRIDTIP_SOURCE_DIR) + "/data/seasons/";
    for (const char* year : {"2025", "2020"}) {
        const SeasonRead season = SeasonFromCsv(Slurp(dir + "season_" + year + ".csv"));
        ASSERT_TRUE(season.errors.empty());
        FitOptions options;
        options.cross_validation = FitSolver::Elimination;
        const auto reference = FitSeason(season.games, options);
        options.cross_validation = FitSolver::Iterative;
        const auto iterative = FitSeason(season.games, options);
        ASSERT_TRUE(reference && iterative);
        EXPECT_EQ(iterative->cv.lambda, reference->cv.lambda) << year;
        ASSERT_EQ(iterative->cv.mae.size(), reference->cv.mae.size());
        for (std::size_t c = 0; c < reference->cv.mae.size(); ++c) {
            EXPECT_NEAR(iterative->cv.mae[c], reference->cv.mae[c], 1e-9) << year << " " << c;
        }
        ASSERT_EQ(iterative->cv.held_out_margin.size(), season.games.size());
        for (std::size_t k = 0; k < season.games.size(); ++k) {
            EXPECT_NEAR(iterative->cv.held_out_margin[k], reference->cv.held_out_margin[k], 1e-7)
                << year << " " << k;
        }
    }
}

}  // namespace
}  // namespace gt
