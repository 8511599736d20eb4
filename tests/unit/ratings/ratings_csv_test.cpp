#include "ratings/ratings_csv.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/message_text.hpp"
#include "ratings/csv.hpp"
#include "tests/unit/tool/harness.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;
using test::File;
using test::Ran;
using test::RunCommand;
using test::Slurp;
using test::Spit;
using TempDir = test::ToolDir;

const std::string kHeader = "name,offense,defense,hf,hd,rd,rf\n";

std::string BundledCsv() {
    return Slurp(std::string(GRIDTIP_SOURCE_DIR) + "/data/teams.csv");
}

// A record's 36 bytes from a plain CSV line (no quotes), built without the code under test.
std::string ExpectedRecordBytes(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream s(line);
    for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
    EXPECT_EQ(fields.size(), 7u) << line;
    std::string bytes = fields[0];
    bytes.resize(24, ' ');
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const auto bits = static_cast<std::uint16_t>(std::stoi(fields[i]));
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    return bytes;
}

TeamRecord Team(std::string_view name, std::int16_t offense = 25, std::int16_t defense = 25,
                std::int16_t hf = 0, std::int16_t hd = 0, std::int16_t rd = 0,
                std::int16_t rf = 0) {
    TeamRecord r;
    SetTeamName(r, name);
    r.Offense = offense;
    r.Defense = defense;
    r.HF = hf;
    r.HD = hd;
    r.RD = rd;
    r.RF = rf;
    return r;
}

TEST(RatingsCsv, BundledCsvRoundTripsThroughTheFileFormat) {
    const std::string csv = BundledCsv();
    const CsvImport parsed = TeamsFromCsv(csv);
    ASSERT_TRUE(parsed.errors.empty()) << DescribeCsvError(parsed.errors.front());
    const std::string bytes = RecordsToBytes(parsed.records);
    EXPECT_EQ(TeamsToCsv(RecordsFromBytes(bytes)), csv);
}

