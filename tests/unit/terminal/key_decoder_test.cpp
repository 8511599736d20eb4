// The key decoder, from a table of what ncurses returns to the events it stands for.
#include <gtest/gtest.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <string>
#include <vector>

#include "terminal/key_decoder.hpp"
#include "toolkit/grid.hpp"

namespace gt {
namespace {

std::string Describe(const Event& e) {
    if (const auto* k = std::get_if<KeyEvent>(&e)) {
        std::string s = k->alt ? "Alt+" : "";
        if (k->key == Key::Char)
            return s + "'" + std::to_string(static_cast<unsigned>(k->ch)) + "'";
        return s + "key" + std::to_string(static_cast<int>(k->key));
    }
    if (const auto* m = std::get_if<MouseEvent>(&e)) {
        return "mouse" + std::to_string(static_cast<int>(m->button)) + "@" +
               std::to_string(m->row) + "," + std::to_string(m->col);
    }
    if (std::holds_alternative<ResizeEvent>(e)) return "resize";
    return "quit";
}

std::vector<std::string> Describe(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events) out.push_back(Describe(e));
    return out;
}

RawInput Char(char32_t ch) {
    return RawInput{OK, static_cast<std::uint32_t>(ch)};
}
RawInput Code(int code) {
    return RawInput{KEY_CODE_YES, static_cast<std::uint32_t>(code)};
}
RawInput Mouse(int row, int col, mmask_t state) {
    return RawInput{KEY_CODE_YES, static_cast<std::uint32_t>(KEY_MOUSE), true, row, col, state};
}

TEST(KeyDecoder, DecodesWhatNcursesReturnsFromATable) {
    struct Case {
        const char* what;
        std::vector<RawInput> in;
        std::vector<Event> out;
        int rows = kScreenRows;
        int cols = kScreenCols;
    };
    const RawInput esc = Char(27);
    const std::vector<Case> cases = {
        {"printable ASCII and Unicode",
         {Char('a'), Char(U'é'), Char(U'€')},
         {CharKey('a'), CharKey(U'é'), CharKey(U'€')}},
        {"Enter as CR, LF and the keypad key",
         {Char('\r'), Char('\n'), Code(KEY_ENTER)},
         {KeyOf(Key::Enter), KeyOf(Key::Enter), KeyOf(Key::Enter)}},
        {"Tab and Shift+Tab", {Char('\t'), Code(KEY_BTAB)}, {KeyOf(Key::Tab), KeyOf(Key::BackTab)}},
        {"Backspace three ways, Delete",
         {Char(127), Char(8), Code(KEY_BACKSPACE), Code(KEY_DC)},
         {KeyOf(Key::Backspace), KeyOf(Key::Backspace), KeyOf(Key::Backspace), KeyOf(Key::Delete)}},
        {"cursor and paging keys",
         {Code(KEY_UP), Code(KEY_DOWN), Code(KEY_LEFT), Code(KEY_RIGHT), Code(KEY_PPAGE),
          Code(KEY_NPAGE), Code(KEY_HOME), Code(KEY_END)},
         {KeyOf(Key::Up), KeyOf(Key::Down), KeyOf(Key::Left), KeyOf(Key::Right), KeyOf(Key::PageUp),
          KeyOf(Key::PageDown), KeyOf(Key::Home), KeyOf(Key::End)}},
        {"F10 and nothing for the other function keys",
         {Code(KEY_F(1)), Code(KEY_F(10)), Code(KEY_F(12))},
         {KeyOf(Key::F10)}},
        {"Ctrl+C", {Char(3)}, {KeyOf(Key::CtrlC)}},
        {"other control characters and C1 codes are dropped",
         {Char(1), Char(0), Char(0x1F), Char(0x85), Char(0x9F)},
         {}},
        {"Esc then a character is Alt+character",
         {esc, Char('m'), esc, Char(U'ü')},
         {AltKey('m'), AltKey(U'ü')}},
        {"Esc alone at the end of the input is Escape",
         {Char('x'), esc},
         {CharKey('x'), KeyOf(Key::Escape)}},
        {"Esc before a key code or a control character is Escape, then that key",
         {esc, Code(KEY_UP), esc, Char('\r'), esc, esc},
         {KeyOf(Key::Escape), KeyOf(Key::Up), KeyOf(Key::Escape), KeyOf(Key::Enter),
          KeyOf(Key::Escape), KeyOf(Key::Escape)}},
        {"a resize",
         {Code(KEY_RESIZE), esc, Code(KEY_RESIZE)},
         {ResizeEvent{}, KeyOf(Key::Escape), ResizeEvent{}}},
        {"mouse presses and the wheel on an 80 x 25 terminal",
         {Mouse(0, 0, BUTTON1_PRESSED), Mouse(24, 79, BUTTON4_PRESSED),
          Mouse(3, 7, BUTTON5_PRESSED), Mouse(3, 7, BUTTON1_RELEASED)},
         {MouseEvent{MouseButton::Left, 0, 0}, MouseEvent{MouseButton::WheelUp, 24, 79},
          MouseEvent{MouseButton::WheelDown, 3, 7}}},
        {"the other buttons' presses and releases mean nothing",
         {Mouse(3, 7, BUTTON2_PRESSED), Mouse(3, 7, BUTTON2_RELEASED), Mouse(3, 7, BUTTON3_PRESSED),
          Mouse(3, 7, BUTTON3_RELEASED)},
         {}},
        {"a mouse report without a report (getmouse failed)",
         {RawInput{KEY_CODE_YES, static_cast<std::uint32_t>(KEY_MOUSE)}},
         {}},
        {"on a larger terminal the screen is centred: cells outside it give nothing",
         {Mouse(3, 10, BUTTON1_PRESSED), Mouse(27, 89, BUTTON1_PRESSED),
          Mouse(2, 10, BUTTON1_PRESSED), Mouse(28, 50, BUTTON1_PRESSED),
          Mouse(10, 9, BUTTON1_PRESSED), Mouse(10, 90, BUTTON1_PRESSED)},
         {MouseEvent{MouseButton::Left, 0, 0}, MouseEvent{MouseButton::Left, 24, 79}},
         31,
         100},
        {"on a terminal too small for the screen no click lands",
         {Mouse(0, 0, BUTTON1_PRESSED), Char('a')},
         {CharKey('a')},
         24,
         100},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        std::vector<Event> out;
        for (const RawInput& in : c.in) decoder.Feed(in, c.rows, c.cols, out);
        decoder.FlushPendingEscape(out);
        EXPECT_EQ(Describe(out), Describe(c.out)) << c.what;
    }
}

TEST(KeyDecoder, AnEscWaitsAcrossReadsOnlyUntilTheInputAtHandEnds) {
    // Within one read Esc and the key after it pair up; the end of a read settles a lone Esc.
    KeyDecoder decoder;
    std::vector<Event> out;
    decoder.Feed(Char(27), kScreenRows, kScreenCols, out);
    EXPECT_TRUE(out.empty());
    decoder.FlushPendingEscape(out);
    decoder.Feed(Char('m'), kScreenRows, kScreenCols, out);
    decoder.FlushPendingEscape(out);
    EXPECT_EQ(Describe(out), Describe(std::vector<Event>{KeyOf(Key::Escape), CharKey('m')}));
}

}  // namespace
}  // namespace gt
