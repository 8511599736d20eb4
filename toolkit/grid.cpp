#include "toolkit/grid.hpp"

#include "toolkit/cp437.hpp"

namespace gt {

void Grid::Clear(std::uint8_t fore, std::uint8_t back) {
    cells_.fill(Cell{U' ', fore, back});
    cursor = Cursor{};
}

void Grid::Put(int row, int col, char32_t glyph, std::uint8_t fore, std::uint8_t back) {
    if (!Inside(row, col)) return;
    // The grid never holds a control code, whatever a caller passes.
    if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) glyph = U' ';
    at(row, col) = Cell{glyph, fore, back};
}

void Grid::PutText(int row, int col, std::string_view cp437, std::uint8_t fore, std::uint8_t back,
                   int width) {
    int n = 0;
    for (unsigned char byte : cp437) {
        if (n >= width) break;
        Put(row, col + n, Cp437ToUnicode(byte), fore, back);
        ++n;
    }
}

void Grid::Fill(int row, int col, int height, int width, char32_t glyph, std::uint8_t fore,
                std::uint8_t back) {
    for (int r = row; r < row + height; ++r) {
        for (int c = col; c < col + width; ++c) Put(r, c, glyph, fore, back);
    }
}

std::string Grid::ToText() const {
    std::string out;
    out.reserve(kScreenRows * (kScreenCols + 1) * 2);
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) AppendUtf8(out, at(r, c).glyph);
        out += '\n';
    }
    return out;
}

std::string Grid::ColoursToText() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const Cell& cell = at(r, c);
            out += kHex[cell.fore & 15];
            out += kHex[cell.back & 15];
            if (c + 1 < kScreenCols) out += ' ';
        }
        out += '\n';
    }
    return out;
}

}  // namespace gt
