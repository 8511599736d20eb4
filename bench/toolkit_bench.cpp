// What the program costs while it waits and when it answers: the two Matchups timer ticks,
// drawing each screen into the cell grid, filling the team lists and browsing a full ratings
// file, all on the headless backend.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.hpp"
#include "ratings/team_file.hpp"
#include "ratings/team_record.hpp"
#include "screens/screens.hpp"
#include "screens/team_lists.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/program.hpp"
#include "tests/support/temp_dir.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/headless.hpp"

namespace {

using gt::Forms;

using gt::test::NullPrinter;
using gt::test::Program;

// A ratings file of `records` made-up teams in a temporary directory that is the current one for
// the life of the object.
class WorkDir {
  public:
    explicit WorkDir(int records) {
        std::vector<gt::test::TeamRow> rows;
        for (int i = 0; i < records; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Team %05d", i + 1);
            rows.push_back(
                {name, static_cast<std::int16_t>(i % 41), static_cast<std::int16_t>((i * 7) % 37),
                 static_cast<std::int16_t>(i % 5), static_cast<std::int16_t>((i * 3) % 4),
                 static_cast<std::int16_t>((i * 5) % 6), static_cast<std::int16_t>(i % 3)});
        }
        gt::test::WriteFileBytes(gt::kTeamFileName, gt::test::MakeTeamFile(rows));
    }

  private:
    gt::test::TempDir dir_;
};

// Matchups as a user leaves it: a home and a visiting team picked and a spread typed, both timers
// running.
std::unique_ptr<Program> LoadedMatchups() {
    auto p = std::make_unique<Program>("Matchups");
    for (int i = 0; i < 4; ++i) p->Key(gt::Key::Down);  // List1 has the focus
    p->Key(gt::Key::Tab);
    for (int i = 0; i < 7; ++i) p->Key(gt::Key::Down);
    p->Key(gt::Key::Tab);  // homeFav
    p->Type("3.5");
    return p;
}

gt::HandlerFn TimerHandler(const gt::ScreenDef& def, std::string_view timer) {
    for (const gt::HandlerDef& h : def.handlers) {
        if (h.event == gt::On::Timer && h.control == timer) return h.fn;
    }
    throw std::runtime_error("no handler for the timer");
}

// ---- Matchups timers
// -----------------------------------------------------------------------------

// A tick at which only WinTimer is due: eight of every nine. The ninth, which also fires BetTimer,
// runs untimed.
void BM_WinTimerTick(benchmark::State& state) {
    WorkDir dir(gt::TeamListSize);
    auto p = LoadedMatchups();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 8; ++i) p->forms.Tick();
        const auto end = std::chrono::steady_clock::now();
        p->forms.Tick();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / 8);
    }
    if (p->forms.Error()) state.SkipWithError("the program stopped with a run-time error");
}
BENCHMARK(BM_WinTimerTick)->UseManualTime();

// BetTimer's handler as its tick runs it: blank Bet, evaluate, write the pick.
void BM_BetTimerTick(benchmark::State& state) {
    WorkDir dir(gt::TeamListSize);
    auto p = LoadedMatchups();
    const gt::HandlerFn bet = TimerHandler(gt::MatchupsScreen(), "BetTimer");
    for (auto _ : state) bet(p->forms, gt::kNoIndex);
    if (p->backend.last.ToText().find("Team") == std::string::npos) {
        state.SkipWithError("Matchups shows no team");
    }
}
BENCHMARK(BM_BetTimerTick);

