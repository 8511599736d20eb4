#include "terminal/key_decoder.hpp"

// Only the constants (key codes, mouse button masks) are taken from ncurses: nothing here calls
// it.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "toolkit/grid.hpp"

namespace gt {
namespace {

bool Printable(std::uint32_t ch) {
    // Anything else reaches the toolkit, which beeps at what code page 437 lacks.
    return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0);
}

struct CodeKey {
    int code;
    Key key;
};
constexpr CodeKey kCodes[] = {
    {KEY_ENTER, Key::Enter},    {KEY_BTAB, Key::BackTab}, {KEY_BACKSPACE, Key::Backspace},
    {KEY_DC, Key::Delete},      {KEY_UP, Key::Up},        {KEY_DOWN, Key::Down},
    {KEY_LEFT, Key::Left},      {KEY_RIGHT, Key::Right},  {KEY_PPAGE, Key::PageUp},
    {KEY_NPAGE, Key::PageDown}, {KEY_HOME, Key::Home},    {KEY_END, Key::End},
    {KEY_F(10), Key::F10},
};

}  // namespace

void KeyDecoder::Feed(const RawInput& in, int rows, int cols, std::vector<Event>& out) {
    if (escape_) {
        // Alt+key arrives as Esc followed at once by the key.
        escape_ = false;
        if (in.kind == OK && Printable(in.ch)) {
            out.push_back(AltKey(static_cast<char32_t>(in.ch)));
            return;
        }
        out.push_back(KeyOf(Key::Escape));
    }
    Decode(in, rows, cols, out);
}

void KeyDecoder::FlushPendingEscape(std::vector<Event>& out) {
    if (!escape_) return;
    escape_ = false;
    out.push_back(KeyOf(Key::Escape));
}

void KeyDecoder::Decode(const RawInput& in, int rows, int cols, std::vector<Event>& out) {
    if (in.kind == KEY_CODE_YES) {
        if (in.ch == static_cast<std::uint32_t>(KEY_RESIZE)) {
            out.push_back(ResizeEvent{});
            return;
        }
        if (in.ch == static_cast<std::uint32_t>(KEY_MOUSE)) {
            // Cells of the 80 x 25 screen, centred; nothing outside it or on a terminal too small
            // to show it.
            if (!in.mouse || rows < kScreenRows || cols < kScreenCols) return;
            const int row = in.mouse_row - (rows - kScreenRows) / 2;
            const int col = in.mouse_col - (cols - kScreenCols) / 2;
            if (!Grid::Inside(row, col)) return;
            if (in.button_state & BUTTON1_PRESSED) {
                out.push_back(MouseEvent{MouseButton::Left, row, col});
            } else if (in.button_state & BUTTON4_PRESSED) {
                out.push_back(MouseEvent{MouseButton::WheelUp, row, col});
            } else if (in.button_state & BUTTON5_PRESSED) {
                out.push_back(MouseEvent{MouseButton::WheelDown, row, col});
            }
            return;
        }
        for (const CodeKey& c : kCodes) {
            if (in.ch == static_cast<std::uint32_t>(c.code)) {
                out.push_back(KeyOf(c.key));
                return;
            }
        }
        return;  // other function keys mean nothing here
    }
    if (in.kind != OK) return;
    switch (in.ch) {
        case U'\r':
        case U'\n':
            out.push_back(KeyOf(Key::Enter));
            return;
        case U'\t':
            out.push_back(KeyOf(Key::Tab));
            return;
        case 127:
        case 8:
            out.push_back(KeyOf(Key::Backspace));
            return;
        case 3:
            out.push_back(KeyOf(Key::CtrlC));
            return;
        case 27:
            escape_ = true;
            return;
        default:
            if (Printable(in.ch)) out.push_back(CharKey(static_cast<char32_t>(in.ch)));
            return;  // other control characters are ignored
    }
}

}  // namespace gt
