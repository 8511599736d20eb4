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

#include "base/cp437.hpp"
#include "ratings/csv.hpp"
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

// The faults found in a CSV text name its lines, and say what is wrong in valid UTF-8 without a
// control character (C1 ones included): nothing in a message can act on a terminal.
inline void CheckFaults(std::string_view text, const std::vector<CsvError>& errors) {
    std::size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    for (const CsvError& e : errors) {
        Check(e.line >= 1 && e.line <= lines, "a fault names a line of the text",
              std::to_string(e.line));
        Check(!e.message.empty(), "a fault says what is wrong");
        const std::string& m = e.message;
        for (std::size_t i = 0; i < m.size();) {
            const auto lead = static_cast<unsigned char>(m[i]);
            const std::size_t n = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            char32_t ch = n == 1 ? lead : lead & (n == 4 ? 0x07 : n == 3 ? 0x0F : 0x1F);
            for (std::size_t k = 1; k < n && i + k < m.size(); ++k) {
                ch = (ch << 6) | (static_cast<unsigned char>(m[i + k]) & 0x3F);
            }
            std::string again;
            AppendUtf8(again, ch);
            Check(i + n <= m.size() && again == m.substr(i, n), "a message is valid UTF-8", m);
            Check(ch >= 0x20 && ch != 0x7F && (ch < 0x80 || ch > 0x9F),
                  "no control character reaches a message", m);
            i += n;
        }
    }
}

}  // namespace gt::fuzz
