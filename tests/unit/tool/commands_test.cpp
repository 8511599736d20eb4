// What every command of gridtip-ratings shares through the runner: no output is one of the
// inputs, "-" for the standard streams, file names escaped in every message, numeric options
// checked the same way, and a standard output that fails is a failure.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.hpp"
#include "engine/season_file.hpp"
#include "ratings/ratings_csv.hpp"
#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;
using test::File;
using test::Ran;
using test::RunCommand;
using test::Slurp;
using test::Spit;
using test::ToolDir;

const std::string kSeason =
    "date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
    "away_points,spread\n"
    "2025-09-06,1,regular,0,Army,fbs,Navy,fbs,21,14,-3\n"
    "2025-09-13,2,regular,0,Navy,fbs,Army,fbs,10,17,2.5\n";

std::string Ratings() {
    const CsvImport parsed =
        TeamsFromCsv("name,offense,defense,hf,hd,rd,rf\nArmy,30,25,1,0,0,1\nNavy,20,28,0,1,1,0\n");
    return RecordsToBytes(parsed.records);
}

ToolPath Csv(const std::string& name) {
    return ToolPath::CsvInput(name);
}

// The directory's files and their contents, to show that nothing was written.
std::vector<std::pair<std::string, std::string>> Contents(const ToolDir& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string& name : dir.Names()) files.emplace_back(name, Slurp(dir / name));
    return files;
}

TEST(OutputIsNoInput, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsWritten) {
    ToolDir dir;
    Spit(dir / "s.csv", kSeason);
    Spit(dir / "x.DAT", Ratings());
    Spit(dir / "t.csv", TeamsToCsv(RecordsFromBytes(Ratings())));
    fs::create_symlink(dir / "s.csv", dir / "link.csv");
    fs::create_hard_link(dir / "s.csv", dir / "hard.csv");
    fs::create_hard_link(dir / "x.DAT", dir / "hard.DAT");
    struct Case {
        ToolCommand command;
        std::string refusal;
    };
    const std::string dot = dir.Path() + "/./s.csv";
    const std::vector<Case> cases = {
        {FitCommand({.seasons = {Csv(dir / "s.csv")}, .dat = File(dir / "s.csv")}),
         dir / "s.csv" + " is the same file as the input " + dir / "s.csv"},
        {FitCommand({.seasons = {Csv(dir / "s.csv")}, .dat = File(dot)}),
         dot + " is the same file as the input " + dir / "s.csv"},
        {FitCommand({.seasons = {Csv(dir / "link.csv")}, .dat = File(dir / "s.csv")}),
         dir / "s.csv" + " is the same file as the input " + dir / "link.csv"},
        {FitCommand({.seasons = {Csv(dir / "s.csv")}, .dat = File(dir / "hard.csv")}),
         dir / "hard.csv" + " is the same file as the input " + dir / "s.csv"},
        {ExportCommand({.dat = File(dir / "x.DAT"), .csv = ToolPath::CsvOutput(dir / "x.DAT")}),
         dir / "x.DAT" + " is the same file as the input " + dir / "x.DAT"},
        {ExportCommand({.dat = File(dir / "hard.DAT"), .csv = ToolPath::CsvOutput(dir / "x.DAT")}),
         dir / "x.DAT" + " is the same file as the input " + dir / "hard.DAT"},
        {ImportCommand({.csv = Csv(dir / "t.csv"), .dat = File(dir / "t.csv")}),
         dir / "t.csv" + " is the same file as the input " + dir / "t.csv"},
    };
    const auto before = Contents(dir);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Ran ran = RunCommand(cases[i].command);
        EXPECT_EQ(ran.status, 2) << i << ": " << ran.err;
        EXPECT_EQ(ran.err, "gridtip-ratings: " + cases[i].refusal +
                               "; nothing was written (name another output)\nTry "
                               "'gridtip-ratings --help' or 'gridtip-ratings " +
                               cases[i].command.name + " --help'.\n")
            << i;
        EXPECT_EQ(ran.out, "") << i;
        EXPECT_EQ(Contents(dir), before) << i;
    }
}

