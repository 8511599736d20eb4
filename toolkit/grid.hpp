// The 80 x 25 cell grid that the toolkit draws into; backends only copy it to their sink.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

    bool operator==(const Cell&) const = default;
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

    void Clear(std::uint8_t fore = kLightGrey, std::uint8_t back = kBlack);
    Cell& at(int row, int col) { return cells_[row * kScreenCols + col]; }
    const Cell& at(int row, int col) const { return cells_[row * kScreenCols + col]; }
    static bool Inside(int row, int col) {
        return row >= 0 && row < kScreenRows && col >= 0 && col < kScreenCols;
    }

    // Writes one glyph, clipped to the grid.
    void Put(int row, int col, char32_t glyph, std::uint8_t fore, std::uint8_t back);
    // Writes a CP437 text, clipped at the right edge of the grid (or after `width` cells).
    void PutText(int row, int col, std::string_view cp437, std::uint8_t fore, std::uint8_t back,
                 int width = kScreenCols);
    void Fill(int row, int col, int height, int width, char32_t glyph, std::uint8_t fore,
              std::uint8_t back);

    // The 25 lines as UTF-8 text, one '\n' after each: what a person reads off the screen.
    std::string ToText() const;
    // One line a row of two hex digits a cell, foreground then background: "07" is black on
    // light grey.
    std::string ColoursToText() const;

    bool operator==(const Grid&) const = default;

    Cursor cursor;

  private:
    std::array<Cell, kScreenRows * kScreenCols> cells_{};
};

}  // namespace gt