TEST(RatingsCsv, BundledFileHas195RecordsInRowOrder) {
    TempDir dir;
    const std::string dat = dir / "GTPSCF93.DAT";
    const Ran imported = RunCommand(ImportCommand(
        {.csv = ToolPath::CsvInput(std::string(GRIDTIP_SOURCE_DIR) + "/data/teams.csv"),
         .dat = File(dat)}));
    ASSERT_EQ(imported.status, 0) << imported.err;
    const std::string bytes = Slurp(dat);
    ASSERT_EQ(bytes.size(), 7020u);

    std::vector<std::string> lines;
    std::stringstream s(BundledCsv());
    for (std::string line; std::getline(s, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 196u);
    EXPECT_EQ(bytes.substr(0, 36), ExpectedRecordBytes(lines[1]));
    EXPECT_EQ(bytes.substr(194 * 36, 36), ExpectedRecordBytes(lines[195]));

    const Ran checked = RunCommand(CheckCommand({.dat = File(dat)}));
    EXPECT_EQ(checked.status, 0) << checked.out;
}

TEST(RatingsCsv, NameWithCommaQuotesAndCp437CharacterRoundTrips) {
    const std::string name = "Se\xC3\xB1or \"Q\", Jr.";  // UTF-8 n with tilde
    const std::string line = "\"Se\xC3\xB1or \"\"Q\"\", Jr.\",31,-4,1,0,1,0\n";
    const CsvImport parsed = TeamsFromCsv(kHeader + line);
    ASSERT_TRUE(parsed.errors.empty()) << DescribeCsvError(parsed.errors.front());
    ASSERT_EQ(parsed.records.size(), 1u);
    std::string stored = "Se\xA4or \"Q\", Jr.";  // 0xA4 is the CP437 n with tilde
    stored.resize(24, ' ');
    EXPECT_EQ(TeamName(parsed.records[0]), stored);
    EXPECT_EQ(parsed.records[0], Team(stored, 31, -4, 1, 0, 1, 0));
    EXPECT_EQ(CsvTeamName(parsed.records[0]), name);
    EXPECT_EQ(TeamsToCsv(parsed.records), kHeader + line);
}

TEST(RatingsCsv, EveryByteOfANameSurvivesExportAndImport) {
    // All 255 non-NUL bytes, spread over names, plus a NUL inside a name.
    std::vector<TeamRecord> records;
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (std::size_t at = 0; at < all.size(); at += 24) records.push_back(Team(all.substr(at, 24)));
    records.push_back(Team(std::string("A\0B", 3)));
    const std::string bytes = RecordsToBytes(records);

    const CsvImport back = TeamsFromCsv(TeamsToCsv(RecordsFromBytes(bytes)));
    ASSERT_TRUE(back.errors.empty()) << DescribeCsvError(back.errors.front());
    EXPECT_EQ(RecordsToBytes(back.records), bytes);
}

TEST(RatingsCsv, TrailingBlanksAndNulsAreDroppedAndComeBackAsBlanks) {
    TeamRecord nul_padded;  // never written: 24 NULs
    TeamRecord ends_in_nuls = Team("Yale");
    for (std::size_t i = 4; i < 24; ++i) ends_in_nuls.Team[i] = '\0';
    const std::vector<TeamRecord> records = {nul_padded, ends_in_nuls, Team("Yale   ")};
    const std::string csv = TeamsToCsv(records);
    EXPECT_EQ(csv, kHeader + ",0,0,0,0,0,0\nYale,25,25,0,0,0,0\nYale,25,25,0,0,0,0\n");

    const CsvImport back = TeamsFromCsv(csv);
    ASSERT_TRUE(back.errors.empty());
    ASSERT_EQ(back.records.size(), 3u);
    EXPECT_EQ(TeamName(back.records[0]), std::string(24, ' '));
    EXPECT_EQ(back.records[1], Team("Yale"));
    EXPECT_EQ(back.records[2], Team("Yale"));
}

TEST(RatingsCsv, FieldsAreQuotedOnlyWhereCsvNeedsIt) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Texas A&M", "Texas A&M"},
        {"", ""},
        {"Miami (OH)", "Miami (OH)"},
        {"A, B", "\"A, B\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {" Lead", "\" Lead\""},
        {"Trail ", "\"Trail \""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
    };
    for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

TEST(RatingsCsv, ALineQuotesEachFieldAsItNeedsAndEndsWithALineFeed) {
    EXPECT_EQ(CsvLine({"2025", "A, B", "", "-3.5"}), "2025,\"A, B\",,-3.5\n");
    EXPECT_EQ(CsvLine({""}), "\n");
    EXPECT_EQ(CsvLine(std::vector<std::string>{"say \"hi\"", " x", "7"}),
              "\"say \"\"hi\"\"\",\" x\",7\n");
    EXPECT_EQ(CsvLine(std::vector<std::string>{}), "\n");
}

TEST(RatingsCsv, AcceptsWhatItShould) {
    struct Case {
        std::string csv;
        TeamRecord record;
    };
    const std::string e24 = [] {
        std::string s;
        for (int i = 0; i < 24; ++i) s += "\xC3\xA9";  // 24 characters, 48 UTF-8 bytes
        return s;
    }();
    const std::vector<Case> cases = {
        {kHeader + "Southeast Missouri State,1,2,0,1,0,1\n",
         Team("Southeast Missouri State", 1, 2, 0, 1, 0, 1)},
        {kHeader + e24 + ",1,1,1,1,1,1\n", Team(std::string(24, '\x82'), 1, 1, 1, 1, 1, 1)},
        {kHeader + "A,+3,-32768,32767,007,-0,0", Team("A", 3, -32768, 32767, 7, 0, 0)},
        {"name,offense,defense,hf,hd,rd,rf\r\nA,1,2,3,4,5,6\r\n", Team("A", 1, 2, 3, 4, 5, 6)},
        {"\xEF\xBB\xBF" + kHeader + "A,1,2,3,4,5,6\n", Team("A", 1, 2, 3, 4, 5, 6)},
        {"NAME,Offense,DEFENSE,HF,HD,RD,RF\n,0,0,0,0,0,0\n", Team("", 0, 0)},
    };
    for (const Case& c : cases) {
        const CsvImport parsed = TeamsFromCsv(c.csv);
        ASSERT_TRUE(parsed.errors.empty()) << c.csv << DescribeCsvError(parsed.errors.front());
        ASSERT_EQ(parsed.records.size(), 1u) << c.csv;
        EXPECT_EQ(parsed.records[0], c.record) << c.csv;
    }
}

struct BadCase {
    std::string label;
    std::string csv;
    std::string where;  // "line L, field F (name)" or "line L"
    std::string what;   // a part of the message
};

std::vector<BadCase> BadCases() {
    const std::string ok = "Good,1,2,0,0,0,0\n";
    return {
        {"name of 25", kHeader + ok + std::string(25, 'x') + ",1,2,0,0,0,0\n",
         "line 3, field 1 (name)", "the name has 25 characters; at most 24 fit"},
        {"character CP437 lacks", kHeader + "Caf\xE2\x82\xAC,1,2,0,0,0,0\n",
         "line 2, field 1 (name)", "\"\xE2\x82\xAC\" (U+20AC) is not a character of code page 437"},
        {"not UTF-8", kHeader + "Caf\xE9,1,2,0,0,0,0\n", "line 2, field 1 (name)",
         "not valid UTF-8"},
        {"control character", kHeader + "Tab\there,1,2,0,0,0,0\n", "line 2, field 1 (name)",
         "control character U+0009"},
        {"C1 control character",
         kHeader + "\xC2\x9B"
                   "31m,1,2,0,0,0,0\n",
         "line 2, field 1 (name)", "the control character U+009B is not allowed in a name"},
        {"C1 control in a rating", kHeader + "A,1\xC2\x9B,2,0,0,0,0\n", "line 2, field 2 (offense)",
         "\"1\\u009B\" is not a whole number"},
        {"rating too big", kHeader + "A,32768,2,0,0,0,0\n", "line 2, field 2 (offense)",
         "\"32768\" is out of range"},
        {"rating too small", kHeader + "A,1,2,0,0,0,-32769\n", "line 2, field 7 (rf)",
         "\"-32769\" is out of range"},
        {"huge rating", kHeader + "A,1,99999999999999999999999,0,0,0,0\n",
         "line 2, field 3 (defense)", "is out of range"},
        {"decimal", kHeader + "A,1,2,0.5,0,0,0\n", "line 2, field 4 (hf)",
         "\"0.5\" is not a whole number"},
        {"exponent", kHeader + "A,1,2,0,1e2,0,0\n", "line 2, field 5 (hd)",
         "\"1e2\" is not a whole number"},
        {"word", kHeader + "A,1,2,0,0,abc,0\n", "line 2, field 6 (rd)",
         "\"abc\" is not a whole number"},
        {"sign alone", kHeader + "A,-,2,0,0,0,0\n", "line 2, field 2 (offense)",
         "\"-\" is not a whole number"},
        {"blank before", kHeader + "A,1, 2,0,0,0,0\n", "line 2, field 3 (defense)",
         "\" 2\" has blanks around the number"},
        {"empty rating", kHeader + "A,1,2,0,0,0,\n", "line 2, field 7 (rf)", "empty"},
        {"six fields", kHeader + ok + "A,1,2,0,0,0\n", "line 3, field 7 (rf)",
         "missing; a row has 7 fields"},
        {"eight fields", kHeader + "Texas A&M, CC,1,2,0,0,0,0\n", "line 2, field 8",
         "one field too many"},
        {"missing header", "Abilene Christian,22,19,1,1,0,0\n", "line 1, field 1 (name)",
         "the header line name,offense,defense,hf,hd,rd,rf is missing"},
        {"wrong header field", "name,offense,defence,hf,hd,rd,rf\n" + ok,
         "line 1, field 3 (defense)", "\"defence\" where \"defense\" belongs"},
        {"empty file", "", "line 1", "the file is empty"},
        {"unterminated quote", kHeader + ok + "\"Open,1,2,0,0,0,0\nB,1,2,0,0,0,0\n",
         "line 3, field 1 (name)", "never closed"},
        {"quote inside a field", kHeader + "Say \"Q\",1,2,0,0,0,0\n", "line 2, field 1 (name)",
         "a quote in a field that does not begin with one"},
        {"text after a quote", kHeader + "\"Q\"x,1,2,0,0,0,0\n", "line 2, field 1 (name)",
         "text after the closing quote"},
        {"empty line", kHeader + ok + "\n" + ok, "line 3", "empty line"},
        {"line break in a name", kHeader + "\"two\nlines\",1,2,0,0,0,0\n", "line 2, field 1 (name)",
         "control character U+000A"},
    };
}

TEST(RatingsCsv, RefusesBadInputNamingLineAndField) {
    for (const BadCase& c : BadCases()) {
        const CsvImport parsed = TeamsFromCsv(c.csv);
        ASSERT_FALSE(parsed.errors.empty()) << c.label;
        EXPECT_TRUE(parsed.records.empty()) << c.label;
        const std::string message = DescribeCsvError(parsed.errors.front());
        EXPECT_EQ(message.rfind(c.where + ": ", 0), 0u) << c.label << ": " << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << c.label << ": " << message;
    }
}

TEST(RatingsCsv, ImportOfBadInputLeavesTheTargetUntouched) {
    for (const BadCase& c : BadCases()) {
        TempDir dir;
        const std::string csv = dir / "in.csv";
        const std::string dat = dir / "GTPSCF93.DAT";
        Spit(csv, c.csv);
        const std::string before = RecordsToBytes({Team("Old One", 1, 2), Team("Old Two", 3, 4)});
        Spit(dat, before);
        const Ran ran =
            RunCommand(ImportCommand({.csv = ToolPath::CsvInput(csv), .dat = File(dat)}));
        EXPECT_EQ(ran.status, 1) << c.label;
        EXPECT_NE(ran.err.find(csv + ": " + c.where + ": "), std::string::npos)
            << c.label << ": " << ran.err;
        EXPECT_NE(ran.err.find("was not changed"), std::string::npos) << c.label;
        EXPECT_EQ(Slurp(dat), before) << c.label;
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.csv", "GTPSCF93.DAT"})) << c.label;
    }
}

TEST(RatingsCsv, ReportsEveryFaultNotJustTheFirst) {
    // Line numbers count the line break inside the quoted field of line 3.
    const CsvImport parsed = TeamsFromCsv(kHeader +
                                          "A,x,2,0,0,0,0\n"
                                          "\"B\",\"1\n\",2,0,0,0,0\n"
                                          "C,1,2,0,0,0,y\n");
    ASSERT_EQ(parsed.errors.size(), 3u);
    EXPECT_EQ(DescribeCsvError(parsed.errors[0]),
              "line 2, field 2 (offense): \"x\" is not a whole number");
    EXPECT_EQ(DescribeCsvError(parsed.errors[1]),
              "line 3, field 2 (offense): \"1\\x0A\" is not a whole number");
    EXPECT_EQ(DescribeCsvError(parsed.errors[2]),
              "line 5, field 7 (rf): \"y\" is not a whole number");
    EXPECT_TRUE(parsed.records.empty());
}

TEST(Csv, AFileOfTooManyFaultsCountsThoseNotShownAndSaysWhereReadingStopped) {
    std::string text = "a,b\n";
    for (int i = 0; i < 1100; ++i) text += "x\n";
    const CsvTable table = ReadCsvTable(text);
    ASSERT_EQ(table.errors.size(), kMaxTableFaults + 1);
    std::ostringstream err;
    PrintCsvFaults(err, ToolPath::CsvInput("f.csv"), table.errors, table.header);
    std::vector<std::string> lines;
    std::istringstream printed(err.str());
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), kMaxReportedFaults + 2) << err.str();
    EXPECT_EQ(lines[0], "f.csv: line 2, field 2 (b): the header has 2 fields, this row 1");
    EXPECT_EQ(lines[kMaxReportedFaults], "f.csv: ... and 980 more");
    EXPECT_EQ(lines.back(), "f.csv: line 1002: too many faults: the rest of the file is not read");
}

