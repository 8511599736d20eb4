// The key decoder on any sequence of what ncurses can return (characters, key codes, mouse
// reports with any button state and position) on terminals of any size. Nothing typed is lost
// or made up: every printable character comes out exactly once, as a key or with Alt; every Esc
// comes out exactly once, as Escape or as the Alt of the character after it; no control
// character reaches the toolkit; a click lands only inside the screen, on the cell under it.
#include <cstdint>
#include <string>
#include <vector>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include "fuzz_support.hpp"
#include "terminal/key_decoder.hpp"

namespace gt::fuzz {
namespace {

bool Printable(std::uint32_t ch) {
    return ch >= 0x20 && ch != 0x7F && !(ch >= 0x80 && ch < 0xA0);
}

// Key codes ncurses gives, those the decoder knows among them.
constexpr int kCodes[] = {KEY_ENTER, KEY_BTAB,  KEY_BACKSPACE, KEY_DC,     KEY_UP,    KEY_DOWN,
                          KEY_LEFT,  KEY_RIGHT, KEY_PPAGE,     KEY_NPAGE,  KEY_HOME,  KEY_END,
                          KEY_F(10), KEY_F(1),  KEY_F(12),     KEY_RESIZE, KEY_MOUSE, KEY_IC};
constexpr std::uint32_t kChars[] = {27, 3, '\r', '\n', '\t', 127, 8, 0, 0x85, 0x9F, 'a', 0xE9};
constexpr mmask_t kButtons[] = {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON4_PRESSED,
                                BUTTON5_PRESSED, BUTTON2_PRESSED,  BUTTON1_CLICKED};

RawInput Next(Bytes& in) {
    RawInput r;
    const unsigned what = in.Below(4);
    if (what == 0) {
        r.kind = OK;
        r.ch = kChars[in.Below(std::size(kChars))];
    } else if (what == 1) {
        r.kind = OK;
        r.ch = static_cast<std::uint32_t>(in.Word()) |
               (static_cast<std::uint32_t>(in.Byte() & 0x1F) << 16);
    } else if (what == 2) {
        r.kind = KEY_CODE_YES;
        r.ch = static_cast<std::uint32_t>(kCodes[in.Below(std::size(kCodes))]);
    } else {
        r.kind = KEY_CODE_YES;
        r.ch = static_cast<std::uint32_t>(KEY_MOUSE);
        r.mouse = in.Byte() != 0;
        r.mouse_row = static_cast<int>(in.Byte()) - 20;
        r.mouse_col = static_cast<int>(in.Byte()) - 20;
        r.button_state =
            kButtons[in.Below(std::size(kButtons))] | (in.Byte() == 7 ? BUTTON4_PRESSED : 0);
    }
    return r;
}

}  // namespace
}  // namespace gt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gt;
    using namespace gt::fuzz;
    Bytes in(data, size);
    const int rows = 1 + static_cast<int>(in.Below(60));
    const int cols = 1 + static_cast<int>(in.Below(200));
    const int top = (rows - kScreenRows) / 2;
    const int left = (cols - kScreenCols) / 2;
    const bool fits = rows >= kScreenRows && cols >= kScreenCols;

    KeyDecoder decoder;
    std::vector<Event> out;
    std::size_t printable = 0, escapes = 0;
    while (!in.empty()) {
        const RawInput r = Next(in);
        const std::size_t before = out.size();
        decoder.Feed(r, rows, cols, out);
        Check(out.size() - before <= 2, "one input made more than two events");
        if (r.kind == OK && Printable(r.ch)) ++printable;
        if (r.kind == OK && r.ch == 27) ++escapes;
        for (std::size_t i = before; i < out.size(); ++i) {
            if (const auto* m = std::get_if<MouseEvent>(&out[i])) {
                Check(fits, "a click on a terminal too small for the screen");
                Check(Grid::Inside(m->row, m->col), "a click outside the screen");
                Check(r.mouse && m->row == r.mouse_row - top && m->col == r.mouse_col - left,
                      "a click on another cell than the one under the pointer");
            }
        }
        if (in.Below(8) == 0) decoder.FlushPendingEscape(out);  // the end of one read
    }
    decoder.FlushPendingEscape(out);

    std::size_t chars = 0, escape_keys = 0, alts = 0;
    for (const Event& e : out) {
        const auto* k = std::get_if<KeyEvent>(&e);
        if (k == nullptr) continue;
        if (k->key == Key::Char) {
            Check(Printable(k->ch), "a control character as a key", std::to_string(k->ch));
            ++chars;
            alts += k->alt ? 1 : 0;
        } else {
            Check(!k->alt, "Alt with a key that is not a character");
            escape_keys += k->key == Key::Escape ? 1 : 0;
        }
    }
    Check(chars == printable, "printable characters lost or made up");
    Check(escape_keys + alts == escapes, "an Esc lost or made up");
    return 0;
}
