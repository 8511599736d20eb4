// Random keys, clicks and wheel turns over the whole screen, or nothing for clock ticks: what
// the tests that walk the program at random feed it.
#pragma once

#include <iterator>
#include <optional>
#include <random>

#include "toolkit/events.hpp"
#include "toolkit/grid.hpp"

namespace gt::test {

// The generator is the caller's and is advanced by each draw, so the same seed replays the same
// sequence of events.
inline std::optional<Event> RandomEvent(std::mt19937& rng) {
    static constexpr Key kKeys[] = {Key::Tab,    Key::BackTab,   Key::Up,    Key::Down,
                                    Key::PageUp, Key::PageDown,  Key::Home,  Key::End,
                                    Key::Enter,  Key::Escape,    Key::F10,   Key::Left,
                                    Key::Right,  Key::Backspace, Key::Delete};
    static constexpr char kChars[] = "0123456789.-+ abcdefghijklmnopqrstuvwxyzT";
    static constexpr char kAccess[] = "mihsabpugqlcxtnfd";
    // Eight cases set the mix: 0 and 1 give keys a quarter of the draws, 2 to 5 an eighth each,
    // and 6 and 7 leave a quarter for clock ticks.
    switch (rng() % 8) {
        case 0:
        case 1:
            return KeyOf(kKeys[rng() % std::size(kKeys)]);
        case 2:
            // The array's size includes the terminating NUL; subtracting one keeps it from being
            // drawn.
            return CharKey(static_cast<unsigned char>(kChars[rng() % (sizeof kChars - 1)]));
        case 3:
            return AltKey(static_cast<unsigned char>(kAccess[rng() % (sizeof kAccess - 1)]));
        case 4:
            // Braces evaluate left to right, so the row is drawn before the column on any
            // compiler.
            return MouseEvent{MouseButton::Left, static_cast<int>(rng() % kScreenRows),
                              static_cast<int>(rng() % kScreenCols)};
        case 5:
            return MouseEvent{rng() % 2 ? MouseButton::WheelUp : MouseButton::WheelDown,
                              static_cast<int>(rng() % kScreenRows),
                              static_cast<int>(rng() % kScreenCols)};
        default:
            return std::nullopt;
    }
}

}  // namespace gt::test
