// The whole program on the headless backend, and ratings files made up for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue.hpp"
#include "tests/support/printers.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/headless.hpp"

namespace gt::test {

// A ratings file of records made from (name, offense, defense, hf, hd, rd, rf).
struct TeamRow {
    std::string name;
    std::int16_t off = 0, def = 0, hf = 0, hd = 0, rd = 0, rf = 0;
};
std::string MakeTeamFile(const std::vector<TeamRow>& rows);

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

}  // namespace gt::test