TEST(RatingsCsv, RefusesMoreRecordsThanRecordNumbersReach) {
    std::string csv = kHeader;
    for (std::size_t i = 0; i < kMaxTeamRecords; ++i) csv += "T,1,2,0,0,0,0\n";
    EXPECT_TRUE(TeamsFromCsv(csv).errors.empty());
    csv += "T,1,2,0,0,0,0\n";
    const CsvImport parsed = TeamsFromCsv(csv);
    ASSERT_EQ(parsed.errors.size(), 1u);
    EXPECT_EQ(DescribeCsvError(parsed.errors[0]),
              "line 32769: more than 32767 teams; record numbers end at 32767");
}

TEST(RatingsCsv, ExportWarnsAboutBytesAfterTheLastWholeRecord) {
    TempDir dir;
    const std::string dat = dir / "GTPSCF93.DAT";
    Spit(dat, RecordsToBytes({Team("Army", 20, 30)}) + "0123456789");
    const Ran ran = RunCommand(ExportCommand({.dat = File(dat)}));
    EXPECT_EQ(ran.status, 0);
    EXPECT_EQ(ran.out, kHeader + "Army,20,30,0,0,0,0\n");
    EXPECT_NE(ran.err.find("46 bytes is not a whole number of 36-byte records; the last 10"),
              std::string::npos)
        << ran.err;

    const std::string csv = dir / "out.csv";
    const Ran to_file =
        RunCommand(ExportCommand({.dat = File(dat), .csv = ToolPath::CsvOutput(csv)}));
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(Slurp(csv), ran.out);
    EXPECT_TRUE(to_file.out.empty());
}