// The ninth tick: both timers.
void BM_BothTimersTick(benchmark::State& state) {
    WorkDir dir(gt::TeamListSize);
    auto p = LoadedMatchups();
    for (auto _ : state) {
        for (int i = 0; i < 8; ++i) p->forms.Tick();
        const auto start = std::chrono::steady_clock::now();
        p->forms.Tick();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}
BENCHMARK(BM_BothTimersTick)->UseManualTime();

// ---- Drawing
// -------------------------------------------------------------------------------------

// Every cell of the screen drawn anew into the grid.
void BM_FullDraw(benchmark::State& state, std::string_view screen) {
    WorkDir dir(gt::TeamListSize);
    std::unique_ptr<Program> p =
        screen == "Matchups" ? LoadedMatchups() : std::make_unique<Program>(screen);
    for (auto _ : state) benchmark::DoNotOptimize(&p->forms.Render());
}
BENCHMARK_CAPTURE(BM_FullDraw, Instruct, std::string_view("Instruct"));
BENCHMARK_CAPTURE(BM_FullDraw, Intro, std::string_view("Intro"));
BENCHMARK_CAPTURE(BM_FullDraw, General, std::string_view("General"));
BENCHMARK_CAPTURE(BM_FullDraw, Matchups, std::string_view("Matchups"));
BENCHMARK_CAPTURE(BM_FullDraw, StepForm, std::string_view("StepForm"));
BENCHMARK_CAPTURE(BM_FullDraw, Updates, std::string_view("Updates"));
BENCHMARK_CAPTURE(BM_FullDraw, Special, std::string_view("Special"));
BENCHMARK_CAPTURE(BM_FullDraw, frmTeams, std::string_view("frmTeams"));

// One field of the visible screen written, which draws and presents the frame that shows it.
void BM_FieldChangeDraw(benchmark::State& state, std::string_view screen, std::string_view field) {
    WorkDir dir(gt::TeamListSize);
    std::unique_ptr<Program> p =
        screen == "Matchups" ? LoadedMatchups() : std::make_unique<Program>(screen);
    bool odd = false;
    for (auto _ : state) {
        p->forms.WriteText(screen, field, odd ? "12" : "34");
        odd = !odd;
    }
    if (p->backend.changed_frames < static_cast<std::uint64_t>(state.iterations())) {
        state.SkipWithError("a write did not change the frame");
    }
}
BENCHMARK_CAPTURE(BM_FieldChangeDraw, Matchups, std::string_view("Matchups"),
                  std::string_view("homeFav"));
BENCHMARK_CAPTURE(BM_FieldChangeDraw, Updates, std::string_view("Updates"),
                  std::string_view("actScore1"));
BENCHMARK_CAPTURE(BM_FieldChangeDraw, Special, std::string_view("Special"),
                  std::string_view("Text1"));
BENCHMARK_CAPTURE(BM_FieldChangeDraw, frmTeams, std::string_view("frmTeams"),
                  std::string_view("txtOffense"));

// ---- The ratings file
// ----------------------------------------------------------------------------

const gt::ScreenDef& ListsScreen() {
    static const gt::ScreenDef def{
        .name = "Lists",
        .module = "LISTS",
        .title = "Lists",
        .window = {2, 2, 23, 76},
        .controls =
            {
                {.name = "List1", .kind = gt::ControlKind::ListBox, .rect = {5, 3, 5, 32}},
                {.name = "List2", .kind = gt::ControlKind::ListBox, .rect = {5, 40, 5, 31}},
            },
    };
    return def;
}

// Both lists filled from a 195-record file, into a screen loaded afresh each time.
void BM_FillTeamLists(benchmark::State& state) {
    WorkDir dir(gt::TeamListSize);
    gt::HeadlessBackend backend;
    NullPrinter printer;
    Forms forms({&ListsScreen()}, backend, printer);
    for (auto _ : state) {
        state.PauseTiming();
        forms.UnloadScreen("Lists");
        state.ResumeTiming();
        gt::FillTeamLists(forms, "Lists", "List1", "List2");
    }
    if (forms.ListItemText("Lists", "List2", 194).find("Team 00195") != 0) {
        state.SkipWithError("the lists do not hold the file's teams");
    }
}
BENCHMARK(BM_FillTeamLists);

constexpr int kFullFile = 32767;

// "&Last" on a file of 32,767 records: the last record read and shown.
void BM_TeamsLast(benchmark::State& state) {
    WorkDir dir(kFullFile);
    Program p("frmTeams");
    for (auto _ : state) p.forms.Dispatch(gt::AltKey(U'l'));
    if (p.forms.ReadText("frmTeams", "txtTeam").find("Team 32767") != 0) {
        state.SkipWithError("Last did not show the last record");
    }
}
BENCHMARK(BM_TeamsLast);

// "Nex&t ->" through the same file: the next record read and shown; "&First" again at the end.
void BM_TeamsNext(benchmark::State& state) {
    WorkDir dir(kFullFile);
    Program p("frmTeams");
    p.forms.Dispatch(gt::AltKey(U'f'));
    int current = 1;
    for (auto _ : state) {
        if (current == kFullFile) {
            p.forms.Dispatch(gt::AltKey(U'f'));
            current = 1;
        }
        p.forms.Dispatch(gt::AltKey(U't'));
        ++current;
    }
    if (p.backend.beeps != 0) state.SkipWithError("Next beeped");
}
BENCHMARK(BM_TeamsNext);

}  // namespace
