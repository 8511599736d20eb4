#include "terminal/terminal_ncurses.hpp"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "base/cp437.hpp"
#include "terminal/cell_look.hpp"
#include "terminal/key_decoder.hpp"
#include "terminal/terminal_signals.hpp"
#include "terminal/terminal_text.hpp"

// term.h defines capability names as macros (lines, columns, bell, ...); it comes last and only
// setupterm, tigetstr, tiparm and del_curterm are used from it.
#include <term.h>

namespace gt {

namespace {

// A string capability of the terminal's entry, or nullptr where it has none by that name:
// absent or cancelled (tigetstr's null), or not known as a string (its -1).
const char* Capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // (char*)-1 is how tigetstr says "not a string capability"; there is no other way to ask.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    const char* const not_a_string = reinterpret_cast<char*>(-1);
    return value == not_a_string ? nullptr : value;
}

// What a fatal-signal handler writes, which can compute nothing: the terminal's own sequences,
// from its terminfo entry, to leave the alternate screen, reset the attributes and the character
// set, show the cursor, leave keypad mode and stop the mouse reports ncurses asked for.
std::string EmergencyReset() {
    std::string out;
    auto append = [&out](const char* sequence) {
        if (sequence != nullptr) out += WithoutPadding(sequence);
    };
    for (const char* name : {"rmcup", "sgr0", "rmacs", "cnorm", "rmkx"}) append(Capability(name));
    if (has_mouse()) {
        // As ncurses switches the reports on: XM where the entry has it, else xterm's 1000.
        const char* xm = Capability("XM");
        if (xm == nullptr) xm = "\033[?1000%?%p1%{1}%=%th%el%;";
        append(tiparm(xm, 0));
    }
    out += "\r\n";
    return out;
}

// The backend whose terminal is set up, so that a plain exit() still gives it back.
TerminalBackend* g_live = nullptr;

void CloseAtExit() {
    if (g_live != nullptr) g_live->Close();
}

}  // namespace

// ---- The backend ------------------------------------------------------------------------------

struct TerminalBackend::Impl {
    SCREEN* screen = nullptr;
    bool active = false;
    bool utf8 = false;
    int wake_read = -1;
    int wake_write = -1;
    std::optional<TerminalSignals> signals;

    // What the toolkit last presented, and whether the terminal shows it (not after a resize
    // or while the size notice is up).
    Grid last;
    bool have_last = false;
    bool have_shown = false;
    int cursor_visibility = -1;
    bool notice_up = false;
    int colours = 0;  // the terminal's colours once start_color has run; 0 without colour

    KeyDecoder decoder;
    std::vector<Event> decoded;
    std::deque<Event> pending;
    bool readable = false;  // poll found standard input readable: ncurses has input to give
    bool resized = false;   // SIGWINCH came

    int OffsetRow() const { return (LINES - kScreenRows) / 2; }
    int OffsetCol() const { return (COLS - kScreenCols) / 2; }
    bool TooSmall() const { return LINES < kScreenRows || COLS < kScreenCols; }

    void Look(const Cell& cell, attr_t& attr, short& pair);
    void MakeChar(const Cell& cell, cchar_t& out);
    void Draw(const Grid& grid);
    void ShowNotice();
    void Repaint();
    void ReadInput();
    void DrainWake();
};

TerminalBackend::TerminalBackend() : impl_(std::make_unique<Impl>()) {}

TerminalBackend::~TerminalBackend() {
    Close();
}