TEST(RatingsCsv, ExportOfAMissingFileFails) {
    TempDir dir;
    const Ran ran = RunCommand(ExportCommand({.dat = File(dir / "none.DAT")}));
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.err.find("none.DAT: No such file or directory"), std::string::npos);
    EXPECT_TRUE(ran.out.empty());
}

std::vector<TeamRecord> CleanLeague() {
    std::vector<TeamRecord> records;
    for (int i = 1; i <= 195; ++i) {
        records.push_back(Team("Team " + std::to_string(i), static_cast<std::int16_t>(i % 100),
                               static_cast<std::int16_t>(99 - i % 100), i % 2, 0, 1, 0));
    }
    return records;
}

TEST(RatingsCsv, CheckFindsWhatWouldSurpriseAUser) {
    struct Case {
        std::string label;
        std::string bytes;
        std::string problem;
    };
    const auto league_with = [](std::size_t n, const TeamRecord& r) {
        std::vector<TeamRecord> records = CleanLeague();
        records[n - 1] = r;
        return RecordsToBytes(records);
    };
    TeamRecord never;
    TeamRecord nul_name = Team("", 5, 5);
    nul_name.Team.fill('\0');
    TeamRecord nul_inside = Team("Abc");
    nul_inside.Team[1] = '\0';
    std::vector<TeamRecord> short_league = CleanLeague();
    short_league.pop_back();
    std::vector<TeamRecord> long_league = CleanLeague();
    long_league.push_back(Team("Team 196"));

    const std::vector<Case> cases = {
        {"flag 2", league_with(7, Team("Team 7", 7, 92, 2)), "record 7 \"Team 7\": HF is 2"},
        {"flag -1", league_with(8, Team("Team 8", 8, 91, 0, 0, 0, -1)),
         "record 8 \"Team 8\": RF is -1"},
        {"offense 100", league_with(9, Team("Team 9", 100, 90)),
         "record 9 \"Team 9\": Offense is 100, outside the plausible 0..99"},
        {"defense -1", league_with(10, Team("Team 10", 10, -1)),
         "record 10 \"Team 10\": Defense is -1"},
        {"empty name", league_with(11, Team("", 11, 88)), "record 11: empty name"},
        {"never written", league_with(12, never), "record 12: never written"},
        {"NUL name", league_with(13, nul_name), "record 13: the name is 24 NUL characters"},
        {"NUL inside", league_with(14, nul_inside),
         "record 14 \"A\\x00c\": the name holds NUL characters"},
        {"control", league_with(15, Team("Tab\tTeam", 15, 84)),
         "the name holds the control character 0x09"},
        {"leading blank", league_with(16, Team(" Team 16", 16, 83)),
         "record 16 \" Team 16\": the name begins with a blank"},
        {"duplicate", league_with(17, Team("TEAM 3", 17, 82)),
         "record 17 \"TEAM 3\": the same name as record 3"},
        {"194 records", RecordsToBytes(short_league), "194 records: the team lists show 195"},
        {"196 records", RecordsToBytes(long_league), "records 196 to 196 never appear"},
        {"trailing bytes", RecordsToBytes(CleanLeague()) + "xyz",
         "7023 bytes is not a whole number of 36-byte records: 3 bytes are left over after "
         "record 195"},
    };
    for (const Case& c : cases) {
        const CheckReport report = CheckTeamFile(c.bytes);
        bool found = false;
        for (const std::string& p : report.problems) {
            found = found || p.find(c.problem) != std::string::npos;
        }
        EXPECT_TRUE(found) << c.label << ": " << testing::PrintToString(report.problems);
    }

    TempDir dir;
    Spit(dir / "bad.DAT", cases[0].bytes);
    const Ran ran = RunCommand(CheckCommand({.dat = File(dir / "bad.DAT")}));
    EXPECT_EQ(ran.status, 1);
    EXPECT_NE(ran.out.find("195 records, 7020 bytes"), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("1 problem found"), std::string::npos) << ran.out;
}

