/*
 * Creates a uniquely named directory and makes it current until destruction, which returns to the
 * old one and deletes it.
 */
#include "tests/support/temp_dir.hpp"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ratings/team_file.hpp"

namespace gt::test {

TempDir::TempDir() {
    // mkdtemp overwrites the X's in place, so it needs a mutable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "gridtip-test-XXXXXX");
    const char* made = ::mkdtemp(pattern.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

TempDir::~TempDir() {
    CloseTeamFile();
    std::error_code ec;
    // Steps out before deleting; the error_code overloads report failure without throwing from the
    // destructor.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace gt::test
