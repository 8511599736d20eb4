// The floor for a program like Gridtip, for bench/tty to run beside it: bare ncurses, a list of
// 195 lines that Down moves through, a one-line text field that takes typed characters, and one
// field that the 18.2 Hz clock rewrites at every tick and blanks every ninth, for one terminal
// frame (the flash Gridtip's bet shows). Ctrl+C ends it.
//
//   gridtip_baseline            wakes at every tick and rewrites the field, changed or not
//   gridtip_baseline --change   wakes only when a tick changes the field (and for the frame
//                               after the blank)
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr std::int64_t kFrameNs = 1000000000 / 60;
__extension__ using Wide = unsigned __int128;
constexpr int kItems = 195;
constexpr int kRows = 5;
const char kText[] = "Baylor Bears";

std::int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// Tick n of the 1193182 / 65536 Hz clock begins n * 65536 / 1193182 s after the start.
std::int64_t TickNs(std::int64_t start, std::uint64_t tick) {
    return start + static_cast<std::int64_t>(
                       (static_cast<Wide>(tick) * 65536 * 1000000000 + 1193181) / 1193182);
}

int selected = 0;
std::string typed;

void DrawList() {
    const int top = selected < kRows ? 0 : selected - kRows + 1;
    for (int r = 0; r < kRows; ++r) {
        char line[32];
        std::snprintf(line, sizeof line, " Team %03d            ", top + r + 1);
        if (top + r == selected) attron(A_REVERSE);
        mvaddstr(3 + r, 2, line);
        if (top + r == selected) attroff(A_REVERSE);
    }
}

void DrawField(bool blank) {
    mvprintw(10, 2, "%-24s", blank ? "" : kText);
}

void DrawTyped() {
    const std::size_t shown = typed.size() > 20 ? typed.size() - 20 : 0;
    mvprintw(12, 2, "[%-20s]", typed.c_str() + shown);
}

}  // namespace

int main(int argc, char** argv) {
    const bool on_change = argc > 1 && std::strcmp(argv[1], "--change") == 0;
    std::setlocale(LC_CTYPE, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    curs_set(0);
    leaveok(stdscr, TRUE);  // the cursor is hidden: no moves for it
    mvaddstr(1, 2, "Pick a team");
    DrawList();
    DrawField(false);
    DrawTyped();
    refresh();

    const std::int64_t start = NowNs();
    std::uint64_t tick = 0;        // the last tick handled
    std::int64_t rewrite_at = -1;  // the flash's second frame
    for (;;) {
        // The next tick to wake for: every tick, or only the ninth ones.
        std::uint64_t next = tick + 1;
        if (on_change) next = (tick / 9 + 1) * 9;
        std::int64_t due = TickNs(start, next);
        if (rewrite_at >= 0 && rewrite_at < due) due = rewrite_at;
        const std::int64_t left = due - NowNs();
        const int timeout = left <= 0 ? 0 : static_cast<int>((left + 999999) / 1000000);
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&fd, 1, timeout);
        if (ready > 0) {
            if (fd.revents & (POLLERR | POLLHUP | POLLNVAL)) break;
            bool quit = false;
            int ch;
            while ((ch = getch()) != ERR) {
                if (ch == 3) quit = true;
                if (ch == KEY_DOWN && selected < kItems - 1) ++selected;
                if (ch == KEY_UP && selected > 0) --selected;
                if (ch == KEY_HOME) selected = 0;
                if (ch >= 0x20 && ch < 0x7F) typed.push_back(static_cast<char>(ch));
            }
            if (quit) break;
            DrawList();
            DrawTyped();
            refresh();
        }
        const std::int64_t now = NowNs();
        if (rewrite_at >= 0 && now >= rewrite_at) {
            DrawField(false);
            refresh();
            rewrite_at = -1;
        }
        const std::uint64_t reached = static_cast<std::uint64_t>(
            (static_cast<Wide>(now - start) * 1193182) / (std::uint64_t{65536} * 1000000000));
        if (reached > tick) {
            for (std::uint64_t t = tick + 1; t <= reached; ++t) {
                const bool flash = t % 9 == 0;
                DrawField(flash);
                refresh();
                if (flash) rewrite_at = now + kFrameNs;
            }
            tick = reached;
        }
    }
    endwin();
    return 0;
}
