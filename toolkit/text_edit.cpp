#include "toolkit/text_edit.hpp"

#include <algorithm>

#include "base/cp437.hpp"

namespace gt {
namespace {

// pos may equal the size, which gives false, but beyond it compare throws std::out_of_range.
bool BreakAt(std::string_view t, std::size_t pos) {
    return t.compare(pos, 2, "\r\n") == 0;
}

// The caret moved by whole wrapped lines, keeping its column where the target line allows.
std::size_t MoveLines(const std::string& t, std::size_t caret, int width, int delta) {
    const std::vector<LineSpan> lines = WrapText(t, width);
    const int line = LineOfCaret(lines, caret);
    const std::size_t col = caret - lines[line].start;
    // Moves past either end stop at the first or last line, which needs WrapText to give at least
    // one line.
    const int target = std::clamp(line + delta, 0, static_cast<int>(lines.size()) - 1);
    return lines[target].start + std::min(col, lines[target].length);
}

// Home and End: the start or the end of the caret's line.
std::size_t LineEdge(const std::string& t, std::size_t caret, const TextShape& shape, bool end) {
    if (!shape.multi_line) return end ? t.size() : 0;
    const std::vector<LineSpan> lines = WrapText(t, shape.width);
    const LineSpan& l = lines[LineOfCaret(lines, caret)];
    return end ? l.start + l.length : l.start;
}

}  // namespace

int LineOfCaret(const std::vector<LineSpan>& lines, std::size_t caret) {
    int line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].start <= caret) line = static_cast<int>(i);
    }
    return line;
}

TextEdit EditText(std::string_view text, std::size_t caret, const KeyEvent& key,
                  const TextShape& shape) {
    TextEdit e{std::string(text), std::min(caret, text.size())};
    std::string& t = e.text;
    std::size_t& at = e.caret;
    const bool multi = shape.multi_line;
    // Each case that returns early leaves the field as it was.
    switch (key.key) {
        case Key::Char: {
            if (key.alt) return e;
            const auto byte = UnicodeToCp437(key.ch);
            if (!byte || *byte == 0) {
                e.refused = true;
                return e;
            }
            t.insert(at, 1, static_cast<char>(*byte));
            ++at;
            break;
        }
        case Key::Enter:
            if (!multi) return e;
            t.insert(at, "\r\n");
            at += 2;
            break;
        case Key::Backspace: {
            if (at == 0) return e;
            const std::size_t n = at >= 2 && BreakAt(t, at - 2) ? 2 : 1;
            t.erase(at - n, n);
            at -= n;
            break;
        }
        case Key::Delete:
            if (at >= t.size()) return e;
            t.erase(at, BreakAt(t, at) ? 2 : 1);
            break;
        case Key::Left:
            if (at == 0) return e;
            at -= at >= 2 && BreakAt(t, at - 2) ? 2 : 1;
            break;
        case Key::Right:
            if (at >= t.size()) return e;
            at += BreakAt(t, at) ? 2 : 1;
            break;
        case Key::Home:
        case Key::End:
            at = LineEdge(t, at, shape, key.key == Key::End);
            break;
        case Key::Up:
        case Key::Down:
        case Key::PageUp:
        case Key::PageDown: {
            // A single-line field takes these keys without moving: they go nowhere else.
            if (!multi) break;
            const int page = shape.rows - 1;
            const int delta = key.key == Key::Up       ? -1
                              : key.key == Key::Down   ? 1
                              : key.key == Key::PageUp ? -page
                                                       : page;
            at = MoveLines(t, at, shape.width, delta);
            break;
        }
        default:
            return e;
    }
    e.taken = true;
    return e;
}

}  // namespace gt
