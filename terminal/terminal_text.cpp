#include "terminal/terminal_text.hpp"

#include <algorithm>

#include "base/text_wrap.hpp"
#include "toolkit/grid.hpp"

namespace gt {

std::vector<NoticeLine> SizeNotice(int rows, int cols) {
    const std::string size = std::to_string(kScreenCols) + " x " + std::to_string(kScreenRows);
    const std::string have =
        "this one is " + std::to_string(cols) + " x " + std::to_string(rows) + ".";
    std::string need = "Gridtip needs a terminal of at least " + size + ";";
    // A narrow terminal gets the short form, so the sizes stay readable.
    if (static_cast<int>(need.size() + 1 + have.size()) > cols) {
        need = "Gridtip needs at least " + size + ";";
    }
    // On one line where it fits; else the need and the size each on lines of their own, so that
    // neither size is broken apart, and narrower still broken at blanks.
    std::vector<std::string> parts;
    if (static_cast<int>(need.size() + 1 + have.size()) <= cols) {
        parts.push_back(need + " " + have);
    } else {
        parts = {need, have};
    }
    std::vector<std::string> texts;
    for (const std::string& part : parts) {
        for (const LineSpan& line : WrapText(part, cols)) {
            std::string text = part.substr(line.start, line.length);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            texts.push_back(std::move(text));
        }
    }
    std::vector<NoticeLine> out;
    int row = std::max(0, (rows - static_cast<int>(texts.size()) + 1) / 2);
    for (std::string& text : texts) {
        if (row >= rows) break;
        const int length = static_cast<int>(text.size());
        const int col = length < cols ? (cols - length) / 2 : 0;
        text.resize(static_cast<std::size_t>(std::clamp(cols - col, 0, length)));
        out.push_back(NoticeLine{row++, col, std::move(text)});
    }
    return out;
}

std::string WithoutPadding(std::string_view sequence) {
    std::string out;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence.substr(i, 2) == "$<") {
            const std::size_t close = sequence.find('>', i);
            if (close != std::string_view::npos) {
                i = close;
                continue;
            }
        }
        out.push_back(sequence[i]);
    }
    return out;
}

}  // namespace gt