std::unique_ptr<TerminalBackend> TerminalBackend::Create(std::string& error) {
    // The character set is all the locale decides here (whether wide characters, UTF-8, can be
    // read and drawn); it must be set before ncurses starts.
    std::setlocale(LC_CTYPE, "");

    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        error = "The TERM environment variable is not set; Gridtip needs it to drive the terminal.";
        return nullptr;
    }
    std::unique_ptr<TerminalBackend> backend(new TerminalBackend());
    Impl& d = *backend->impl_;
    const char* codeset = nl_langinfo(CODESET);
    d.utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;

    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("Cannot create a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    d.wake_read = wake[0];
    d.wake_write = wake[1];

    // The terminal modes as found, for the emergency path; ncurses keeps its own copy for endwin.
    SaveTerminalModes();

    // newterm rather than initscr: a failure comes back to us instead of ending the process. It
    // reads the terminal's description, once; it writes nothing when it fails, but gives no
    // reason, which setupterm then finds (writing nothing either).
    d.screen = newterm(nullptr, stdout, stdin);
    if (d.screen == nullptr) {
        close(wake[0]);
        close(wake[1]);
        int status = 0;
        if (setupterm(term, STDOUT_FILENO, &status) == OK) {
            del_curterm(cur_term);
            error = std::string("Cannot start the terminal \"") + term + "\".";
        } else if (status == -1) {
            error =
                "The terminal database (terminfo) cannot be found; Gridtip cannot drive the "
                "terminal.";
        } else {
            error = std::string("The terminal type \"") + term +
                    "\" is not known to this system (no terminfo entry); set TERM to the type "
                    "of this terminal.";
        }
        return nullptr;
    }
    if (Capability("cup") == nullptr) {
        // Nothing was written yet; the modes newterm set are put back as they were found.
        RestoreTerminalModes();
        delscreen(d.screen);
        d.screen = nullptr;
        close(wake[0]);
        close(wake[1]);
        error = std::string("The terminal type \"") + term +
                "\" cannot place the cursor; Gridtip needs a full-screen terminal.";
        return nullptr;
    }
    set_term(d.screen);
    d.active = true;

    // Every key, Ctrl+C included, comes to us as input instead of raising a signal.
    raw();
    // Typed characters are not echoed by the terminal driver; we draw everything ourselves.
    noecho();
    // Enter arrives as CR and ncurses can move the cursor with line feeds.
    nonl();
    // Function and cursor keys come as single key codes instead of escape sequences.
    keypad(stdscr, TRUE);
    // All 8 bits of each input byte, so UTF-8 characters arrive whole.
    meta(stdscr, TRUE);
    // get_wch never blocks; we wait in poll, which also watches the signal pipe.
    nodelay(stdscr, TRUE);
    // An interrupt key must not flush ncurses' output queue.
    intrflush(stdscr, FALSE);
    // A lone Esc is told from the start of a key sequence after 25 ms, not the default second.
    set_escdelay(25);
    // Colour pairs are allocated as cells need them.
    if (has_colors()) {
        start_color();
        d.colours = COLORS;
    }
    // Every press and release the terminal can report, though only button-1 presses and the
    // wheel mean anything: a report outside the mask makes ncurses read on for the next one in a
    // blocking read, nodelay or not, and the program would sleep there (no resize, no timer)
    // until the next key.
    mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON2_PRESSED | BUTTON2_RELEASED |
                  BUTTON3_PRESSED | BUTTON3_RELEASED | BUTTON4_PRESSED | BUTTON5_PRESSED,
              nullptr);
    // Presses are reported at once, without waiting to see whether a click follows.
    mouseinterval(0);
    // A refresh draws the whole frame without first polling for typed-ahead input: the loop
    // has read all input at hand before it presents.
    typeahead(-1);
    // The cursor is shown only when a text field has the focus.
    curs_set(0);
    d.cursor_visibility = 0;

    d.signals.emplace(d.wake_write, EmergencyReset());

    static bool exit_hook = std::atexit(CloseAtExit) == 0;
    (void)exit_hook;
    g_live = backend.get();

    if (d.TooSmall()) d.ShowNotice();
    return backend;
}

void TerminalBackend::Close() {
    Impl& d = *impl_;
    if (!d.active) return;
    d.active = false;
    if (g_live == this) g_live = nullptr;
    mousemask(0, nullptr);
    keypad(stdscr, FALSE);
    endwin();
    delscreen(d.screen);
    d.screen = nullptr;
    std::fflush(stdout);
    d.signals.reset();
    close(d.wake_read);
    close(d.wake_write);
}

void TerminalBackend::Beep() {
    if (impl_->active) beep();
}

void TerminalBackend::Impl::Look(const Cell& cell, attr_t& attr, short& pair) {
    const CellLook look = LookOf(cell.fore, cell.back, colours);
    attr = (look.bold ? A_BOLD : A_NORMAL) | (look.reverse ? A_REVERSE : A_NORMAL);
    pair = 0;
    if (!look.colour) return;
    // ncurses keeps the pairs: found again if made before, made when first needed.
    const int made = alloc_pair(look.fore, look.back);
    if (made > 0) {
        pair = static_cast<short>(made);
    } else if (look.reverse_without_pair) {
        attr |= A_REVERSE;
    }
}

