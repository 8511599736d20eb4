// The 80 x 25 cell grid that the toolkit draws into; backends only copy it to their sink.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace gt {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// The 16 text-mode colours by number.
enum Colour : std::uint8_t {
    kBlack = 0,
    kBlue = 1,
    kGreen = 2,
    kCyan = 3,
    kRed = 4,
    kMagenta = 5,
    kBrown = 6,
    kLightGrey = 7,
    kDarkGrey = 8,
    kLightBlue = 9,
    kLightGreen = 10,
    kLightCyan = 11,
    kLightRed = 12,
    kLightMagenta = 13,
    kYellow = 14,
    kWhite = 15,
};

struct Cell {
    char32_t glyph = U' ';  // a printable Unicode character, never a control code
    std::uint8_t fore = kLightGrey;
    std::uint8_t back = kBlack;
    // Always zero: a cell has no padding, so rows of cells compare and copy as plain bytes.
    std::uint16_t unused = 0;

    bool operator==(const Cell&) const = default;
};
static_assert(sizeof(Cell) == 8 && std::has_unique_object_representations_v<Cell>);

// A rectangle of cells: rows [top, bottom), columns [left, right).
struct CellArea {
    int top = 0;
    int left = 0;
    int bottom = kScreenRows;
    int right = kScreenCols;

    static constexpr CellArea None() { return CellArea{0, 0, 0, 0}; }
    bool Empty() const { return top >= bottom || left >= right; }
    bool Overlaps(const CellArea& o) const {
        return top < o.bottom && o.top < bottom && left < o.right && o.left < right;
    }
    bool Contains(const CellArea& o) const {
        return o.Empty() ||
               (top <= o.top && o.bottom <= bottom && left <= o.left && o.right <= right);
    }
    // The smallest area holding both.
    CellArea Union(const CellArea& o) const;
    CellArea Intersect(const CellArea& o) const;
    bool operator==(const CellArea&) const = default;
};

struct Cursor {
    bool visible = false;
    int row = 0;
    int col = 0;
    bool operator==(const Cursor&) const = default;
};

class Grid {
  public:
    Grid() { Clear(); }

    // Every cell, whatever the clip.
    void Clear(std::uint8_t fore = kLightGrey, std::uint8_t back = kBlack);
    const Cell& at(int row, int col) const { return cells_[row * kScreenCols + col]; }
    static bool Inside(int row, int col) {
        return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
    }

    // Put, PutText and Fill write only inside the clip: the whole grid unless narrowed, so that
    // a part of the screen can be drawn anew with the same drawing code as the whole.
    void SetClip(const CellArea& area) {
        NoteWrites();
        clip_ = area.Intersect(CellArea{});
    }
    const CellArea& clip() const { return clip_; }

    // Writes one glyph, clipped.
    void Put(int row, int col, char32_t glyph, std::uint8_t fore, std::uint8_t back) {
        if (row < clip_.top || row >= clip_.bottom || col < clip_.left || col >= clip_.right) {
            return;
        }
        // The grid never holds a control code, whatever a caller passes.
        if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) glyph = U' ';
        const auto word = std::bit_cast<std::uint64_t>(Cell{glyph, fore, back});
        std::memcpy(static_cast<void*>(&cells_[row * kScreenCols + col]), &word,
                    sizeof word);  // one store
        wrote_ = true;
    }
    // Writes a CP437 text, clipped (and cut after `width` cells).
    void PutText(int row, int col, std::string_view cp437, std::uint8_t fore, std::uint8_t back,
                 int width = kScreenCols);
    void Fill(int row, int col, int height, int width, char32_t glyph, std::uint8_t fore,
              std::uint8_t back);

    // An area holding every cell written since the grid was last marked presented (writes stay
    // inside the clip, so it is the union of the clips written under). Whoever presents the grid
    // marks it presented afterwards, so a backend need compare only this area with the frame it
    // shows.
    CellArea Touched() const { return wrote_ ? touched_.Union(clip_) : touched_; }
    void MarkPresented() {
        touched_ = CellArea::None();
        wrote_ = false;
    }
    // Whether the area holds the same cells in both grids.
    bool SameCells(const Grid& other, const CellArea& area) const;
    // Copies the area's cells from another grid.
    void CopyCells(const Grid& from, const CellArea& area);

    // The 25 lines as UTF-8 text, one '\n' after each: what a person reads off the screen.
    std::string ToText() const;
    // One line a row of two hex digits a cell, foreground then background: "07" is black on
    // light grey.
    std::string ColoursToText() const;

    // Same cells and cursor; the clip and the touched rows are bookkeeping, not content.
    bool operator==(const Grid& other) const {
        return cursor == other.cursor &&
               std::memcmp(cells_.data(), other.cells_.data(), sizeof cells_) == 0;
    }

    Cursor cursor;

  private:
    void NoteWrites() {
        if (wrote_) touched_ = touched_.Union(clip_);
        wrote_ = false;
    }

    std::array<Cell, static_cast<std::size_t>(kScreenRows) * kScreenCols> cells_{};
    CellArea clip_;
    CellArea touched_;    // written before the clip last changed
    bool wrote_ = false;  // written under the clip in force
};

}  // namespace gt
