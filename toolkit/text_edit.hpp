// Editing the text of a field: a pure function of the text, the caret and the key, so that
// every key's effect can be stated in a table.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/events.hpp"
#include "toolkit/layout.hpp"

namespace gt {

// What the keys need to know about the field: line keys move through the wrapped lines.
struct TextShape {
    bool multi_line = false;
    int width = 1;  // wrap width
    int rows = 1;   // lines on show, for PgUp and PgDn
};

struct TextEdit {
    std::string text;
    std::size_t caret = 0;
    bool taken = false;    // the key acted on the field: the view follows the caret
    bool refused = false;  // a character the code page lacks: nothing changed, the caller beeps
    bool operator==(const TextEdit&) const = default;
};

// The text and caret after a key. Line breaks are CR LF and count as one step of the caret.
TextEdit EditText(std::string_view text, std::size_t caret, const KeyEvent& key,
                  const TextShape& shape);

// The wrapped line the caret stands on.
int LineOfCaret(const std::vector<LineSpan>& lines, std::size_t caret);

}  // namespace gt
