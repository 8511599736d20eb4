// The user's ratings file as gridtip-ratings finds it: the file gridtip opens, by the same code,
// without the current directory changing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "ratings/data_dir.hpp"
#include "tests/unit/screens/harness.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserRatingsFile, IsTheSeededFileOfTheDataDirectoryAndLeavesTheCurrentDirectory) {
    test::TempDir tmp;  // the current directory while it lives
    const fs::path seed = tmp.path() / "share";
    fs::create_directories(seed);
    test::WriteFileBytes(seed / "GTPSCF93.DAT", "bundled");
    const ScopedEnv xdg("XDG_DATA_HOME", (tmp.path() / "data").string());
    const fs::path here = fs::current_path();

    std::string error;
    // An absolute data directory stands for the installed one, wherever the test binary is.
    const auto file = UserRatingsFile(nullptr, seed.string(), error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(*file, tmp.path() / "data/gridtip/GTPSCF93.DAT");
    EXPECT_EQ(test::ReadFileBytes(*file), "bundled");
    EXPECT_EQ(fs::current_path(), here);

    // The user's own file is never seeded over.
    test::WriteFileBytes(*file, "mine");
    EXPECT_EQ(UserRatingsFile(nullptr, seed.string(), error), file);
    EXPECT_EQ(test::ReadFileBytes(*file), "mine");

    // What start-up would refuse, this refuses with the same words.
    test::WriteFileBytes(tmp.path() / "plain", "");
    const ScopedEnv not_a_dir("XDG_DATA_HOME", (tmp.path() / "plain").string());
    EXPECT_FALSE(UserRatingsFile(nullptr, seed.string(), error));
    EXPECT_EQ(error, (tmp.path() / "plain").string() + " is not a directory");
}

}  // namespace
}  // namespace gt
