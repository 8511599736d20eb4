// A temporary directory that is the current one for the life of the object, and whole-file
// reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace gt::test {

class TempDir {
  public:
    TempDir();
    // Closes the ratings file, which lives in the directory, before removing it.
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

std::string ReadFileBytes(const std::filesystem::path& p);
void WriteFileBytes(const std::filesystem::path& p, std::string_view bytes);

}  // namespace gt::test