void TerminalBackend::Impl::MakeChar(const Cell& cell, cchar_t& out) {
    attr_t attr;
    short pair;
    Look(cell, attr, pair);
    char32_t g = cell.glyph;
    wchar_t text[2] = {L'?', L'\0'};
    if (g >= 0x20 && g < 0x7F) {
        text[0] = static_cast<wchar_t>(g);
    } else if (utf8) {
        if (wcwidth(static_cast<wchar_t>(g)) == 1) text[0] = static_cast<wchar_t>(g);
    } else if (const char letter = AlternateCharsetLetter(g)) {
        const cchar_t* alt = NCURSES_WACS(letter);
        wchar_t alt_text[CCHARW_MAX + 1] = {};
        attr_t alt_attr = A_NORMAL;
        short alt_pair = 0;
        getcchar(alt, alt_text, &alt_attr, &alt_pair, nullptr);
        setcchar(&out, alt_text, attr | alt_attr, pair, nullptr);
        return;
    }
    setcchar(&out, text, attr, pair, nullptr);
}

void TerminalBackend::Impl::Draw(const Grid& grid) {
    int top = OffsetRow();
    int left = OffsetCol();
    for (int r = 0; r < kScreenRows; ++r) {
        // Most rows of a frame are those of the frame before.
        if (have_shown &&
            std::memcmp(&grid.at(r, 0), &last.at(r, 0), sizeof(Cell) * kScreenCols) == 0) {
            continue;
        }
        for (int c = 0; c < kScreenCols; ++c) {
            const Cell& cell = grid.at(r, c);
            if (have_shown && last.at(r, c) == cell) continue;
            cchar_t ch;
            MakeChar(cell, ch);
            mvadd_wch(top + r, left + c, &ch);
        }
    }
    int want_cursor = grid.cursor.visible && Grid::Inside(grid.cursor.row, grid.cursor.col);
    if (want_cursor) move(top + grid.cursor.row, left + grid.cursor.col);
    if (want_cursor != cursor_visibility) {
        curs_set(want_cursor);
        cursor_visibility = want_cursor;
    }
    refresh();
}

void TerminalBackend::Impl::ShowNotice() {
    erase();
    for (const NoticeLine& line : SizeNotice(LINES, COLS)) {
        mvaddnstr(line.row, line.col, line.text.c_str(), static_cast<int>(line.text.size()));
    }
    if (cursor_visibility != 0) {
        curs_set(0);
        cursor_visibility = 0;
    }
    refresh();
    notice_up = true;
    have_shown = false;
}

void TerminalBackend::Impl::Repaint() {
    // After a resize nothing on the terminal can be trusted: draw every cell at the new offset.
    have_shown = false;
    if (TooSmall()) {
        ShowNotice();
        return;
    }
    notice_up = false;
    erase();
    // Every cell is written again rather than the screen cleared: tmux moves what a clear from
    // the top-left corner removes into its history, from where it reappears on the main screen
    // after the program ends.
    redrawwin(stdscr);
    if (have_last) {
        Draw(last);
        have_shown = true;
    } else {
        refresh();
    }
}

void TerminalBackend::Present(const Grid& grid) {
    Impl& d = *impl_;
    if (!d.active) return;
    if (d.have_shown && grid == d.last) return;
    if (!d.TooSmall()) {  // else the notice stays until the terminal grows
        d.Draw(grid);     // only the cells that differ from the frame on show
        d.have_shown = true;
    }
    d.last = grid;
    d.have_last = true;
}

