// Input events, as the backends decode them and the dispatcher routes them.
#pragma once

#include <variant>

namespace gt {

enum class Key {
    Char,  // a printable character, in KeyEvent::ch (Unicode)
    Enter,
    Tab,
    BackTab,
    Escape,
    Up,
    Down,
    Left,
    Right,
    PageUp,
    PageDown,
    Home,
    End,
    Backspace,
    Delete,
    F10,
    CtrlC,
};

struct KeyEvent {
    Key key = Key::Char;
    char32_t ch = 0;
    bool alt = false;  // Alt held (an ESC prefix on most terminals)
};

enum class MouseButton { Left, WheelUp, WheelDown };

// Positions are cells of the 80 x 25 screen (the backend removes the centring offset).
struct MouseEvent {
    MouseButton button = MouseButton::Left;
    int row = 0;
    int col = 0;
};

// The terminal changed size. The backend places the screen anew; the toolkit only draws again.
struct ResizeEvent {};

// A request to end the program as EndProgram does (Ctrl+C, SIGTERM, SIGHUP).
struct QuitEvent {};

using Event = std::variant<KeyEvent, MouseEvent, ResizeEvent, QuitEvent>;

inline KeyEvent KeyOf(Key key) {
    return KeyEvent{key, 0, false};
}
inline KeyEvent CharKey(char32_t ch) {
    return KeyEvent{Key::Char, ch, false};
}
inline KeyEvent AltKey(char32_t ch) {
    return KeyEvent{Key::Char, ch, true};
}

}  // namespace gt