TEST(RatingsCsv, CheckPassesACleanFile) {
    const CheckReport report = CheckTeamFile(RecordsToBytes(CleanLeague()));
    EXPECT_EQ(report.records, 195u);
    EXPECT_TRUE(report.problems.empty()) << testing::PrintToString(report.problems);
}

TEST(RatingsCsv, CheckKnowsTheLongestFileTheTeamsScreenCanCount) {
    // The Teams screen rounds length / 36 to nearest: 1,179,630 bytes would count 32768.
    const auto too_long = [](std::size_t bytes) {
        for (const std::string& p : CheckTeamFile(std::string(bytes, '\0')).problems) {
            if (p.find("too long") != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_FALSE(too_long(1179629));
    EXPECT_TRUE(too_long(1179630));
}

TEST(RatingsFile, ReplaceKeepsPermissionBitsAndGivesNewFilesTheUmask) {
    TempDir dir;
    const std::string dat = dir / "GTPSCF93.DAT";
    Spit(dat, "old");
    ASSERT_EQ(::chmod(dat.c_str(), 0640), 0);
    ReplaceFileAtomically(File(dat), "new contents");
    EXPECT_EQ(Slurp(dat), "new contents");
    struct stat st;
    ASSERT_EQ(::stat(dat.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t old_mask = ::umask(027);
    ReplaceFileAtomically(File(dir / "fresh.DAT"), "x");
    ::umask(old_mask);
    ASSERT_EQ(::stat((dir / "fresh.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"GTPSCF93.DAT", "fresh.DAT"}));
}

TEST(RatingsFile, ReplaceRefusesWhatItCannotReplace) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    EXPECT_THROW(ReplaceFileAtomically(File(dir / "sub"), "x"), FileError);
    EXPECT_THROW(ReplaceFileAtomically(File(dir / "missing/GTPSCF93.DAT"), "x"), FileError);
    EXPECT_THROW(ReplaceFileAtomically(File(dir / "sub/"), "x"), FileError);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"sub"}));
    EXPECT_TRUE(fs::is_empty(dir / "sub"));
}

// Runs fn in a child process and returns its exit status, or -signal when a signal ended it.
template <typename Fn>
int InChild(Fn fn) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(RatingsFile, AFailedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::string dat = dir / "GTPSCF93.DAT";
    const std::string before = RecordsToBytes(CleanLeague());
    Spit(dat, before);
    // A file size limit makes the write fail part way, as a full disk would.
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            ReplaceFileAtomically(File(dat), std::string(100000, 'x'));
        } catch (const FileError&) {
            ::_exit(3);
        }
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(Slurp(dat), before);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"GTPSCF93.DAT"}));
}

// Stops the child at a moment when `holds` is true, as seen with the child stopped, so that a
// signal sent next arrives at that moment and no other. False if the moment never came.
template <typename Fn>
bool StopWhen(pid_t pid, Fn holds) {
    for (int tries = 0; tries < 1000000; ++tries) {
        if (!holds()) {
            std::this_thread::yield();
            continue;
        }
        int status = 0;
        if (::kill(pid, SIGSTOP) != 0 || ::waitpid(pid, &status, WUNTRACED) != pid ||
            !WIFSTOPPED(status)) {
            return false;
        }
        if (holds()) return true;
        ::kill(pid, SIGCONT);
    }
    return false;
}

