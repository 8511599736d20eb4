// The program on the headless backend, in a temporary directory of its own, for screen tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalogue.hpp"
#include "ratings/team_file.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/headless.hpp"

namespace gt::test {

// A printer that keeps what it was sent.
class MemoryPrinter : public Printer {
  public:
    void PrintLine(std::string_view text) override {
        if (fail) Raise(*fail);
        output += std::string(text) + "\r\n";
    }
    std::string output;
    std::optional<ErrorCode> fail;
};

// Makes a temporary directory the current one for the life of the object.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gridtip-test-XXXXXX");
        char* made = ::mkdtemp(pattern.data());
        if (made == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = made;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(path_);
    }
    ~TempDir() {
        CloseTeamFile();
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

inline std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFileBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A ratings file of records made from (name, offense, defense, hf, hd, rd, rf).
struct TeamRow {
    std::string name;
    std::int16_t off = 0, def = 0, hf = 0, hd = 0, rd = 0, rf = 0;
};
inline std::string MakeTeamFile(const std::vector<TeamRow>& rows) {
    std::string bytes;
    for (const TeamRow& r : rows) {
        TeamRecord rec;
        SetTeamName(rec, r.name);
        rec.Offense = r.off;
        rec.Defense = r.def;
        rec.HF = r.hf;
        rec.HD = r.hd;
        rec.RD = r.rd;
        rec.RF = r.rf;
        const TeamRecordBytes b = PackTeam(rec);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

// The whole program, started on its first screen (or another), on the headless backend.
class Program {
  public:
    explicit Program(std::string_view first = kFirstScreen) : forms(Catalogue(), backend, printer) {
        WireProgram(forms);
        forms.Start(first);
    }

    void Key(Key k) { forms.Dispatch(KeyOf(k)); }
    void Char(char32_t ch) { forms.Dispatch(CharKey(ch)); }
    void Alt(char32_t ch) { forms.Dispatch(AltKey(ch)); }
    void Type(std::string_view text) {
        for (unsigned char ch : text) Char(ch);
    }
    void Click(int row, int col) { forms.Dispatch(MouseEvent{MouseButton::Left, row, col}); }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) forms.Tick();
    }
    // Opens a menu by its titles' and items' access keys: Menu("mi") is Alt+M, then I.
    void Menu(std::string_view keys) {
        Alt(static_cast<unsigned char>(keys[0]));
        for (unsigned char ch : keys.substr(1)) Char(ch);
    }
    std::string Screen() { return forms.Render().ToText(); }
    std::string Text(std::string_view screen, std::string_view control, int index = kNoIndex) {
        return forms.ReadText(screen, control, index);
    }
    // The screen's row r as text (UTF-8), for short checks.
    std::string Row(int r) {
        std::string all = Screen();
        std::size_t pos = 0;
        for (int i = 0; i < r; ++i) pos = all.find('\n', pos) + 1;
        return all.substr(pos, all.find('\n', pos) - pos);
    }

    HeadlessBackend backend;
    MemoryPrinter printer;
    Forms forms;
};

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
