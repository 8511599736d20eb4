// Printers for tests, benchmarks and fuzz targets: one that keeps what it was sent (and can be
// made to fail), one that only counts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/errors.hpp"
#include "toolkit/forms.hpp"

namespace gt::test {

class MemoryPrinter : public Printer {
  public:
    void PrintLine(std::string_view text) override {
        if (fail) Raise(*fail);
        output += std::string(text) + "\r\n";
    }
    std::string output;
    std::optional<ErrorCode> fail;
};

class NullPrinter : public Printer {
  public:
    void PrintLine(std::string_view) override { ++lines; }
    int lines = 0;
};

}  // namespace gt::test
