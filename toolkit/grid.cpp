#include "toolkit/grid.hpp"

#include <algorithm>

#include "toolkit/cp437.hpp"

namespace gt {

CellArea CellArea::Union(const CellArea& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return CellArea{std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom),
                    std::max(right, o.right)};
}

CellArea CellArea::Intersect(const CellArea& o) const {
    CellArea r{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom),
               std::min(right, o.right)};
    return r.Empty() ? None() : r;
}

void Grid::Clear(std::uint8_t fore, std::uint8_t back) {
    cells_.fill(Cell{U' ', fore, back});
    cursor = Cursor{};
    touched_ = CellArea{};
    wrote_ = false;
}

void Grid::PutText(int row, int col, std::string_view cp437, std::uint8_t fore, std::uint8_t back,
                   int width) {
    if (row < clip_.top || row >= clip_.bottom) return;
    const int end =
        std::min<long>(col + std::min<long>(width, static_cast<long>(cp437.size())), clip_.right);
    for (int c = std::max(col, clip_.left); c < end; ++c) {
        Put(row, c, Cp437ToUnicode(static_cast<unsigned char>(cp437[c - col])), fore, back);
    }
}

void Grid::Fill(int row, int col, int height, int width, char32_t glyph, std::uint8_t fore,
                std::uint8_t back) {
    const CellArea area = CellArea{row, col, row + height, col + width}.Intersect(clip_);
    if (area.Empty()) return;
    if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) glyph = U' ';
    const Cell cell{glyph, fore, back};
    for (int r = area.top; r < area.bottom; ++r) {
        Cell* line = &cells_[r * kScreenCols];
        for (int c = area.left; c < area.right; ++c) line[c] = cell;
    }
    wrote_ = true;
}

bool Grid::SameCells(const Grid& other, const CellArea& area) const {
    for (int r = area.top; r < area.bottom; ++r) {
        const Cell* a = &cells_[r * kScreenCols];
        const Cell* b = &other.cells_[r * kScreenCols];
        for (int col = area.left; col < area.right; ++col) {
            if (!(a[col] == b[col])) return false;
        }
    }
    return true;
}

void Grid::CopyCells(const Grid& from, const CellArea& area) {
    NoteWrites();
    for (int r = area.top; r < area.bottom; ++r) {
        std::copy(&from.cells_[r * kScreenCols + area.left],
                  &from.cells_[r * kScreenCols + area.right], &cells_[r * kScreenCols + area.left]);
    }
    touched_ = touched_.Union(area);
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