TEST(OutputIsNoInput, AMissingOutputOrARefitInPlaceIsWritten) {
    ToolDir dir;
    Spit(dir / "s.csv", kSeason);
    Spit(dir / "mine.DAT", Ratings());
    // A missing output matches nothing, even where a link to it exists.
    fs::create_symlink(dir / "new.DAT", dir / "alias.DAT");
    Ran ran =
        RunCommand(FitCommand({.seasons = {Csv(dir / "s.csv")}, .dat = File(dir / "new.DAT")}));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(Slurp(dir / "new.DAT").size(), 2 * 36u);
    // --order names the file to refit and keep in its order: replacing it is the point.
    ran = RunCommand(FitCommand({.seasons = {Csv(dir / "s.csv")},
                                 .dat = File(dir / "mine.DAT"),
                                 .order = File(dir / "mine.DAT")}));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Wrote 2 records to " + dir / "mine.DAT"), std::string::npos);
    // Not so the season file, whatever --order says.
    ran = RunCommand(FitCommand({.seasons = {Csv(dir / "s.csv")},
                                 .dat = File(dir / "s.csv"),
                                 .order = File(dir / "mine.DAT")}));
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(Slurp(dir / "s.csv"), kSeason);
}

// Runs a command with the process's standard output on a file, as `>> FILE` would put it, or
// on what it was when to is empty.
Ran RunWithStandardOutputOn(const ToolCommand& command, const std::string& to,
                            const std::function<ToolPath()>& user_ratings = {}) {
    int fd = -1, saved = -1;
    if (!to.empty()) {
        fd = ::open(to.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        saved = ::dup(STDOUT_FILENO);
        if (fd < 0 || saved < 0 || ::dup2(fd, STDOUT_FILENO) < 0) {
            ADD_FAILURE() << "cannot put the standard output on " << to;
        }
    }
    std::istringstream in;
    std::ostringstream out, err;
    ToolContext context{in, out, err};
    context.user_ratings = user_ratings;
    Ran ran;
    ran.status = RunToolCommand(command, context);
    if (saved >= 0) {
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    if (fd >= 0) ::close(fd);
    ran.out = out.str();
    ran.err = err.str();
    return ran;
}

// No two outputs of a command are one file, nor is the standard output a file the command
// reads or updates; every case is refused before anything is written.
TEST(OutputIsNoInput, NoTwoOutputsAreOneFileAndTheStandardOutputIsNoneOfTheFiles) {
    ToolDir dir;
    Spit(dir / "s.csv", kSeason);
    Spit(dir / "x.DAT", Ratings());
    Spit(dir / "y.DAT", Ratings());
    Spit(dir / "mine.DAT", Ratings());
    Spit(dir / "b.csv", "old bets\n");
    fs::create_symlink(dir / "b.csv", dir / "b-link.csv");
    fs::create_hard_link(dir / "b.csv", dir / "b-hard.csv");
    const auto backtest = [&](const std::string& bets, const std::string& svg) {
        return BacktestCommand({.seasons = {Csv(dir / "s.csv")},
                                .from_week = 1,
                                .bets = ToolPath::CsvOutput(bets),
                                .svg = ToolPath::CsvOutput(svg)});
    };
    const auto user = [&] { return ToolPath::File(dir / "mine.DAT"); };
    struct Case {
        const char* what;
        ToolCommand command;
        std::string standard_output;  // the file it is on, if any
        std::string refusal;
    };
    const std::string out = "(standard output)";
    const std::vector<Case> cases = {
        {"bets and picture on one new file", backtest(dir / "same.csv", dir / "same.csv"), "",
         dir / "same.csv" + " is the same file as the output " + dir / "same.csv"},
        {"one new file by two names", backtest(dir / "same.csv", dir.Path() + "/./same.csv"), "",
         dir.Path() + "/./same.csv is the same file as the output " + dir / "same.csv"},
        {"an existing file and a link to it", backtest(dir / "b.csv", dir / "b-link.csv"), "",
         dir / "b-link.csv" + " is the same file as the output " + dir / "b.csv"},
        {"an existing file and a hard link", backtest(dir / "b-hard.csv", dir / "b.csv"), "",
         dir / "b.csv" + " is the same file as the output " + dir / "b-hard.csv"},
        {"the report onto the bets", backtest(dir / "b.csv", dir / "p.svg"), dir / "b.csv",
         dir / "b.csv" + " is the same file as the output " + out},
        {"the report onto the ratings written",
         FitCommand({.seasons = {Csv(dir / "s.csv")}, .dat = File(dir / "y.DAT")}), dir / "y.DAT",
         dir / "y.DAT" + " is the same file as the output " + out},
        {"the report onto the file --order updates",
         FitCommand({.seasons = {Csv(dir / "s.csv")},
                     .dat = File(dir / "y.DAT"),
                     .order = File(dir / "x.DAT")}),
         dir / "x.DAT", out + " is the same file as the input " + dir / "x.DAT"},
        {"the report onto a refit in place",
         FitCommand({.seasons = {Csv(dir / "s.csv")},
                     .dat = File(dir / "x.DAT"),
                     .order = File(dir / "x.DAT")}),
         dir / "x.DAT", out + " is the same file as the input " + dir / "x.DAT"},
        {"the report onto the user's backup", FitCommand({.seasons = {Csv(dir / "s.csv")}}),
         dir / "mine.DAT.bak", dir / "mine.DAT.bak" + " is the same file as the output " + out},
        {"the report onto the user's ratings", FitCommand({.seasons = {Csv(dir / "s.csv")}}),
         dir / "mine.DAT", dir / "mine.DAT" + " is the same file as the output " + out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.standard_output.empty() && !fs::exists(c.standard_output)) {
            Spit(c.standard_output, Ratings());
        }
        const auto before = Contents(dir);
        const Ran ran = RunWithStandardOutputOn(c.command, c.standard_output, user);
        EXPECT_EQ(ran.status, 2) << ran.err;
        EXPECT_EQ(ran.err, "gridtip-ratings: " + c.refusal +
                               "; nothing was written (name another output)\nTry "
                               "'gridtip-ratings --help' or 'gridtip-ratings " +
                               c.command.name + " --help'.\n");
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(Contents(dir), before);
        if (!c.standard_output.empty() && c.standard_output.ends_with(".bak")) {
            fs::remove(c.standard_output);
        }
    }
    // Outputs apart are written.
    const Ran ran = RunCommand(backtest(dir / "b.csv", dir / "p.svg"));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(fs::exists(dir / "p.svg"));
    EXPECT_NE(Slurp(dir / "b.csv"), "old bets\n");
}

TEST(OutputIsNoInput, BytesAfterTheLastWholeRecordOfTheOrderAreCountedInTheWarning) {
    ToolDir dir;
    Spit(dir / "s.csv", kSeason);
    for (const auto& [extra, words] : std::vector<std::pair<std::string, std::string>>{
             {"x", "1 byte is not a whole record and is"},
             {"xyz", "3 bytes are not a whole record and are"}}) {
        Spit(dir / "order.DAT", Ratings() + extra);
        const Ran ran = RunCommand(FitCommand({.seasons = {Csv(dir / "s.csv")},
                                               .dat = File(dir / "new.DAT"),
                                               .order = File(dir / "order.DAT")}));
        EXPECT_EQ(ran.status, 0) << ran.err;
        EXPECT_EQ(ran.err, "gridtip-ratings: warning: " + dir / "order.DAT" + ": the last " +
                               words + " not written\n");
    }
}

TEST(StandardStreams, ADashIsTheStandardInputOrOutputWhereACsvIsReadOrWritten) {
    ToolDir dir;
    Spit(dir / "x.DAT", Ratings());
    const std::string csv = TeamsToCsv(RecordsFromBytes(Ratings()));

    Ran ran =
        RunCommand(ExportCommand({.dat = File(dir / "x.DAT"), .csv = ToolPath::CsvOutput("-")}));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, csv);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"x.DAT"}));

    ran = RunCommand(ImportCommand({.csv = Csv("-"), .dat = File(dir / "y.DAT")}), csv);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(Slurp(dir / "y.DAT"), Ratings());

    ran = RunCommand(FitCommand({.seasons = {Csv("-")}, .dat = File(dir / "fit.DAT")}), kSeason);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Fitted on 2 games of 2 teams"), std::string::npos) << ran.out;

    ran = RunCommand(BacktestCommand({.seasons = {Csv("-")}, .from_week = 1}), kSeason);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("(standard input)"), std::string::npos) << ran.out;

    ran = RunCommand(SlateCommand({.dat = File(dir / "x.DAT"), .games = Csv("-"), .csv = true}),
                     "home,away,spread\nArmy,Navy,-3\n");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("Navy at Army"), std::string::npos) << ran.out;

    // A fault in the standard input is named as such, with its line and field.
    ran = RunCommand(ImportCommand({.csv = Csv("-"), .dat = File(dir / "y.DAT")}),
                     "name,offense,defense,hf,hd,rd,rf\nArmy,x,1,0,0,0,0\n");
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err,
              "(standard input): line 2, field 2 (offense): \"x\" is not a whole number\n"
              "gridtip-ratings: " +
                  dir / "y.DAT" + " was not changed\n");
    // So is an input past the bound.
    ran = RunCommand(ImportCommand({.csv = Csv("-"), .dat = File(dir / "y.DAT")}),
                     std::string(kMaxTeamsCsvBytes + 1, 'x'));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err.rfind("gridtip-ratings: (standard input): more than 8388608 bytes is too "
                            "long; a ratings CSV is at most 8388608 bytes",
                            0),
              0u)
        << ran.err;
    EXPECT_EQ(Slurp(dir / "y.DAT"), Ratings());
}

