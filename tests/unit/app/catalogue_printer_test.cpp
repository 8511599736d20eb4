// The device printer on a FIFO, the printer that never blocks: nobody reading, a reader that
// takes nothing, one that takes the line late, and a request to quit while the printer waits;
// and a printer path that leads into the open ratings file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/catalogue.hpp"
#include "ratings/team_file.hpp"
#include "tests/unit/screens/harness.hpp"
#include "toolkit/printer.hpp"

namespace gt::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The reading end of a FIFO named "lp", held open so that the printer finds a reader. Filled,
// it is a printer that takes no more.
class Fifo {
  public:
    Fifo() {
        EXPECT_EQ(::mkfifo("lp", 0600), 0);
        reader_ = ::open("lp", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(reader_, 0);
    }
    ~Fifo() {
        if (filler_ >= 0) ::close(filler_);
        ::close(reader_);
    }
    void Fill() {
        filler_ = ::open("lp", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(filler_, 0);
        const std::string block(4096, 'f');
        while (::write(filler_, block.data(), block.size()) > 0) {
        }
        ASSERT_EQ(errno, EAGAIN);
    }
    // Everything in the FIFO now.
    std::string Drain() {
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(reader_, buffer, sizeof buffer)) > 0) got.append(buffer, n);
        return got;
    }

  private:
    int reader_ = -1;
    int filler_ = -1;
};

// A quit source on a pipe of its own: a byte written to it is input, 'q' a request to quit.
class PipeInterrupt : public Interrupt {
  public:
    PipeInterrupt() { EXPECT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0); }
    ~PipeInterrupt() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    void Send(char c) { ASSERT_EQ(::write(fds_[1], &c, 1), 1); }
    std::vector<int> InterruptFds() override { return {fds_[0]}; }
    bool QuitRequested() override {
        ++asked;
        bool quit = false;
        char c;
        while (::read(fds_[0], &c, 1) == 1) quit = quit || c == 'q';
        if (on_input) on_input();
        return quit;
    }
    int asked = 0;
    std::function<void()> on_input;  // what else happens while the printer waits

  private:
    int fds_[2] = {-1, -1};
};

template <typename Fn>
Clock::duration Timed(Fn&& fn) {
    const auto start = Clock::now();
    fn();
    return Clock::now() - start;
}

// The error a line to the printer ends in, or nothing.
std::optional<ErrorCode> PrintError(DevicePrinter& printer, std::string_view text) {
    try {
        printer.PrintLine(text);
    } catch (const RuntimeError& e) {
        return e.code();
    }
    return std::nullopt;
}

TEST(DevicePrinter, AFifoNobodyReadsIsUnavailableAtOnce) {
    TempDir dir;
    ASSERT_EQ(::mkfifo("lp", 0600), 0);
    DevicePrinter printer("lp", 10s);
    std::optional<ErrorCode> error;
    const auto took = Timed([&] { error = PrintError(printer, "MaxRecord is: 3 "); });
    EXPECT_EQ(error, ErrorCode::DeviceUnavailable);
    EXPECT_LT(took, 1s);
}

TEST(DevicePrinter, APrinterThatTakesNothingTimesOutAndOneThatTakesTheLateLineGetsIt) {
    TempDir dir;
    {
        Fifo fifo;
        fifo.Fill();
        DevicePrinter printer("lp", 100ms);
        std::optional<ErrorCode> error;
        const auto took = Timed([&] { error = PrintError(printer, "MaxRecord is: 3 "); });
        EXPECT_EQ(error, ErrorCode::DeviceTimeout);
        EXPECT_GE(took, 100ms);
        EXPECT_LT(took, 5s);
    }
    ASSERT_EQ(::unlink("lp"), 0);
    {
        // Keys typed meanwhile do not end the wait; here the printer takes its queue while the
        // line waits, and the line follows.
        Fifo fifo;
        fifo.Fill();
        PipeInterrupt input;
        std::string taken;
        input.on_input = [&] { taken += fifo.Drain(); };
        DevicePrinter printer("lp", 10s, &input);
        input.Send('k');
        EXPECT_EQ(PrintError(printer, "MaxRecord is: 3 "), std::nullopt);
        EXPECT_EQ(input.asked, 1);
        taken += fifo.Drain();
        ASSERT_GE(taken.size(), 18u);
        EXPECT_EQ(taken.substr(taken.size() - 18), "MaxRecord is: 3 \r\n");
    }
}

