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
        std::size_t hard_end = end;
        if (hard_end > pos && text[hard_end - 1] == '\r') --hard_end;
        // Soft-wrap the hard line [pos, hard_end).
        std::size_t start = pos;
        if (start == hard_end) lines.push_back({start, 0});
        while (start < hard_end) {
            if (hard_end - start <= w) {
                lines.push_back({start, hard_end - start});
                break;
            }
            // The last blank that still fits, counting the blank just past the width.
            std::size_t break_at = std::string_view::npos;
            for (std::size_t i = start + w; i > start; --i) {
                if (text[i] == ' ') {
                    break_at = i;
                    break;
                }
            }
            if (break_at == std::string_view::npos) {
                lines.push_back({start, w});
                start += w;
                continue;
            }
            std::size_t line_end = break_at;
            while (line_end > start && text[line_end - 1] == ' ') --line_end;
            lines.push_back({start, line_end - start});
            start = break_at + 1;
            while (start < hard_end && text[start] == ' ') ++start;
        }
        if (last) break;
        pos = end + 1;
    }
    return lines;
}

}  // namespace gt