// A child replacing the file over and over is sent SIGTERM at three moments: as it begins,
// while a temporary file exists (the child stopped there first, so the moment is certain), and
// between two replaces with the new contents in place. The file then holds the old contents or
// the new, never a part, and no temporary file is left; a signal held back during the replace
// takes effect once the new file is in place.
TEST(RatingsFile, AnInterruptedReplaceLeavesOldOrNewContentsAndNoTemporaryFile) {
    const std::string before = RecordsToBytes(CleanLeague());
    const std::string after(8 << 20, 'n');
    enum class When { AsItBegins, WhileATemporaryFileExists, BetweenReplaces };
    for (const When when :
         {When::AsItBegins, When::WhileATemporaryFileExists, When::BetweenReplaces}) {
        const int which = static_cast<int>(when);
        TempDir dir;
        const std::string dat = dir / "GTPSCF93.DAT";
        Spit(dat, before);
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(started[0]);
            if (::write(started[1], "s", 1) != 1) ::_exit(5);
            ::close(started[1]);
            try {
                for (;;) ReplaceFileAtomically(File(dat), after);
            } catch (const FileError&) {
                ::_exit(4);
            }
        }
        ::close(started[1]);
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1) << which;
        ::close(started[0]);

        const auto new_file_in_place = [&] {
            struct stat st {};
            return dir.Names().size() == 1 && ::stat(dat.c_str(), &st) == 0 &&
                   static_cast<std::size_t>(st.st_size) == after.size();
        };
        bool stopped = false;
        if (when == When::WhileATemporaryFileExists) {
            stopped = StopWhen(pid, [&] { return dir.Names().size() == 2; });
            EXPECT_TRUE(stopped) << "never saw the temporary file";
        } else if (when == When::BetweenReplaces) {
            stopped = StopWhen(pid, new_file_in_place);
            EXPECT_TRUE(stopped) << "never saw the new file in place alone";
        }
        ::kill(pid, SIGTERM);
        if (stopped) ::kill(pid, SIGCONT);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid) << which;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << which;
        const std::string now = Slurp(dat);
        if (when == When::AsItBegins) {
            EXPECT_TRUE(now == before || now == after) << which << ": " << now.size() << " bytes";
        } else {
            EXPECT_TRUE(now == after) << which << ": " << now.size() << " bytes";
        }
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"GTPSCF93.DAT"})) << which;
    }
}

TEST(RatingsCsv, AHeaderAloneIsImportedOnlyWhenEmptyIsAllowed) {
    TempDir dir;
    const std::string csv = dir / "in.csv";
    const std::string dat = dir / "GTPSCF93.DAT";
    const std::string before = RecordsToBytes(CleanLeague());
    Spit(dat, before);
    for (const std::string& text :
         {kHeader, "\xEF\xBB\xBF" + kHeader, std::string("NAME,offense,defense,hf,hd,rd,rf\r\n")}) {
        Spit(csv, text);
        const Ran ran =
            RunCommand(ImportCommand({.csv = ToolPath::CsvInput(csv), .dat = File(dat)}));
        EXPECT_EQ(ran.status, 1) << text;
        EXPECT_NE(ran.err.find(csv + ": no rows after the header; importing it would leave " + dat +
                               " with no records"),
                  std::string::npos)
            << ran.err;
        EXPECT_NE(ran.err.find("give --allow-empty to do that on purpose"), std::string::npos);
        EXPECT_NE(ran.err.find(dat + " was not changed"), std::string::npos);
        EXPECT_EQ(Slurp(dat), before);
    }
    const Ran ran = RunCommand(
        ImportCommand({.csv = ToolPath::CsvInput(csv), .dat = File(dat), .allow_empty = true}));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(Slurp(dat), "");
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"in.csv", "GTPSCF93.DAT"}));
}

