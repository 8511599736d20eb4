// The forms toolkit: screens declared as tables of controls, their menus and handlers, and the
// operations that handlers call. One Forms object runs the whole program.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "toolkit/backend.hpp"
#include "toolkit/events.hpp"
#include "toolkit/frame_scheduler.hpp"
#include "toolkit/grid.hpp"
#include "toolkit/menus.hpp"
#include "toolkit/printer.hpp"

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
    bool tabStop = false;
    int tabIndex = 0;
    bool enabled = true;
    bool visible = true;
    std::string_view text;  // caption, label text or initial field text; "&" marks access keys
    int intervalMs = 0;     // timers
    // Timers: the handler reads nothing but controls and does nothing but write them, so a tick
    // that finds them as its last tick left them changes nothing and may run late.
    bool readsOnlyControls = false;
    bool multiLine = false;  // text fields
    bool vScroll = false;    // text fields: a vertical scroll bar in the right inner column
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
    int intervalTicks = 0;
};

enum class ScreenState { NotLoaded, Hidden, Visible };

// A control in drawing order, with the screen cells it covers.
struct DrawItem {
    int control = 0;
    CellArea cells;
};

struct LoadedScreen {
    const ScreenDef* def = nullptr;
    std::vector<Control> controls;
    std::vector<DrawItem> drawOrder;  // every control but the timers: labels last
    int focus = -1;                   // index into controls, -1: nothing has the focus
    std::uint64_t ticks = 0;          // clock ticks since loading
};

struct MessageBoxState {
    std::string title;
    std::vector<std::string> lines;
    std::function<void()> then;
};

struct ErrorReport {
    std::string message;   // e.g. "Overflow"
    std::string module;    // e.g. "TEAMS"
    std::string location;  // the handler's name
    // "Overflow in module TEAMS at address cmdArray_Click"
    std::string Text() const;
};

// What is on show, read-only: what the renderer draws.
struct ScreenView {
    const LoadedScreen* screen = nullptr;  // the visible screen; nothing when none is
    const MenuState* menu = nullptr;       // an open menu on it
    const MessageBoxState* box = nullptr;  // a message box above it
    const ErrorReport* error = nullptr;    // the run-time error report, alone on the screen
};

// ---- The toolkit ----------------------------------------------------------------------------

class Forms {
  public:
    Forms(std::vector<const ScreenDef*> catalogue, Backend& backend, Printer& printer);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // Called by EndProgram and by the run-time error report before the program ends: closes
    // the files the screens hold.
    void OnEnd(std::function<void()> closeFiles) { closeFiles_ = std::move(closeFiles); }

    // ---- Operations for handlers
    void ShowScreen(std::string_view screen);
    void HideScreen(std::string_view screen);
    void UnloadScreen(std::string_view screen);
    std::string ReadText(std::string_view screen, std::string_view control, int index = kNoIndex);
    void WriteText(std::string_view screen, std::string_view control, std::string_view text,
                   int index = kNoIndex);
    void ListAppend(std::string_view screen, std::string_view list, std::string_view text);
    int ListSelection(std::string_view screen, std::string_view list);
    std::string ListItemText(std::string_view screen, std::string_view list, int index);
    void FocusControl(std::string_view screen, std::string_view control, int index = kNoIndex);
    void SetForeColour(std::string_view screen, std::string_view control, int colour,
                       int index = kNoIndex);
    // Modal: input goes only to the box until it is closed; `then` runs after it closed.
    void MessageBox(std::string_view text, std::string_view title, std::function<void()> then = {});
    void PrintLine(std::string_view text);
    void Beep();
    // Closes the files and ends the program at once (unwinds the running handler).
    [[noreturn]] void EndProgram();

    // ---- Running
    // Starts the program on its first screen.
    void Start(std::string_view firstScreen);
    // The event loop on a real clock: returns the exit status.
    int Run(Clock& clock);
    // One input event through the same routing the terminal uses.
    void Dispatch(const Event& event);
    // One tick of the system clock: fires the timers that are due, in layout order.
    void Tick();
    // True while any loaded screen has an enabled timer.
    bool HasTimers() const;

    bool Ended() const { return ended_; }
    int ExitStatus() const { return exitStatus_; }

    // ---- Inspection (tests, benchmarks)
    ScreenState StateOf(std::string_view screen) const;
    // The visible screen's name, empty when none is visible.
    std::string_view VisibleScreen() const;
    const Control* FindControl(std::string_view screen, std::string_view control,
                               int index = kNoIndex) const;
    std::string FocusedControl(std::string_view screen) const;
    bool MessageBoxOpen() const { return box_.has_value(); }
    const std::optional<ErrorReport>& Error() const { return error_; }
    bool MenuOpen() const { return menu_.has_value(); }
    int BeepCount() const { return beeps_; }
    // What is on show, and that rendered into the grid (what the next frame shows).
    ScreenView View() const;
    const Grid& Render();

  private:
    friend class Input;  // keyboard and mouse routing (input.cpp)

    LoadedScreen& Loaded(std::string_view screen);  // loads it if needed
    LoadedScreen* FindLoaded(std::string_view screen);
    const LoadedScreen* FindLoaded(std::string_view screen) const;
    const ScreenDef& Def(std::string_view screen) const;
    Control& Ctl(LoadedScreen& s, std::string_view control, int index);
    void Load(const ScreenDef& def);
    void RunHandler(LoadedScreen& screen, On event, std::string_view control, int index);
    template <typename Fn>
    void Contain(Fn&& fn);
    void Guard(const ScreenDef& screen, std::string_view location, const std::function<void()>& fn);
    void EndWhenNothingShows(bool hadScreen);
    // A change to a screen: on the visible screen a frame of its own at once. One confined to a
    // control redraws only the cells of that control.
    void Painted(const LoadedScreen& screen);
    void Painted(const LoadedScreen& screen, const Control& control);
    void PaintNow();
    // The event loop's parts: the input at hand, handled before its frame is presented; the
    // ticks due by `now`; the first tick that cannot run late.
    void HandleInput();
    void CatchUp(std::uint64_t& done, std::uint64_t now, std::uint64_t onTime);
    std::uint64_t NextTimerTick(std::uint64_t done) const;
    std::uint64_t ModelFingerprint() const;
    void CloseBox();

    std::vector<const ScreenDef*> catalogue_;
    std::map<std::string, std::unique_ptr<LoadedScreen>, std::less<>> loaded_;
    LoadedScreen* visible_ = nullptr;  // the one screen on show, if any
    Backend& backend_;
    Printer& printer_;
    std::function<void()> closeFiles_;
    std::optional<MenuState> menu_;
    std::optional<MessageBoxState> box_;
    std::optional<ErrorReport> error_;
    bool ended_ = false;
    int exitStatus_ = 0;
    int beeps_ = 0;
    bool dirty_ = true;                   // the whole grid must be drawn anew
    CellArea damage_ = CellArea::None();  // else: only this part
    Grid grid_;
    FrameScheduler scheduler_{backend_};
    std::vector<Event> batch_;  // the input read at one wake-up
    // Ticks that may run late: a timer whose handler reads only controls, whose last tick
    // changed nothing, and after which nothing else happened (events, and handlers that changed
    // something, counted in activity_), will change nothing at its next tick either.
    std::uint64_t activity_ = 0;
    std::uint64_t repaints_ = 0;  // moments that drew something on the visible screen
    std::map<std::pair<const LoadedScreen*, std::size_t>, std::uint64_t> quietTimers_;
};

// Thrown by EndProgram to unwind the running handler; caught only by the dispatcher.
struct ProgramEnd {};

}  // namespace gt
