// Screen tests: the program on the headless backend in a temporary directory of its own (from
// the test-support library), and golden screens.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ratings/team_file.hpp"
#include "tests/support/printers.hpp"
#include "tests/support/program.hpp"
#include "tests/support/temp_dir.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/headless.hpp"

namespace gt::test {

// Compares a screen with a golden file under tests/golden; with GRIDTIP_UPDATE_GOLDEN=1 in the
// environment it writes the file instead.
inline void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path file = std::filesystem::path(GRIDTIP_GOLDEN_DIR) / (name + ".txt");
    if (const char* update = std::getenv("GRIDTIP_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(file.parent_path());
        WriteFileBytes(file, actual);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(file)) << "no golden file " << file;
    EXPECT_EQ(ReadFileBytes(file), actual) << "screen differs from " << file << ":\n" << actual;
}

}  // namespace gt::test
