/*
 * Splits text into display lines, returned as offset and length pairs into the input rather than
 * as copies. Line feeds end hard lines, which are then wrapped at blanks where possible.
 */
#include "base/text_wrap.hpp"

namespace gt {

std::vector<LineSpan> WrapText(std::string_view text, int width) {
    std::vector<LineSpan> lines;
    if (width < 1) width = 1;
    const auto w = static_cast<std::size_t>(width);
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find('\n', pos);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::size_t hardEnd = end;
        if (hardEnd > pos && text[hardEnd - 1] == '\r') --hardEnd;
        // Soft-wrap the hard line [pos, hardEnd).
        std::size_t start = pos;
        // An empty hard line still yields a line, so even an empty text gives one.
        if (start == hardEnd) lines.push_back({start, 0});
        while (start < hardEnd) {
            if (hardEnd - start <= w) {
                lines.push_back({start, hardEnd - start});
                break;
            }
            // The last blank that still fits, counting the blank just past the width.
            std::size_t breakAt = std::string_view::npos;
            // More than w characters remain, so start + w is a valid index. With "ab cd ef" and
            // width 5, the blank at 5 is found and "ab cd" fits whole.
            for (std::size_t i = start + w; i > start; --i) {
                if (text[i] == ' ') {
                    breakAt = i;
                    break;
                }
            }
            // A word longer than the width is cut at the width.
            if (breakAt == std::string_view::npos) {
                lines.push_back({start, w});
                start += w;
                continue;
            }
            std::size_t lineEnd = breakAt;
            while (lineEnd > start && text[lineEnd - 1] == ' ') --lineEnd;
            lines.push_back({start, lineEnd - start});
            start = breakAt + 1;
            while (start < hardEnd && text[start] == ' ') ++start;
        }
        if (last) break;
        pos = end + 1;
    }
    return lines;
}

}  // namespace gt
