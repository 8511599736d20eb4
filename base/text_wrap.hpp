// Text broken into lines of a given width, at line ends and between words.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace gt {

// One line of wrapped text: bytes [start, start + length) of the text.
struct LineSpan {
    std::size_t start = 0;
    std::size_t length = 0;
};

// Breaks a text into lines of at most `width` characters: at each CR LF (or lone LF), and after
// the last blank that still fits; a word longer than the width is cut at the width.
std::vector<LineSpan> WrapText(std::string_view text, int width);

}  // namespace gt
