// Two programs on one ratings file: the Teams screen holds the writer's lock while it is loaded,
// a second Teams screen is told the file is in use and saves nothing, and the screens that only
// read work beside a writer. The other program is a second handle on the file, as another
// process holds it (a lock belongs to the open file, not to the process).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/numconv.hpp"
#include "screens/screens.hpp"
#include "tests/support/fault_fs.hpp"
#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

constexpr std::string_view kFile = "GTPSCF93.DAT";
constexpr std::string_view kTeams = "frmTeams";
constexpr std::string_view kMatchups = "Matchups";

std::string File(int records) {
    std::vector<TeamRow> rows;
    for (int i = 1; i <= records; ++i) {
        rows.push_back({"Team " + std::to_string(i), static_cast<std::int16_t>(10 + i), 20, 1});
    }
    return MakeTeamFile(rows);
}

std::string Padded(std::string name) {
    name.resize(kTeamNameLength, ' ');
    return name;
}

// Another handle on the ratings file, as another program holds it.
class OtherHandle {
  public:
    OtherHandle() : fd_(::open(std::string(kFile).c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
    }
    ~OtherHandle() { Close(); }
    OtherHandle(const OtherHandle&) = delete;
    OtherHandle& operator=(const OtherHandle&) = delete;

    // Takes the writer's lock without waiting; the errno of the refusal, or 0.
    int Lock() {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
        return errno;
    }
    void Close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// The new record: its name in the focused name field, its offense in the next field.
void TypeNewRecord(Program& p, std::string_view name, std::string_view offense) {
    ASSERT_EQ(p.forms.FocusedControl(kTeams), "txtTeam");
    p.Type(name);
    p.Key(Key::Tab);
    p.Type(offense);
}

void ExpectBoxSaying(Program& p, std::string_view text) {
    ASSERT_FALSE(p.forms.Error().has_value()) << p.forms.Error()->Text();
    ASSERT_TRUE(p.forms.MessageBoxOpen());
    const std::string screen = p.Screen();
    EXPECT_NE(screen.find(std::string(text)), std::string::npos) << screen;
}

TEST(TwoWriters, ASecondTeamsScreenIsToldTheFileIsInUseAndSavesNothing) {
    TempDir dir;
    const std::string before = File(3);
    WriteFileBytes(kFile, before);
    OtherHandle other;
    ASSERT_EQ(other.Lock(), 0);

    Program p(kTeams);
    ExpectBoxSaying(p, "GTPSCF93.DAT is in use");
    EXPECT_NE(p.Screen().find("nothing can be saved"), std::string::npos);
    EXPECT_EQ(p.printer.output, "MaxRecord is: 3 \r\nLength of team stat record is: 36 \r\n");
    p.Key(Key::Enter);
    ASSERT_FALSE(p.forms.MessageBoxOpen());

    // Browsing works; a new record and an overwrite are both refused, the fields kept.
    p.Alt('l');
    EXPECT_EQ(p.Text(kTeams, "txtTeam"), Padded("Team 3"));
    p.Alt('n');
    TypeNewRecord(p, "Typed", "77");
    for (int save = 0; save < 2; ++save) {
        p.Alt('s');
        ExpectBoxSaying(p, "in use by another");
        EXPECT_NE(p.Screen().find("Nothing was saved."), std::string::npos);
        p.Key(Key::Enter);
        EXPECT_EQ(p.Text(kTeams, "txtTeam"), "Typed");
        EXPECT_EQ(p.Text(kTeams, "txtOffense"), "77");
        EXPECT_EQ(ReadFileBytes(kFile), before);
        // The other program ends: this screen's count may be out of date by then, so its saves
        // stay refused until it is loaded again.
        other.Close();
    }
    p.Alt('f');
    p.Alt('s');
    ExpectBoxSaying(p, "in use by another");
    p.Key(Key::Enter);
    EXPECT_EQ(ReadFileBytes(kFile), before);

    p.Alt('x');
    EXPECT_TRUE(p.forms.Ended());
    EXPECT_EQ(p.forms.ExitStatus(), 0);
    EXPECT_FALSE(TeamFileIsOpen());
}

TEST(TwoWriters, TheTeamsScreenHoldsTheLockFromLoadingUntilExit) {
    TempDir dir;
    WriteFileBytes(kFile, File(3));
    Program p(kTeams);
    EXPECT_FALSE(p.forms.MessageBoxOpen());
    OtherHandle other;
    EXPECT_EQ(other.Lock(), EWOULDBLOCK) << "a second writer is kept out";

    TypeNewRecord(p, "Fourth", "44");
    p.Alt('s');
    EXPECT_FALSE(p.forms.MessageBoxOpen());
    const std::string saved = ReadFileBytes(kFile);
    ASSERT_EQ(saved.size(), 4u * kTeamRecordLength);
    EXPECT_EQ(saved.substr(3 * kTeamRecordLength, 6), "Fourth");
    EXPECT_EQ(other.Lock(), EWOULDBLOCK);

    p.Alt('x');
    EXPECT_TRUE(p.forms.Ended());
    EXPECT_EQ(other.Lock(), 0) << "Exit gives the file back";
}

// The case as it happened: two programs on the Teams screen, each adding a team. The second is
// a process of its own, started once the first holds the file, and its record never overwrites
// the first's.
TEST(TwoWriters, OfTwoProgramsAddingATeamTheSecondSavesNothing) {
    TempDir dir;
    WriteFileBytes(kFile, File(3));
    Program first(kTeams);
    TypeNewRecord(first, "First program", "11");

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child runs a program of its own on the same file. Its exit status says what it
        // saw: 0 the in-use box at loading and at the save, 1 anything else.
        CloseTeamFile();  // the parent's handle, inherited: not this program's
        Program second(kTeams);
        bool ok = second.forms.MessageBoxOpen() && !second.forms.Error();
        second.Key(Key::Enter);
        TypeNewRecord(second, "Second program", "22");
        second.Alt('s');
        ok = ok && second.forms.MessageBoxOpen() &&
             second.Screen().find("Nothing was saved.") != std::string::npos;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second program saw no in-use box, or saved";

    first.Alt('s');
    EXPECT_FALSE(first.forms.MessageBoxOpen());
    const std::string saved = ReadFileBytes(kFile);
    ASSERT_EQ(saved.size(), 4u * kTeamRecordLength) << "one new record, the first's";
    EXPECT_EQ(saved.substr(3 * kTeamRecordLength, 13), "First program");
}

TEST(TwoWriters, MatchupsAndUpdatesReadBesideAWriter) {
    TempDir dir;
    WriteFileBytes(kFile, File(3));
    OtherHandle other;
    ASSERT_EQ(other.Lock(), 0);
    Program p;
    p.Key(Key::Enter);
    p.Menu("mp");
    ASSERT_EQ(p.forms.VisibleScreen(), kMatchups);
    const Control* list = p.forms.FindControl(kMatchups, "List1");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 195u);
    EXPECT_EQ(list->items[2], Padded("Team 3"));
    p.Key(Key::Down);  // the home list has the focus: a selection reads the team's record
    const int selected = p.forms.ListSelection(kMatchups, "List1");
    ASSERT_GE(selected, 0);
    EXPECT_EQ(p.Text(kMatchups, "homeOff"), IntToText(static_cast<std::int16_t>(11 + selected)));
    p.Menu("mu");
    ASSERT_EQ(p.forms.VisibleScreen(), "Updates");
    EXPECT_FALSE(p.forms.Error().has_value());
    EXPECT_EQ(other.Lock(), 0) << "no reader took the lock";
}

// Where the writer's lock cannot be had for another reason than another writer (a file system
// without locks), and on a handle that can only read, Teams works as it always did.
TEST(TwoWriters, WithoutLocksOrWithAReadOnlyHandleNothingChanges) {
    {
        TempDir dir;
        WriteFileBytes(kFile, File(3));
        FaultyFileSystem faulty;
        faulty.lock_errno = ENOLCK;
        InstalledFileSystem installed(faulty);
        Program p(kTeams);
        EXPECT_FALSE(p.forms.MessageBoxOpen());
        TypeNewRecord(p, "Fourth", "44");
        p.Alt('s');
        EXPECT_FALSE(p.forms.MessageBoxOpen());
        EXPECT_EQ(ReadFileBytes(kFile).size(), 4u * kTeamRecordLength);
    }
    {
        TempDir dir;
        WriteFileBytes(kFile, File(3));
        FaultyFileSystem faulty;
        faulty.refuse_read_write = faulty.refuse_write_only = EACCES;
        InstalledFileSystem installed(faulty);
        Program p(kTeams);
        EXPECT_FALSE(p.forms.MessageBoxOpen());
        OtherHandle other;
        EXPECT_EQ(other.Lock(), 0) << "a handle that cannot write keeps no writer out";
    }
}

}  // namespace
}  // namespace gt::test