TEST(Messages, ControlCharactersAndStrayBytesAreSpelledOut) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Texas A&M, a \\ and Se\xC3\xB1or", "Texas A&M, a \\ and Se\xC3\xB1or"},
        {"\x1B[2J\x1B]0;title\a", "\\x1B[2J\\x1B]0;title\\x07"},
        {"tab\there\r\n", "tab\\x09here\\x0D\\x0A"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"del\x7F", "del\\x7F"},
        {"csi\xC2\x9B"
         "2J",
         "csi\\u009B2J"},                                        // a C1 control as UTF-8
        {"\xC2\x80\xC2\x9F\xC2\xA0", "\\u0080\\u009F\xC2\xA0"},  // U+00A0 is printable
        {"raw\x9B"
         "2J",
         "raw\\x9B2J"},              // a C1 control as a raw byte
        {"Caf\xE9", "Caf\\xE9"},     // Latin-1, not UTF-8
        {"\xC0\x9B", "\\xC0\\x9B"},  // an overlong form of ESC+0x80
        {"cut\xE2\x82", "cut\\xE2\\x82"},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\xE2\x82\xAC \xF0\x9F\x8F\x88", "\xE2\x82\xAC \xF0\x9F\x8F\x88"},
    };
    for (const auto& [text, escaped] : cases) {
        EXPECT_EQ(EscapeForMessage(text), escaped) << escaped;
        EXPECT_EQ(EscapeForMessage(escaped), escaped) << "escaping twice changes " << escaped;
    }
    // Quoting cuts after 40 characters, never inside one.
    std::string e45;
    for (int i = 0; i < 45; ++i) e45 += "\xC3\xA9";
    EXPECT_EQ(QuoteForMessage(e45), "\"" + e45.substr(0, 80) + "...\"");
    EXPECT_EQ(QuoteForMessage(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
    EXPECT_EQ(QuoteForMessage("a\x1B"
                              "b",
                              2),
              "\"a\\x1B...\"");
}

std::string ReadRefusal(const std::string& path, std::size_t max_bytes) {
    try {
        ReadRegularFile(File(path), max_bytes, "the test allows no more");
    } catch (const FileError& e) {
        return e.what();
    }
    return "(read)";
}

TEST(RatingsFile, ReadTakesOnlyARegularFileWithinItsBound) {
    TempDir dir;
    Spit(dir / "ten", "0123456789");
    fs::create_symlink(dir / "ten", dir / "link");
    EXPECT_EQ(ReadRegularFile(File(dir / "ten"), 10, ""), "0123456789");
    EXPECT_EQ(ReadRegularFile(File(dir / "link"), 10, ""), "0123456789");
    EXPECT_EQ(ReadRefusal(dir / "ten", 9),
              dir / "ten" + ": 10 bytes is too long; the test allows no more");
    // A length that only reading shows: the proc file says 0 bytes.
    EXPECT_EQ(ReadRefusal("/proc/self/maps", 10),
              "/proc/self/maps: more than 10 bytes is too long; the test allows no more");

    // A FIFO without a writer would hold an open for reading forever; it is never opened.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "sub");
    const std::vector<std::pair<std::string, std::string>> refused = {
        {dir / "fifo", "a FIFO (named pipe)"},
        {dir / "sub", "a directory"},
        {"/dev/zero", "a character device"},
    };
    for (const auto& [path, kind] : refused) {
        EXPECT_EQ(ReadRefusal(path, 1 << 20),
                  path + ": " + kind + ", not a regular file; nothing was read");
    }
    EXPECT_EQ(ReadRefusal(dir / "none", 10), dir / "none" + ": No such file or directory");
    EXPECT_EQ(ReadRefusal(dir / "\x1B[31m", 10), dir / "\\x1B[31m: No such file or directory");
}

TEST(RatingsFile, ReplaceThroughSymbolicLinksReplacesTheFileAtTheirEnd) {
    TempDir dir;
    fs::create_directory(dir / "data");
    Spit(dir / "data/real.DAT", "old");
    ASSERT_EQ(::chmod((dir / "data/real.DAT").c_str(), 0640), 0);
    fs::create_symlink("data/real.DAT", dir / "first.DAT");  // relative to the link's directory
    fs::create_symlink(dir / "first.DAT", dir / "GTPSCF93.DAT");
    ReplaceFileAtomically(File(dir / "GTPSCF93.DAT"), "new");
    EXPECT_EQ(fs::read_symlink(dir / "GTPSCF93.DAT"), dir / "first.DAT");
    EXPECT_EQ(fs::read_symlink(dir / "first.DAT"), "data/real.DAT");
    EXPECT_EQ(Slurp(dir / "data/real.DAT"), "new");
    struct stat st;
    ASSERT_EQ(::stat((dir / "data/real.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1);

    // A link to nothing: nothing is created where it points, and it stays as it was.
    fs::create_symlink("data/gone.DAT", dir / "dangling.DAT");
    try {
        ReplaceFileAtomically(File(dir / "dangling.DAT"), "new");
        ADD_FAILURE() << "a dangling link was written through";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  dir / "dangling.DAT" +
                      ": a symbolic link to \"data/gone.DAT\", which does not exist; nothing was "
                      "written (create the file it points to, or remove the link)");
    }
    EXPECT_EQ(fs::read_symlink(dir / "dangling.DAT"), "data/gone.DAT");
    EXPECT_EQ(dir.Names(),
              (std::set<std::string>{"data", "first.DAT", "GTPSCF93.DAT", "dangling.DAT"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "data"), fs::directory_iterator()), 1);
}

TEST(RatingsFile, AFailureOfACommandIsOneEscapedLineAndStatusOne) {
    const auto failing = [](auto thrown) {
        return ToolCommand{"check", {}, [thrown](ToolContext&) -> int { throw thrown; }};
    };
    const Ran no_memory = RunCommand(failing(std::bad_alloc()));
    EXPECT_EQ(no_memory.status, 1);
    EXPECT_EQ(no_memory.err, "gridtip-ratings: out of memory\n");
    const Ran unreadable =
        RunCommand(failing(FileError("a\x1B"
                                     "b: gone")));
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err, "gridtip-ratings: a\\x1Bb: gone\n");
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// One table of headers for the column reader: exact names before aliases, the away and visitor
// words for each other, an alias of the caller's, optional columns, and the faults of a missing
// needed column (with why) and of a wanted column named twice (with both places).
TEST(Csv, TheColumnReaderFindsEachWantedColumnOrSaysWhyItCannot) {
    const ColumnWanted wanted[] = {{"home"},
                                   {"away", "or \"visitor\""},
                                   {"side", {}, "bet"},
                                   {"date", "--from needs date", {}, ColumnNeed::Optional},
                                   {"away_points", {}, {}, ColumnNeed::Optional}};
    struct Case {
        std::vector<std::string> header;
        std::vector<std::optional<std::size_t>> at;  // empty when the header is refused
        std::vector<std::string> faults;             // as DescribeCsvError words them
    };
    const Case cases[] = {
        {{"Home", "AWAY", "side", "date", "away_points"}, {0, 1, 2, 3, 4}, {}},
        {{"bet", "visitor", "home", "visitor_points"}, {2, 1, 0, std::nullopt, 3}, {}},
        // The exact name wins over its alias; the other is a column of its own.
        {{"home", "visitor", "away", "side", "bet"}, {0, 2, 3, std::nullopt, std::nullopt}, {}},
        {{"visitor", "date"},
         {},
         {"line 1: the header has no column \"home\"",
          "line 1: the header has no column \"side\""}},
        {{"home", "date"},
         {},
         {"line 1: the header has no column \"away\" (or \"visitor\")",
          "line 1: the header has no column \"side\""}},
        {{"home", "away", "side", "HOME", "date", "Date"},
         {},
         {"line 1, field 4 (HOME): the column \"HOME\" is also field 1; a header names each "
          "column once",
          "line 1, field 6 (Date): the column \"Date\" is also field 5; a header names each "
          "column once"}},
        {{"home", "visitor", "bet", "Visitor"},
         {},
         {"line 1, field 4 (Visitor): the column \"Visitor\" is also field 2; a header names "
          "each column once"}},
        // A column no one reads may be named twice.
        {{"home", "away", "side", "note", "note"}, {0, 1, 2, std::nullopt, std::nullopt}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        std::vector<CsvError> errors;
        const auto columns = ReadColumns(c.header, wanted, errors);
        std::vector<std::string> faults;
        for (const CsvError& e : errors) faults.push_back(DescribeCsvError(e, c.header));
        EXPECT_EQ(faults, c.faults);
        ASSERT_EQ(columns.has_value(), !c.at.empty());
        if (!columns) continue;
        for (std::size_t w = 0; w < c.at.size(); ++w) {
            EXPECT_EQ(columns->Find(w), c.at[w]) << wanted[w].name;
            EXPECT_EQ(columns->Has(w), c.at[w].has_value());
        }
    }
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// The same table with each kind of line end: LF and CR LF give its rows, and a file of CR alone
// (an old Mac file) is one fault at its first line end, never rows run together or cut short.
// A carriage return inside quotes is the field's own.
TEST(Csv, LineEndsAreLfOrCrLfAndACarriageReturnAloneIsAFault) {
    struct Case {
        std::string end;
        std::vector<std::vector<std::string>> rows;  // empty when the text is refused
        std::string fault;
    };
    const Case cases[] = {
        {"\n", {{"Army", "1"}, {"Navy", "2"}}, ""},
        {"\r\n", {{"Army", "1"}, {"Navy", "2"}}, ""},
        {"\r",
         {},
         "line 1, field 2 (b): a carriage return without a line feed; lines end in LF or CR LF "
         "(save the file with those)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.end));
        const CsvTable table = ReadCsvTable("a,b" + c.end + "Army,1" + c.end + "Navy,2" + c.end);
        std::vector<std::vector<std::string>> rows;
        for (const CsvTableRow& row : table.rows) rows.push_back(row.fields);
        EXPECT_EQ(rows, c.rows);
        if (c.fault.empty()) {
            EXPECT_TRUE(table.errors.empty());
            EXPECT_EQ(table.header, (std::vector<std::string>{"a", "b"}));
        } else {
            ASSERT_EQ(table.errors.size(), 1u);
            EXPECT_EQ(DescribeCsvError(table.errors[0], {"a", "b"}), c.fault);
        }
    }
    // Inside quotes a lone carriage return is text; after a closing quote it is the fault again.
    const CsvTable quoted = ReadCsvTable("a,b\n\"x\ry\",1\n");
    ASSERT_TRUE(quoted.errors.empty());
    EXPECT_EQ(quoted.rows.at(0).fields.at(0), "x\ry");
    const CsvTable after = ReadCsvTable("a,b\n1,\"2\"\r3,4\n");
    ASSERT_EQ(after.errors.size(), 1u);
    EXPECT_EQ(after.errors[0].line, 2u);
    EXPECT_EQ(after.errors[0].field, 2u);
    EXPECT_EQ(after.errors[0].message, kLoneCarriageReturn);
}

}  // namespace
}  // namespace gt

namespace gt {
namespace {

// The guard of a CSV made for spreadsheets: a text that a spreadsheet would run as a formula gets
// a leading ', a number and every other text stay as CsvField writes them.
TEST(Csv, ASpreadsheetFieldNeverBeginsAsAFormula) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+Beta", "'+Beta"},
        {"-Alpha", "'-Alpha"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tTab", "'\tTab"},
        {"\rCr", "\"'\rCr\""},
        {"-", "'-"},
        {"-3+4", "'-3+4"},
        {"-3.5", "-3.5"},
        {"+2", "+2"},
        {"0.25", "0.25"},
        {"Texas A&M", "Texas A&M"},
        {"a=b", "a=b"},
        {"", ""},
        {"Alpha, North", "\"Alpha, North\""},
    };
    for (const auto& [text, written] : cases) {
        EXPECT_EQ(SpreadsheetField(text), written) << text;
    }
    EXPECT_TRUE(BeginsLikeAFormula("-3.5"));  // a number, which SpreadsheetField leaves alone
    EXPECT_FALSE(BeginsLikeAFormula("Army"));
    EXPECT_EQ(SpreadsheetLine({"=1+1", "-7", "Navy"}), "'=1+1,-7,Navy\n");
    // What is read back keeps every byte.
    EXPECT_EQ(CsvLine({"=1+1", "-7", "Navy"}), "=1+1,-7,Navy\n");
}

}  // namespace
}  // namespace gt