TEST(StandardStreams, ARatingsFileIsAlwaysNamed) {
    for (const ToolCommand& command :
         {CheckCommand({.dat = File("-")}), ExportCommand({.dat = File("-")}),
          ImportCommand({.csv = Csv("-"), .dat = File("-")}),
          FitCommand({.seasons = {Csv("-")}, .dat = File("x.DAT"), .order = File("-")})}) {
        const Ran ran = RunCommand(command, "name,offense,defense,hf,hd,rd,rf\n");
        EXPECT_EQ(ran.status, 2) << command.name;
        EXPECT_EQ(ran.err.rfind("gridtip-ratings: \"-\" names the standard input or output only "
                                "for a CSV file; a ratings file is named (./- for one called -)",
                                0),
                  0u)
            << ran.err;
    }
}

// The backtest's report is on the standard output, so its bets and its picture go to files;
// a file called - is named as a path.
TEST(StandardStreams, ABacktestWritesItsBetsAndPictureToFilesOnly) {
    ToolDir dir;
    Spit(dir / "s.csv", kSeason);
    const std::vector<std::pair<BacktestCommandOptions, std::string>> refused = {
        {{.seasons = {Csv(dir / "s.csv")}, .bets = ToolPath::CsvOutput("-")},
         "\"-\" for --bets is refused: the bets would be mixed with the report"},
        {{.seasons = {Csv(dir / "s.csv")}, .svg = ToolPath::CsvOutput("-")},
         "\"-\" for --svg is refused: the picture would be mixed with the report"},
    };
    for (const auto& [options, problem] : refused) {
        const Ran ran = RunCommand(BacktestCommand(options));
        EXPECT_EQ(ran.status, 2) << problem;
        EXPECT_EQ(ran.out, "");
        EXPECT_EQ(ran.err, "gridtip-ratings: " + problem +
                               " on the standard output; name a file (./- for one called -)\n"
                               "Try 'gridtip-ratings --help' or 'gridtip-ratings backtest "
                               "--help'.\n");
    }
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"s.csv"}));

    const Ran ran = RunCommand(BacktestCommand({.seasons = {Csv(dir / "s.csv")},
                                                .from_week = 1,
                                                .bets = ToolPath::CsvOutput(dir / "-"),
                                                .svg = ToolPath::CsvOutput(dir / "b.svg")}));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("s.csv"), std::string::npos) << ran.out;
    EXPECT_EQ(Slurp(dir / "-").rfind("date,season,week,", 0), 0u);
    EXPECT_NE(Slurp(dir / "b.svg").find("<svg"), std::string::npos);
}

