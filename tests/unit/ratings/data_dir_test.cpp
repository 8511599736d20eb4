// The start-up decision of the installed program: which data directory, where the bundled ratings
// are, and a seeding that never replaces what the user has.
#include "ratings/data_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/unit/screens/harness.hpp"

namespace gt {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

TEST(DataDir, ComesFromAnAbsoluteXdgDataHomeElseFromHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;  // nullptr: an error
    };
    const Case cases[] = {
        {"/data", "/home/u", "/data/gridtip"},
        {"/data", nullptr, "/data/gridtip"},
        {nullptr, "/home/u", "/home/u/.local/share/gridtip"},
        {"", "/home/u", "/home/u/.local/share/gridtip"},
        {"relative/data", "/home/u", "/home/u/.local/share/gridtip"},
        {nullptr, nullptr, nullptr},
        {nullptr, "", nullptr},
        {"relative", "home/u", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        std::string error;
        const auto dir = UserDataDir(c.xdg, c.home, error);
        if (c.expected == nullptr) {
            EXPECT_FALSE(dir);
            EXPECT_NE(error.find("HOME"), std::string::npos) << error;
        } else {
            ASSERT_TRUE(dir) << error;
            EXPECT_EQ(*dir, fs::path(c.expected));
        }
    }
}

TEST(DataDir, TheBundledFileIsFoundInstalledOrBesideTheProgram) {
    TempDir tmp;
    const fs::path bin = tmp.path() / "root/usr/bin";
    fs::create_directories(bin);
    EXPECT_FALSE(FindBundledRatings(bin, "../share/gridtip"));

    WriteFileBytes(bin / "GTPSCF93.DAT", "beside");
    EXPECT_EQ(FindBundledRatings(bin, "../share/gridtip"), bin / "GTPSCF93.DAT");

    const fs::path share = tmp.path() / "root/usr/share/gridtip";
    fs::create_directories(share);
    WriteFileBytes(share / "GTPSCF93.DAT", "installed");
    EXPECT_EQ(FindBundledRatings(bin, "../share/gridtip"), share / "GTPSCF93.DAT");

    // A directory of that name is no ratings file.
    fs::remove(share / "GTPSCF93.DAT");
    fs::create_directory(share / "GTPSCF93.DAT");
    EXPECT_EQ(FindBundledRatings(bin, "../share/gridtip"), bin / "GTPSCF93.DAT");
}

TEST(DataDir, SeedingCopiesTheBundledFileIntoNewPrivateDirectories) {
    TempDir tmp;
    std::string bytes(7020, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    WriteFileBytes(tmp.path() / "bundled.DAT", bytes);
    const fs::path dir = tmp.path() / "home/.local/share/gridtip";
    const mode_t mask = ::umask(022);

    std::string error;
    const bool seeded = SeedRatings(dir, tmp.path() / "bundled.DAT", error);
    ::umask(mask);
    ASSERT_TRUE(seeded) << error;
    EXPECT_EQ(ReadFileBytes(dir / "GTPSCF93.DAT"), bytes);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "GTPSCF93.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "the user's own file, writable";
    for (const fs::path& made : {tmp.path() / "home", dir.parent_path(), dir}) {
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
    // Nothing but the file: the temporary copy is gone.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(DataDir, SeedingNeverReplacesAnEntryOfThatName) {
    TempDir tmp;
    WriteFileBytes(tmp.path() / "bundled.DAT", "bundled");
    const fs::path dir = tmp.path() / "data";
    fs::create_directory(dir);
    std::string error;

    WriteFileBytes(dir / "GTPSCF93.DAT", "the user's");
    EXPECT_TRUE(SeedRatings(dir, tmp.path() / "bundled.DAT", error)) << error;
    EXPECT_EQ(ReadFileBytes(dir / "GTPSCF93.DAT"), "the user's");
    // No bundled file is needed when the user has one.
    EXPECT_TRUE(SeedRatings(dir, std::nullopt, error)) << error;

    // A dangling link may point where the user means to put the file: it stays, unfollowed.
    fs::remove(dir / "GTPSCF93.DAT");
    fs::create_symlink(tmp.path() / "elsewhere.DAT", dir / "GTPSCF93.DAT");
    EXPECT_TRUE(SeedRatings(dir, tmp.path() / "bundled.DAT", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir / "GTPSCF93.DAT"));
    EXPECT_FALSE(fs::exists(tmp.path() / "elsewhere.DAT"));
}

TEST(DataDir, WithoutABundledFileOrAPlaceForTheCopySeedingFailsAndSaysWhy) {
    TempDir tmp;
    std::string error;
    EXPECT_FALSE(SeedRatings(tmp.path() / "data", std::nullopt, error));
    EXPECT_NE(error.find("no bundled ratings file"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(tmp.path() / "data/GTPSCF93.DAT"));

    WriteFileBytes(tmp.path() / "bundled.DAT", "bundled");
    WriteFileBytes(tmp.path() / "file", "not a directory");
    error.clear();
    EXPECT_FALSE(SeedRatings(tmp.path() / "file/gridtip", tmp.path() / "bundled.DAT", error));
    EXPECT_NE(error.find("is not a directory"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(SeedRatings(tmp.path() / "data", tmp.path() / "missing.DAT", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(tmp.path() / "data/GTPSCF93.DAT"));
}

// XDG_DATA_HOME and HOME come from outside: in a message, their control characters are spelled
// out rather than written to the terminal.
TEST(DataDir, MessagesShowTheEnvironmentsPathsEscaped) {
    std::string error;
    EXPECT_FALSE(UserDataDir(nullptr, "home\x1b[31m", error));
    EXPECT_EQ(error, "HOME is not an absolute path (home\\x1B[31m)");

    TempDir tmp;
    const std::string file = "file\x1b[31m\x9b";
    WriteFileBytes(tmp.path() / file, "not a directory");
    WriteFileBytes(tmp.path() / "bundled.DAT", "bundled");
    error.clear();
    EXPECT_FALSE(SeedRatings(tmp.path() / file / "gridtip", tmp.path() / "bundled.DAT", error));
    EXPECT_EQ(error, tmp.path().string() + "/file\\x1B[31m\\x9B is not a directory");

    error.clear();
    EXPECT_FALSE(SeedRatings(tmp.path() / "d\x07ir", std::nullopt, error));
    EXPECT_NE(error.find("there is no " + tmp.path().string() + "/d\\x07ir/GTPSCF93.DAT"),
              std::string::npos)
        << error;
}

}  // namespace
}  // namespace gt
