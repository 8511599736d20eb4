#include "toolkit/grid.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/cp437.hpp"

namespace gt {

CellArea CellArea::Union(const CellArea& o) const {
    // An empty area must not reach the min/max below: `None()` joined to rows 5 to 6, columns 10
    // to 20 would stretch the result to the origin, giving {0, 0, 6, 20}.
    if (Empty()) return o;
    if (o.Empty()) return *this;
    return CellArea{std::min(top, o.top), std::min(left, o.left), std::max(bottom, o.bottom),
                    std::max(right, o.right)};
}

CellArea CellArea::Intersect(const CellArea& o) const {
    CellArea r{std::max(top, o.top), std::max(left, o.left), std::min(bottom, o.bottom),
               std::min(right, o.right)};
    // Areas that do not meet come back as `None()`, not as inverted bounds, so a clip set wholly
    // off the screen rejects each write.
    return r.Empty() ? None() : r;
}

void Grid::Clear(std::uint8_t fore, std::uint8_t back) {
    const auto word = std::bit_cast<std::uint64_t>(Cell{U' ', fore, back});
    for (Cell& cell : cells_) std::memcpy(static_cast<void*>(&cell), &word, sizeof word);
    cursor = Cursor{};
    // A default `CellArea` is the whole grid, so all of it counts as touched; `clip_` stays as it
    // was.
    touched_ = CellArea{};
    wrote_ = false;
}

void Grid::PutText(int row, int col, std::string_view cp437, std::uint8_t fore, std::uint8_t back,
                   int width) {
    if (row < clip_.top || row >= clip_.bottom) return;
    // The end is measured from `col` before clipping. Ten characters at column -3 end at column 7,
    // and with a full clip the loop starts at column 0 with `cp437[3]`.
    const int end =
        std::min<long>(col + std::min<long>(width, static_cast<long>(cp437.size())), clip_.right);
    for (int c = std::max(col, clip_.left); c < end; ++c) {
        const auto byte = static_cast<unsigned char>(cp437[c - col]);
        Put(row, c, byte >= 0x20 && byte < 0x7F ? char32_t{byte} : Cp437ToUnicode(byte), fore,
            back);
    }
}

void Grid::Fill(int row, int col, int height, int width, char32_t glyph, std::uint8_t fore,
                std::uint8_t back) {
    const CellArea area = CellArea{row, col, row + height, col + width}.Intersect(clip_);
    if (area.Empty()) return;
    if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) glyph = U' ';
    // As whole 8-byte words: member by member the compiler stores each field of each cell.
    const auto word = std::bit_cast<std::uint64_t>(Cell{glyph, fore, back});
    for (int r = area.top; r < area.bottom; ++r) {
        Cell* line = &cells_[static_cast<std::size_t>(r) * kScreenCols];
        for (int c = area.left; c < area.right; ++c) {
            std::memcpy(static_cast<void*>(&line[c]), &word, sizeof word);
        }
    }
    wrote_ = true;
}

bool Grid::SameCells(const Grid& other, const CellArea& area) const {
    const std::size_t bytes = static_cast<std::size_t>(area.right - area.left) * sizeof(Cell);
    for (int r = area.top; r < area.bottom; ++r) {
        const std::size_t at =
            static_cast<std::size_t>(r) * kScreenCols + static_cast<std::size_t>(area.left);
        if (std::memcmp(&cells_[at], &other.cells_[at], bytes) != 0) return false;
    }
    return true;
}

// The cursor is not copied, and the area must lie within the grid because nothing here cuts it.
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
    out.reserve(static_cast<std::size_t>(kScreenRows) * (kScreenCols + 1) * 2);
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
            // The mask keeps the index inside the 16 digits. Light grey on blue comes out as "71".
            out += kHex[cell.fore & 15];
            out += kHex[cell.back & 15];
            if (c + 1 < kScreenCols) out += ' ';
        }
        out += '\n';
    }
    return out;
}

}  // namespace gt
