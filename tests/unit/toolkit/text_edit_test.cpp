// A field's text, caret and key in, text and caret out, from a table.
#include "toolkit/text_edit.hpp"

#include <gtest/gtest.h>

#include "tests/unit/screens/harness.hpp"

namespace gt::test {
namespace {

TEST(TextEdit, EachKeyFromATable) {
    const TextShape single{false, 10, 1};
    const TextShape multi{true, 5, 3};  // "aaa bbb ccc" wraps as "aaa", "bbb", "ccc"
    struct Case {
        std::string_view what;
        std::string_view text;
        std::size_t caret;
        KeyEvent key;
        TextShape shape;
        TextEdit want;
    };
    const std::vector<Case> cases = {
        {"a character inserts at the caret", "abc", 1, CharKey('x'), single, {"axbc", 2, true}},
        {"a Unicode character goes in as its CP437 byte",
         "",
         0,
         CharKey(U'é'),
         single,
         {"\x82", 1, true}},
        {"a character CP437 lacks is refused",
         "ab",
         1,
         CharKey(U'\u4E00'),
         single,
         {"ab", 1, false, true}},
        {"NUL cannot be typed", "ab", 1, CharKey(0), single, {"ab", 1, false, true}},
        {"Alt+letter is not typing", "ab", 1, AltKey('x'), single, {"ab", 1}},
        {"Enter in a single-line field does nothing",
         "ab",
         1,
         KeyOf(Key::Enter),
         single,
         {"ab", 1}},
        {"Enter in a multi-line field breaks the line",
         "ab",
         1,
         KeyOf(Key::Enter),
         multi,
         {"a\r\nb", 3, true}},
        {"Backspace at the start does nothing", "ab", 0, KeyOf(Key::Backspace), single, {"ab", 0}},
        {"Backspace removes the character before",
         "abc",
         2,
         KeyOf(Key::Backspace),
         single,
         {"ac", 1, true}},
        {"Backspace removes a whole line break",
         "a\r\nb",
         3,
         KeyOf(Key::Backspace),
         multi,
         {"ab", 1, true}},
        {"Delete at the end does nothing", "ab", 2, KeyOf(Key::Delete), single, {"ab", 2}},
        {"Delete removes a whole line break",
         "a\r\nb",
         1,
         KeyOf(Key::Delete),
         multi,
         {"ab", 1, true}},
        {"Left at the start does nothing", "ab", 0, KeyOf(Key::Left), single, {"ab", 0}},
        {"Left steps over a line break at once",
         "a\r\nb",
         3,
         KeyOf(Key::Left),
         multi,
         {"a\r\nb", 1, true}},
        {"Right at the end does nothing", "ab", 2, KeyOf(Key::Right), single, {"ab", 2}},
        {"Right steps over a line break at once",
         "a\r\nb",
         1,
         KeyOf(Key::Right),
         multi,
         {"a\r\nb", 3, true}},
        {"Home goes to the start", "abc", 2, KeyOf(Key::Home), single, {"abc", 0, true}},
        {"End goes to the end", "abc", 1, KeyOf(Key::End), single, {"abc", 3, true}},
        {"Home in a wrapped line goes to its start",
         "aaa bbb ccc",
         5,
         KeyOf(Key::Home),
         multi,
         {"aaa bbb ccc", 4, true}},
        {"End in a wrapped line goes to its end",
         "aaa bbb ccc",
         5,
         KeyOf(Key::End),
         multi,
         {"aaa bbb ccc", 7, true}},
        {"Down keeps the column",
         "aaa bbb ccc",
         5,
         KeyOf(Key::Down),
         multi,
         {"aaa bbb ccc", 9, true}},
        {"Up on the first line stays there",
         "aaa bbb ccc",
         1,
         KeyOf(Key::Up),
         multi,
         {"aaa bbb ccc", 1, true}},
        {"PgDn moves a page less one line",
         "aaa bbb ccc",
         0,
         KeyOf(Key::PageDown),
         multi,
         {"aaa bbb ccc", 8, true}},
        {"PgUp moves a page less one line",
         "aaa bbb ccc",
         9,
         KeyOf(Key::PageUp),
         multi,
         {"aaa bbb ccc", 1, true}},
        {"a single-line field takes Up without moving",
         "abc",
         2,
         KeyOf(Key::Up),
         single,
         {"abc", 2, true}},
        {"a caret past the end is brought back", "ab", 9, KeyOf(Key::Tab), single, {"ab", 2}},
        {"a key fields do not take changes nothing", "ab", 1, KeyOf(Key::F10), multi, {"ab", 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EditText(c.text, c.caret, c.key, c.shape), c.want) << c.what;
    }
}

}  // namespace
}  // namespace gt::test