TEST(StandardStreams, TheStandardInputIsReadForOneInputAtMost) {
    const Ran ran = RunCommand(SeasonCommand({.games = Csv("-"), .lines = Csv("-")}), kSeason);
    EXPECT_EQ(ran.status, 2);
    EXPECT_EQ(ran.err.rfind("gridtip-ratings: \"-\" is given for two inputs; the standard input "
                            "can be only one of them\n",
                            0),
              0u)
        << ran.err;
    EXPECT_EQ(ran.out, "");
}

// Nothing a file name holds reaches the terminal raw, whatever the message.
TEST(EscapedNames, EveryMessageShowsAFileNameEscaped) {
    ToolDir dir;
    const std::string esc = "\x1B]0;owned\x07";
    const std::string shown = "\\x1B]0;owned\\x07";
    Spit(dir / (esc + ".csv"), kSeason);
    Spit(dir / (esc + "bad.csv"), kSeason + "2025-09-20,3,regular,0,Army,fbs,Navy,fbs,x,1,\n");
    Spit(dir / (esc + ".DAT"), Ratings());
    Spit(dir / (esc + "games.csv"), "home,away,spread\nArmy,Nowhere,-3\nArmy,Navy,x\n");
    struct Case {
        ToolCommand command;
        std::string message;  // in the standard output or error
    };
    const std::vector<Case> cases = {
        {FitCommand({.seasons = {Csv(dir / (esc + ".csv"))},
                     .dat = File(dir / (esc + "out.DAT")),
                     .before = 20000}),  // 2024-10-04: before every game
         "gridtip-ratings: " + dir / (shown + ".csv") + ": no game before 2024-10-04"},
        {FitCommand({.seasons = {Csv(dir / (esc + ".csv"))}, .dat = File(dir / (esc + "out.DAT"))}),
         "Wrote 2 records to " + dir / (shown + "out.DAT")},
        {FitCommand({.seasons = {Csv(dir / (esc + "bad.csv"))}, .dat = File(dir / "o.DAT")}),
         dir / (shown + "bad.csv") + ": line 4, field 9 (home_points): \"x\" is not a whole"},
        {BacktestCommand({.seasons = {Csv(dir / (esc + "bad.csv"))}}),
         dir / (shown + "bad.csv") + ": line 4, field 9 (home_points)"},
        {SlateCommand({.dat = File(dir / (esc + ".DAT")), .games = Csv(dir / (esc + "games.csv"))}),
         "gridtip-ratings: " + dir / (shown + "games.csv") +
             ": 1 game skipped, with a team not among the 195 of " + dir / (shown + ".DAT")},
        {SlateCommand({.dat = File(dir / (esc + ".DAT")), .games = Csv(dir / (esc + "games.csv"))}),
         dir / (shown + "games.csv") + ": line 3, field 3 (spread): \"x\" is not a spread"},
        {SlateCommand({.dat = File(dir / (esc + ".DAT")), .games = Csv(dir / (esc + "games.csv"))}),
         "1 fault in " + dir / (shown + "games.csv") + "; the other games"},
        {PredictCommand({.dat = File(dir / (esc + ".DAT")), .home = "Army", .visitor = "Nowhere"}),
         "gridtip-ratings: " + dir / (shown + ".DAT") + ": no team Nowhere (visitor)"},
        {CheckCommand({.dat = File(dir / (esc + ".DAT"))}), dir / (shown + ".DAT") + ": 2 records"},
        {SeasonCommand({.games = Csv(dir / (esc + "games.csv")),
                        .lines = Csv(dir / (esc + ".csv")),
                        .season = ToolPath::CsvOutput(dir / (esc + "out.csv"))}),
         dir / (shown + "games.csv") + ": line 1: the header has no column \"game_id\""},
        {SeasonCommand({.games = Csv(dir / (esc + "games.csv")),
                        .lines = Csv(dir / (esc + ".csv")),
                        .season = ToolPath::CsvOutput(dir / (esc + "out.csv"))}),
         "gridtip-ratings: " + dir / (shown + "out.csv") + " was not written"},
    };
    for (const Case& c : cases) {
        const Ran ran = RunCommand(c.command);
        const std::string both = ran.out + ran.err;
        EXPECT_NE(both.find(c.message), std::string::npos) << c.message << "\nin\n" << both;
        EXPECT_EQ(both.find('\x1B'), std::string::npos) << both;
        EXPECT_EQ(both.find('\x07'), std::string::npos) << both;
    }
}

