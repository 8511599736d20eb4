// The forms model as plain values: screens declared as tables of controls, the state of a loaded
// screen, an open menu, a message box and the run-time error report. Every part of the toolkit
// reads these; nothing here runs anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/grid.hpp"

namespace gt {

class Forms;

// ---- Declarations -------------------------------------------------------------------------

struct Rect {
    int row = 0;
    int col = 0;
    int height = 1;
    int width = 1;
};

enum class ControlKind { Label, TextField, ListBox, Button, Timer };
enum class Align { Left, Centre };
enum class Border { None, Single };

inline constexpr int kNoIndex = -1;  // a control that is not an element of a control array

struct ControlDef {
    std::string_view name;
    int index = kNoIndex;  // element of a control array, or kNoIndex
    ControlKind kind = ControlKind::Label;
    Rect rect;
    std::uint8_t fore = kBlack;
    std::uint8_t back = kLightGrey;
    Align align = Align::Left;
    Border border = Border::None;
    bool tab_stop = false;
    int tab_index = 0;
    bool enabled = true;
    bool visible = true;
    std::string_view text;  // caption, label text or initial field text; "&" marks access keys
    int interval_ms = 0;    // timers
    // Timers: the handler reads nothing but controls and does nothing but write them, so a tick
    // that finds them as its last tick left them changes nothing and may run late.
    bool reads_only_controls = false;
    bool multi_line = false;  // text fields
    bool v_scroll = false;    // text fields: a vertical scroll bar in the right inner column
};

// A menu title or item; an entry with items opens a submenu and carries out no command.
struct MenuDef {
    std::string_view name;
    std::string_view caption;
    std::vector<MenuDef> items;
};

// The command of "Close" on a sizable frame's control menu. A screen that handles it (On::Menu)
// decides what closing means; otherwise closing unloads the screen.
inline constexpr std::string_view kControlClose = "ControlClose";

enum class FrameStyle {
    Solid,    // fixed size, frame cells drawn as blanks in the frame colour
    Sizable,  // single-line frame with control-menu, minimise and maximise boxes
};

enum class On { Load, Click, Menu, Timer };

// Handlers are plain procedures; `index` is the control-array index for array clicks, else
// kNoIndex.
using HandlerFn = void (*)(Forms& forms, int index);

struct HandlerDef {
    On event = On::Click;
    std::string_view control;  // control, menu item or timer name; empty for Load
    std::string_view name;     // where a run-time error is reported, e.g. "cmdArray_Click"
    HandlerFn fn = nullptr;
};

struct ScreenDef {
    std::string_view name;
    std::string_view module;
    std::string_view title;
    Rect window;  // outer rectangle on the 80 x 25 screen
    FrameStyle frame = FrameStyle::Solid;
    std::vector<MenuDef> menu;  // menu bar titles; empty: no menu bar
    std::vector<ControlDef> controls;
    std::vector<HandlerDef> handlers;
    bool maximised = false;  // Sizable frames: opened filling the screen
};

// ---- Loaded state ---------------------------------------------------------------------------

struct Control {
    const ControlDef* def = nullptr;
    std::string text;
    std::uint8_t fore = kBlack;
    bool enabled = true;
    bool visible = true;
    // Lists
    std::vector<std::string> items;
    int selected = -1;
    int top = 0;  // first item on show; for multi-line fields the first visual line on show
    // Text fields
    std::size_t caret = 0;
    int scroll = 0;  // single-line fields: first column on show
    // Timers
    int interval_ticks = 0;

    bool operator==(const Control&) const = default;
};

enum class ScreenState { NotLoaded, Hidden, Visible };

// A control in drawing order, with the screen cells it covers.
struct DrawItem {
    int control = 0;
    CellArea cells;
};

struct LoadedScreen {
    const ScreenDef* def = nullptr;
    // Which load of the screen this is: no other load, before or after, has the same number.
    std::uint64_t serial = 0;
    std::vector<Control> controls;
    std::vector<DrawItem> draw_order;  // every control but the timers: labels last
    // The timers among the controls, ascending (layout order): fixed at loading, so the clock
    // ticks go through these alone.
    std::vector<std::size_t> timers;
    int focus = -1;           // index into controls, -1: nothing has the focus
    std::uint64_t ticks = 0;  // clock ticks since loading
};

// The loaded screens by name.
using LoadedScreens = std::map<std::string, std::unique_ptr<LoadedScreen>, std::less<>>;

// An open menu: the path of open entries, one index per level (level 0 is the bar).
struct MenuState {
    std::vector<int> path;
    bool dropped = false;  // false: the bar is active (F10) but nothing dropped down

    // The control menu stands where the bar's title index would be negative.
    bool IsControlMenu() const { return !path.empty() && path[0] < 0; }
    static MenuState BarActive() { return MenuState{{0}, false}; }
    static MenuState Title(int title) { return MenuState{{title, 0}, true}; }
    static MenuState ControlMenu() { return MenuState{{-1, 0}, true}; }
    bool operator==(const MenuState&) const = default;
};

struct MessageBoxState {
    std::string title;
    std::vector<std::string> lines;
    std::function<void()> then;
    // The screen whose handler put the box up: an error in `then` is reported as that screen's,
    // whether a screen is on show when the box closes or not.
    const ScreenDef* opener = nullptr;
};

struct ErrorReport {
    std::string message;   // e.g. "Overflow"
    std::string module;    // e.g. "TEAMS"
    std::string location;  // the handler's name
    // "Overflow in module TEAMS at address cmdArray_Click"
    std::string Text() const {
        return message + " in " + "module " + module + " at address " + location;
    }
};

// What is on show, read-only: what the renderer draws and input is routed by.
struct ScreenView {
    const LoadedScreen* screen = nullptr;  // the visible screen; nothing when none is
    const MenuState* menu = nullptr;       // an open menu on it
    const MessageBoxState* box = nullptr;  // a message box above it
    const ErrorReport* error = nullptr;    // the run-time error report, alone on the screen
};

}  // namespace gt
