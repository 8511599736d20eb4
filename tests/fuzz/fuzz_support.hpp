// What the fuzz targets share besides the test-support library: a check that stops the run
// with a message, and a reader of fuzz bytes.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/fault_fs.hpp"
#include "tests/support/printers.hpp"
#include "toolkit/grid.hpp"

namespace gt::fuzz {

using test::InstalledFileSystem;
using test::MemoryFileSystem;
using test::NullPrinter;

// A failed property: print it and abort, which libFuzzer reports as a crash with the input.
[[noreturn]] inline void Fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property failed: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void Check(bool ok, const char* what, const std::string& detail = {}) {
    if (!ok) Fail(what, detail);
}

// Takes bytes off the front of the fuzz input; zeros once it is used up.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    // A value in 0..n-1.
    unsigned Below(unsigned n) { return n == 0 ? 0 : Byte() % n; }
    std::string_view Rest() {
        const std::size_t at = std::min(pos_, size_);
        pos_ = size_;
        return {reinterpret_cast<const char*>(data_) + at, size_ - at};
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A glyph that a terminal would take as a control code (C0, DEL or C1).
inline bool IsControlGlyph(char32_t g) {
    return g < 0x20 || (g >= 0x7F && g <= 0x9F);
}

// Every cell of a drawn grid holds a printable glyph.
inline void CheckPrintable(const Grid& grid) {
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) {
            const char32_t g = grid.at(r, c).glyph;
            if (IsControlGlyph(g)) {
                Fail("control character drawn", "U+" + std::to_string(static_cast<unsigned>(g)) +
                                                    " at row " + std::to_string(r) + " col " +
                                                    std::to_string(c));
            }
        }
    }
}

}  // namespace gt::fuzz