TEST(Runner, AStandardOutputThatCannotBeWrittenIsAFailure) {
    ToolDir dir;
    Spit(dir / "x.DAT", Ratings());
    std::istringstream in;
    std::ostream closed(nullptr);  // as a closed pipe or a full disk leaves std::cout
    std::ostringstream err;
    ToolContext context{in, closed, err};
    for (const ToolCommand& command :
         {CheckCommand({.dat = File(dir / "x.DAT")}), ExportCommand({.dat = File(dir / "x.DAT")}),
          PredictCommand({.dat = File(dir / "x.DAT"), .home = "Army", .visitor = "Navy"})}) {
        err.str("");
        EXPECT_EQ(RunToolCommand(command, context), 1) << command.name;
        EXPECT_EQ(err.str(), "gridtip-ratings: cannot write to the standard output\n");
    }
}

TEST(UserRatings, ACommandNamingNoRatingsFileWorksOnTheUsersOwnFoundOnceAndOnlyWhenNeeded) {
    ToolDir dir;
    Spit(dir / "mine.DAT", Ratings());
    Spit(dir / "games.csv", "home,away,spread\nArmy,Navy,-3\n");
    std::istringstream in;
    std::ostringstream out, err;
    ToolContext context{in, out, err};
    int found = 0;
    context.user_ratings = [&] {
        ++found;
        return ToolPath::File(dir / "mine.DAT");
    };
    EXPECT_EQ(RunToolCommand(CheckCommand({}), context), 1) << err.str();  // two records
    EXPECT_NE(out.str().find(dir / "mine.DAT" + ": 2 records, 72 bytes"), std::string::npos);
    EXPECT_EQ(RunToolCommand(PredictCommand({.home = "army", .visitor = "navy"}), context), 0)
        << err.str();
    EXPECT_NE(out.str().find("Home     Army"), std::string::npos);
    EXPECT_EQ(RunToolCommand(SlateCommand({.games = Csv(dir / "games.csv"), .csv = true}), context),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Navy at Army"), std::string::npos) << out.str();
    EXPECT_EQ(found, 1);
    // A command that names its file, or needs none, never looks for the user's.
    ToolContext named{in, out, err};
    named.user_ratings = [&]() -> ToolPath { throw FileError("looked for"); };
    EXPECT_EQ(RunToolCommand(CheckCommand({.dat = File(dir / "mine.DAT")}), named), 1);
    EXPECT_EQ(
        RunToolCommand(ImportCommand({.csv = Csv(dir / "t.csv"), .dat = File(dir / "x")}), named),
        1);
    EXPECT_EQ(err.str().find("looked for"), std::string::npos) << err.str();
    // When there is none, the reason is the command's failure.
    err.str("");
    EXPECT_EQ(RunToolCommand(CheckCommand({}), named), 1);
    EXPECT_EQ(err.str(), "gridtip-ratings: looked for\n");
}

TEST(UserRatings, FitWithoutAFileNamedRefitsTheUsersOwnAndKeepsWhatItHeldBesideIt) {
    ToolDir dir;
    Spit(dir / "mine.DAT", Ratings());
    Spit(dir / "s.csv", kSeason);
    std::istringstream in;
    std::ostringstream out, err;
    ToolContext context{in, out, err};
    int found = 0;
    context.user_ratings = [&] {
        ++found;
        return ToolPath::File(dir / "mine.DAT");
    };
    EXPECT_EQ(RunToolCommand(FitCommand({.seasons = {Csv(dir / "s.csv")}}), context), 0)
        << err.str();
    EXPECT_NE(
        out.str().find("Wrote 2 records to " + dir / "mine.DAT" +
                       "\n  the ratings it held before are kept in " + dir / "mine.DAT.bak\n"),
        std::string::npos)
        << out.str();
    EXPECT_EQ(Slurp(dir / "mine.DAT.bak"), Ratings());
    EXPECT_NE(Slurp(dir / "mine.DAT"), Ratings());
    EXPECT_EQ(found, 1);

    // Without a file of the user's, the reason is the command's failure, and nothing is written.
    ToolDir empty;
    Spit(empty / "s.csv", kSeason);
    const Ran ran = RunCommand(FitCommand({.seasons = {Csv(empty / "s.csv")}}));
    EXPECT_EQ(ran.status, 1);
    EXPECT_EQ(ran.err, "gridtip-ratings: no ratings file is named, and gridtip has none\n");
    EXPECT_EQ(ran.out, "");
    EXPECT_EQ(empty.Names(), (std::set<std::string>{"s.csv"}));
}

TEST(UserRatings, TheUsersFileIsNeverWrittenThroughTheStandardOutput) {
    ToolDir dir;
    Spit(dir / "mine.DAT", Ratings());
    // The standard output appended to the user's ratings file, as `>> GTPSCF93.DAT` would.
    const int fd = ::open((dir / "mine.DAT").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    std::istringstream in;
    std::ostringstream out, err;
    ToolContext context{in, out, err};
    context.user_ratings = [&] { return ToolPath::File(dir / "mine.DAT"); };
    const int status = RunToolCommand(CheckCommand({}), context);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(fd);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.str().find("(standard output) is the same file as the input " + dir / "mine.DAT"),
              std::string::npos)
        << err.str();
    EXPECT_EQ(Slurp(dir / "mine.DAT"), Ratings());
}

TEST(NumberOptions, AValueIsADecimalNumberInRangeOrRefusedInOurOwnWords) {
    struct Case {
        const NumberOption* option;
        std::string text;
        std::optional<double> value;
        std::string problem;  // when refused
    };
    const std::string not_a_number =
        " is not a number (decimal digits, an optional sign and decimal point)";
    const std::string not_whole = " is not a whole number (decimal digits and an optional sign)";
    const std::string ridge_range = " is out of range; it is from 0.000001 to 1000000";
    const std::string week_range = " is out of range; it is from 1 to 99";
    const std::vector<Case> cases = {
        {&kRidgeOption, "0.5", 0.5, ""},
        {&kRidgeOption, "+2", 2, ""},
        {&kRidgeOption, "0.000001", 0.000001, ""},
        {&kRidgeOption, "1000000", 1000000, ""},
        {&kRidgeOption, "nan", std::nullopt, "\"nan\"" + not_a_number},
        {&kRidgeOption, "inf", std::nullopt, "\"inf\"" + not_a_number},
        {&kRidgeOption, "-inf", std::nullopt, "\"-inf\"" + not_a_number},
        {&kRidgeOption, "1e999", std::nullopt, "\"1e999\"" + not_a_number},
        {&kRidgeOption, "1e2", std::nullopt, "\"1e2\"" + not_a_number},
        {&kRidgeOption, "0x10", std::nullopt, "\"0x10\"" + not_a_number},
        {&kRidgeOption, " 2", std::nullopt, "\" 2\"" + not_a_number},
        {&kRidgeOption, "2.", std::nullopt, "\"2.\"" + not_a_number},
        {&kRidgeOption, ".5", std::nullopt, "\".5\"" + not_a_number},
        {&kRidgeOption, "", std::nullopt, "\"\"" + not_a_number},
        {&kRidgeOption, "-1", std::nullopt, "\"-1\"" + ridge_range},
        {&kRidgeOption, "0", std::nullopt, "\"0\"" + ridge_range},
        {&kRidgeOption, "1000000.5", std::nullopt, "\"1000000.5\"" + ridge_range},
        {&kRidgeOption, "1" + std::string(400, '0'), std::nullopt, ridge_range},
        {&kWeekOption, "1", 1, ""},
        {&kWeekOption, "99", 99, ""},
        {&kWeekOption, "010", 10, ""},  // decimal, never octal
        {&kWeekOption, "0x10", std::nullopt, "\"0x10\"" + not_whole},
        {&kWeekOption, "16.0", std::nullopt, "\"16.0\"" + not_whole},
        {&kWeekOption, "1e1", std::nullopt, "\"1e1\"" + not_whole},
        {&kWeekOption, "0", std::nullopt, "\"0\"" + week_range},
        {&kWeekOption, "-0", std::nullopt, "\"-0\"" + week_range},
        {&kWeekOption, "100", std::nullopt, "\"100\"" + week_range},
        {&kPointsOption, "7.5", 7.5, ""},
        {&kPointsOption, "-3", -3, ""},
        {&kPointsOption, "99.9", 99.9, ""},
        {&kPointsOption, "100", std::nullopt,
         "\"100\" is out of range; a spread is below 100 points"},
        {&kPointsOption, "\x1B[2J", std::nullopt, "\"\\x1B[2J\"" + not_a_number},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::optional<double> value = ParseOptionNumber(c.text, *c.option, problem);
        EXPECT_EQ(value, c.value) << c.text;
        if (c.value) {
            EXPECT_EQ(problem, "") << c.text;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
        }
    }
}

// One grammar for the options and the season files: what each takes, and what neither does.
TEST(NumberOptions, DecimalTextIsDigitsWithAnOptionalSignAndFraction) {
    struct Case {
        std::string text;
        bool whole;    // taken where no fraction is allowed
        bool decimal;  // taken where one is
    };
    const std::vector<Case> cases = {
        {"0", true, true},     {"+12", true, true},     {"-007", true, true},
        {"3.5", false, true},  {"-0.25", false, true},  {"", false, false},
        {"+", false, false},   {"-", false, false},     {".5", false, false},
        {"5.", false, false},  {"1.2.3", false, false}, {"1e2", false, false},
        {"0x1", false, false}, {" 1", false, false},    {"1 ", false, false},
        {"+-1", false, false}, {"1,5", false, false},   {"\xD9\xA3", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDecimalText(c.text, false), c.whole) << c.text;
        EXPECT_EQ(IsDecimalText(c.text, true), c.decimal) << c.text;
        std::string problem;
        EXPECT_EQ(ParseDecimal(c.text, problem).has_value(), c.decimal) << c.text << problem;
    }
}

}  // namespace
}  // namespace gt
