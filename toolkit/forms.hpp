// The runtime of the forms toolkit: screens loaded from their tables, the operations that
// handlers call, the dispatch of input and clock ticks to handlers, and the event loop. One Forms
// object runs the whole program.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/errors.hpp"
#include "toolkit/backend.hpp"
#include "toolkit/events.hpp"
#include "toolkit/frame_scheduler.hpp"
#include "toolkit/grid.hpp"
#include "toolkit/model.hpp"
#include "toolkit/printer.hpp"
#include "toolkit/timer_schedule.hpp"

namespace gt {

class Route;

// ---- The toolkit ----------------------------------------------------------------------------

class Forms {
  public:
    Forms(std::vector<const ScreenDef*> catalogue, Backend& backend, Printer& printer);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    // Called by EndProgram and by the run-time error report before the program ends: closes
    // the files the screens hold.
    void OnEnd(std::function<void()> close_files) { close_files_ = std::move(close_files); }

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
    // Modal: input goes only to the box until it is closed; `then` runs after it closed, and a
    // run-time error in it is reported as one of the screen whose handler put the box up.
    void MessageBox(std::string_view text, std::string_view title, std::function<void()> then = {});
    void PrintLine(std::string_view text);
    void Beep();
    // Closes the files and ends the program at once (unwinds the running handler).
    [[noreturn]] void EndProgram();

    // ---- Running
    // Starts the program on its first screen.
    void Start(std::string_view first_screen);
    // The event loop on a real clock: returns the exit status.
    int Run(Clock& clock);
    // One input event through the same routing the terminal uses.
    void Dispatch(const Event& event);
    // One tick of the system clock: fires the timers that are due, in layout order.
    void Tick();
    // True while any loaded screen has an enabled timer.
    bool HasTimers() const;

    bool Ended() const { return ended_; }
    int ExitStatus() const { return exit_status_; }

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
    // Every operation that changed the model counts one: a text, caret or scroll position, list
    // items or the selection, a colour, the focus, a screen loaded, shown, hidden or unloaded, a
    // menu, a box, the error report. One that left it as it was counts none.
    std::uint64_t Changes() const { return changes_; }
    // What is on show, and that rendered into the grid (what the next frame shows).
    ScreenView View() const;
    const Grid& Render();

  private:
    LoadedScreen& Loaded(std::string_view screen);  // loads it if needed
    LoadedScreen* FindLoaded(std::string_view screen);
    const LoadedScreen* FindLoaded(std::string_view screen) const;
    const ScreenDef& Def(std::string_view screen) const;
    // A control by name, for a handler: the timer tick being watched notes that it was used.
    Control& Ctl(LoadedScreen& s, std::string_view control, int index);
    void Load(const ScreenDef& def);
    void RunHandler(LoadedScreen& screen, On event, std::string_view control, int index);
    // Runs `fn` as the handler `location` of `screen`: an untrapped run-time error in it is
    // reported as that handler's.
    void ReportErrors(const ScreenDef& screen, std::string_view location,
                      const std::function<void()>& fn);
    // Runs one event's work: a program end or an untrapped error stops it here, not in the loop.
    template <typename Fn>
    void RunEventWork(Fn&& fn);
    void EndWhenNothingShows(bool had_screen);
    // What a key or a click asked for, carried out in order.
    void CarryOut(Route route);
    void CarryOutMenuItem(const MenuDef& item);
    void CloseBox();

    // One more change to the model. A control is counted before it changes, as it was; its
    // change concerns only the timers that read or wrote it. Any other change may concern every
    // timer.
    void CountChange();
    void CountChange(const LoadedScreen& screen, const Control& control);
    // The open menu closed, and the focus moved to `control` (an index into its controls), each
    // counted as a change only when it is one.
    void CloseMenu();
    void SetFocus(LoadedScreen& screen, int control);
    // A change to a screen: on the visible screen a moment of its own, presented at once. One
    // confined to a control redraws only the cells of that control.
    void Redraw(const LoadedScreen& screen);
    void Redraw(const LoadedScreen& screen, const Control& control);
    void PresentMoment();
    Effects Done() const { return Effects{moments_, beeps_}; }
    // The event loop's part: the input at hand, handled before its frame is presented.
    void HandleInput();

    std::vector<const ScreenDef*> catalogue_;
    LoadedScreens loaded_;
    std::uint64_t loads_ = 0;          // screens loaded so far: the next load's serial
    LoadedScreen* visible_ = nullptr;  // the one screen on show, if any
    Backend& backend_;
    Printer& printer_;
    std::function<void()> close_files_;
    std::optional<MenuState> menu_;
    std::optional<MessageBoxState> box_;
    const ScreenDef* running_ = nullptr;  // the screen of the innermost handler running, if any
    std::optional<ErrorReport> error_;
    bool ended_ = false;
    int exit_status_ = 0;
    int beeps_ = 0;
    std::uint64_t changes_ = 0;           // changes to the model so far
    std::uint64_t moments_ = 0;           // moments that drew something on the visible screen
    bool dirty_ = true;                   // the whole grid must be drawn anew
    CellArea damage_ = CellArea::None();  // else: only this part
    Grid grid_;
    FrameScheduler scheduler_{backend_};
    TimerSchedule timers_;
    std::vector<Event> batch_;  // the input read at one wake-up
};

// Thrown by EndProgram to unwind the running handler; caught only by the dispatcher.
struct ProgramEnd {};

}  // namespace gt