void TerminalBackend::Impl::ReadInput() {
    // Everything ncurses has: what poll saw, and what it had read already.
    wint_t ch = 0;
    int kind;
    decoded.clear();
    if (resized) {
        // The size is taken from the terminal at once, not left to ncurses' own note of the
        // signal, which it acts on only when nothing else is pending: resizeterm queues the
        // KEY_RESIZE read below (and ncurses, finding the size it has, adds none later).
        resized = false;
        struct winsize size;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
            (size.ws_row != LINES || size.ws_col != COLS)) {
            resizeterm(size.ws_row, size.ws_col);
        }
    }
    while ((kind = get_wch(&ch)) != ERR) {
        RawInput in{kind, static_cast<std::uint32_t>(ch)};
        if (kind == KEY_CODE_YES && ch == KEY_MOUSE) {
            // Reports read together (a press and its release) come as one KEY_MOUSE, and
            // getmouse gives them newest first.
            MEVENT m;
            std::vector<RawInput> reports;
            while (getmouse(&m) == OK) {
                in.mouse = true;
                in.mouse_row = m.y;
                in.mouse_col = m.x;
                in.button_state = m.bstate;
                reports.push_back(in);
            }
            if (reports.empty()) reports.push_back(in);
            for (auto r = reports.rbegin(); r != reports.rend(); ++r) {
                decoder.Feed(*r, LINES, COLS, decoded);
            }
            continue;
        }
        decoder.Feed(in, LINES, COLS, decoded);
    }
    decoder.FlushPendingEscape(decoded);
    for (const Event& e : decoded) {
        if (std::holds_alternative<ResizeEvent>(e)) Repaint();
        pending.push_back(e);
    }
}

void TerminalBackend::Impl::DrainWake() {
    char buffer[64];
    ssize_t n;
    while ((n = read(wake_read, buffer, sizeof buffer)) > 0) {
        if (std::memchr(buffer, 'w', static_cast<std::size_t>(n)) != nullptr) resized = true;
    }
}

bool TerminalBackend::Wait(int timeout_ms) {
    Impl& d = *impl_;
    if (!d.active) return false;
    if (TerminalSignals::QuitRequested() || d.readable || !d.pending.empty()) return true;
    for (;;) {
        struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {d.wake_read, POLLIN, 0}};
        const int ready = poll(fds, 2, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR) continue;
            TerminalSignals::RequestQuit();  // cannot wait for input any more
            return true;
        }
        if (ready == 0) return false;
        if (fds[1].revents) {
            d.DrainWake();
            // A resize: ncurses reports it as a key, which it gives when asked for input.
            if (!TerminalSignals::QuitRequested()) d.readable = true;
        }
        const short in = fds[0].revents;
        if (in & (POLLERR | POLLNVAL)) {
            TerminalSignals::RequestQuit();
        } else if (in & POLLHUP) {
            // A hung-up terminal with nothing left to read is the end of input: without this the
            // loop would spin.
            int available = 0;
            if (ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available == 0) {
                TerminalSignals::RequestQuit();
            } else {
                d.readable = true;
            }
        } else if (in & POLLIN) {
            d.readable = true;
        }
        return true;
    }
}

int TerminalBackend::QuitSignal() const {
    return TerminalSignals::QuitSignal();
}

std::vector<int> TerminalBackend::InterruptFds() {
    if (!impl_->active) return {};
    return {STDIN_FILENO, impl_->wake_read};
}

bool TerminalBackend::QuitRequested() {
    Impl& d = *impl_;
    if (!d.active) return false;
    d.DrainWake();
    d.ReadInput();  // what is typed meanwhile waits in pending for the loop
    d.readable = false;
    if (TerminalSignals::QuitRequested()) return true;
    for (const Event& event : d.pending) {
        if (std::holds_alternative<QuitEvent>(event)) return true;
        const auto* key = std::get_if<KeyEvent>(&event);
        if (key != nullptr && key->key == Key::CtrlC) return true;
    }
    // Still readable with everything read: the terminal hung up.
    struct pollfd in = {STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) return false;
    if (in.revents & (POLLERR | POLLNVAL | POLLHUP)) return true;
    int available = 0;
    return ioctl(STDIN_FILENO, FIONREAD, &available) != 0 || available == 0;
}

std::optional<Event> TerminalBackend::Read() {
    Impl& d = *impl_;
    if (!d.active) return std::nullopt;
    if (TerminalSignals::QuitRequested()) {
        TerminalSignals::ClearQuit();
        d.pending.clear();
        d.readable = false;
        return QuitEvent{};
    }
    if (d.pending.empty() && d.readable) {
        d.readable = false;
        d.ReadInput();
    }
    if (d.pending.empty()) return std::nullopt;
    Event event = d.pending.front();
    d.pending.pop_front();
    return event;
}

}  // namespace gt
