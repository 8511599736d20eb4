// What ncurses returns for the keyboard and the mouse, decoded into events: a pure function of
// get_wch's results (and the mouse reports got for KEY_MOUSE), so that it is tested from a
// table and fuzzed without a terminal. The terminal backend only reads and feeds it.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/events.hpp"

namespace gt {

// One result of get_wch.
struct RawInput {
    int kind = 0;          // OK (a character) or KEY_CODE_YES (a key code)
    std::uint32_t ch = 0;  // the character or the key code
    // For KEY_MOUSE: whether getmouse gave a report, and the report (terminal cells).
    bool mouse = false;
    int mouse_row = 0;
    int mouse_col = 0;
    std::uint64_t button_state = 0;  // the report's button state (mmask_t)
};

class KeyDecoder {
  public:
    // Decodes one input on a terminal of `rows` x `cols` (the 80 x 25 screen is centred in it),
    // appending the events it makes.
    void Feed(const RawInput& in, int rows, int cols, std::vector<Event>& out);
    // Nothing more is at hand: an Esc still waiting for a key to go with is the Escape key.
    void FlushPendingEscape(std::vector<Event>& out);

  private:
    void Decode(const RawInput& in, int rows, int cols, std::vector<Event>& out);
    bool escape_ = false;  // Esc read: Alt+key if a character follows at once
};

}  // namespace gt