TEST(DevicePrinter, ARequestToQuitEndsTheWaitAtOnce) {
    TempDir dir;
    Fifo fifo;
    fifo.Fill();
    PipeInterrupt input;
    DevicePrinter printer("lp", 10s, &input);
    input.Send('q');
    bool interrupted = false;
    const auto took = Timed([&] {
        try {
            printer.PrintLine("MaxRecord is: 3 ");
        } catch (const PrintInterrupted&) {
            interrupted = true;
        }
    });
    EXPECT_TRUE(interrupted);
    EXPECT_LT(took, 1s);
}

// The toolkit ends the program on an interrupted print as EndProgram does: status 0, the ratings
// file closed, no report.
TEST(DevicePrinter, AnInterruptedPrintEndsTheProgramAsQuitDoes) {
    class Interrupted : public Printer {
      public:
        void PrintLine(std::string_view) override { throw PrintInterrupted{}; }
    };
    TempDir dir;
    HeadlessBackend backend;
    Interrupted printer;
    Forms forms(Catalogue(), backend, printer);
    WireProgram(forms);
    forms.Start(kTeamsScreen);
    EXPECT_TRUE(forms.Ended());
    EXPECT_EQ(forms.ExitStatus(), 0);
    EXPECT_FALSE(forms.Error().has_value());
    EXPECT_FALSE(TeamFileIsOpen());
}

// The descriptor of this process that holds the file at path, as /proc/self/fd names it.
std::string ProcFdOf(const std::string& path) {
    struct stat file {};
    EXPECT_EQ(::stat(path.c_str(), &file), 0);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_dev == file.st_dev &&
            st.st_ino == file.st_ino) {
            return entry.path().string();
        }
    }
    ADD_FAILURE() << "no descriptor holds " << path;
    return "";
}

// Paths that the start-up check cannot see into the ratings file: the file's own descriptor in
// /proc, a link made or re-pointed after start-up, a hard link. Each open is checked against
// the open ratings handle: the printer writes nothing and is unavailable. Other files print.
TEST(DevicePrinter, APathLeadingIntoTheOpenRatingsFileWritesNothingAndIsUnavailable) {
    TempDir dir;
    const std::string data(kTeamFileName);
    const std::string bytes(7020, 'r');
    WriteFileBytes(data, bytes);
    WriteFileBytes("printer.txt", "");
    ASSERT_EQ(::symlink("printer.txt", "lp"), 0);
    DevicePrinter printer("lp");
    printer.RefuseToWriteInto(IsOpenTeamFile);
    EXPECT_EQ(PrintError(printer, "before"), std::nullopt);  // the ratings file is not open yet

    OpenTeamFile();
    EXPECT_EQ(PrintError(printer, "while open"), std::nullopt);
    ASSERT_EQ(::unlink("lp"), 0);
    ASSERT_EQ(::symlink(data.c_str(), "lp"), 0);  // re-pointed while the program runs
    ASSERT_EQ(::link(data.c_str(), "hard"), 0);
    for (const std::string& path : {std::string("lp"), std::string("hard"), ProcFdOf(data)}) {
        DevicePrinter into(path);
        into.RefuseToWriteInto(IsOpenTeamFile);
        EXPECT_EQ(PrintError(into, "MaxRecord is: 195 "), ErrorCode::DeviceUnavailable) << path;
        EXPECT_EQ(ReadFileBytes(data), bytes) << path;
    }
    EXPECT_EQ(ReadFileBytes("printer.txt"), "before\r\nwhile open\r\n");
    CloseTeamFile();
}

// On the Teams screen the refusal is the report a missing printer gives, and the file keeps its
// length (the two lines made it 7,076 bytes).
TEST(DevicePrinter, TheTeamsScreenPrintingIntoItsOwnFileEndsInTheReport) {
    TempDir dir;
    const std::string data(kTeamFileName);
    const std::string bytes(7020, 'r');
    WriteFileBytes(data, bytes);
    ASSERT_EQ(::link(data.c_str(), "lp"), 0);
    HeadlessBackend backend;
    DevicePrinter printer("lp");
    printer.RefuseToWriteInto(IsOpenTeamFile);
    Forms forms(Catalogue(), backend, printer);
    WireProgram(forms);
    forms.Start(kTeamsScreen);
    ASSERT_TRUE(forms.Error().has_value());
    EXPECT_EQ(forms.Error()->Text(), "Device unavailable in module TEAMS at address Form_Load");
    EXPECT_EQ(ReadFileBytes(data), bytes);
    forms.Dispatch(CharKey(' '));
    EXPECT_TRUE(forms.Ended());
    EXPECT_FALSE(TeamFileIsOpen());
}

}  // namespace
}  // namespace gt::test
