// Events to handlers: input routed and carried out, clock ticks fired, and the run-time errors
// and program end that stop an event's work.
#include <algorithm>
#include <new>
#include <utility>
#include <variant>

#include "toolkit/forms.hpp"
#include "toolkit/routing.hpp"

namespace gt {
namespace {

// Unwinds every handler above the one whose untrapped error is now on the screen.
struct ErrorUnwind {};

// The screen whose handler runs, set for the handler's time and put back however it ends.
class Running {
  public:
    Running(const ScreenDef*& running, const ScreenDef& screen)
        : running_(running), outer_(std::exchange(running, &screen)) {}
    ~Running() { running_ = outer_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

  private:
    const ScreenDef*& running_;
    const ScreenDef* outer_;
};

template <typename... Fn>
struct Overloaded : Fn... {
    using Fn::operator()...;
};
template <typename... Fn>
Overloaded(Fn...) -> Overloaded<Fn...>;

}  // namespace

// ---- Handlers and errors --------------------------------------------------------------------

void Forms::RunHandler(LoadedScreen& screen, On event, std::string_view control, int index) {
    const ScreenDef& def = *screen.def;
    for (const HandlerDef& h : def.handlers) {
        if (h.event == event && h.control == control && h.fn != nullptr) {
            const HandlerFn fn = h.fn;
            ReportErrors(def, h.name, [this, fn, index] { fn(*this, index); });
            return;
        }
    }
}

void Forms::ReportErrors(const ScreenDef& screen, std::string_view location,
                         const std::function<void()>& fn) {
    // The innermost handler that meets an untrapped error is the one the report names; the
    // handlers around it are unwound without a report of their own.
    auto report = [&](ErrorCode code) {
        if (!error_) {
            error_ = ErrorReport{std::string(ErrorMessage(code)), std::string(screen.module),
                                 std::string(location)};
            CountChange();
        }
        throw ErrorUnwind{};
    };
    try {
        const Running running(running_, screen);
        fn();
    } catch (const RuntimeError& e) {
        report(e.code());
    } catch (const std::bad_alloc&) {
        report(ErrorCode::OutOfMemory);
    }
}

template <typename Fn>
void Forms::RunEventWork(Fn&& fn) {
    try {
        fn();
    } catch (const ProgramEnd&) {
        timers_.Abandon();
        ended_ = true;
        exit_status_ = 0;
    } catch (const ErrorUnwind&) {
        timers_.Abandon();
        if (menu_ || box_) CountChange();
        menu_.reset();
        box_.reset();
        dirty_ = true;
    }
}

void Forms::EndWhenNothingShows(bool had_screen) {
    // With no screen left on show there is nothing the user can do: the program ends.
    if (!ended_ && !error_ && had_screen && visible_ == nullptr) {
        if (close_files_) close_files_();
        ended_ = true;
        exit_status_ = 0;
    }
}

// ---- Input ----------------------------------------------------------------------------------

void Forms::Start(std::string_view first_screen) {
    RunEventWork([&] { ShowScreen(first_screen); });
    if (!ended_ && dirty_) PresentMoment();
}

void Forms::Dispatch(const Event& event) {
    if (ended_) return;
    // Whatever an event does, a timer's next tick may see it: no tick may run late past it.
    timers_.ForgetQuiet();
    if (error_) {
        // The report waits for one key, then the program ends.
        if (std::holds_alternative<KeyEvent>(event) || std::holds_alternative<QuitEvent>(event)) {
            if (close_files_) close_files_();
            ended_ = true;
            exit_status_ = 1;
        } else if (std::holds_alternative<ResizeEvent>(event)) {
            PresentMoment();
        }
        return;
    }
    const bool had_screen = visible_ != nullptr;
    RunEventWork([&] {
        if (const auto* key = std::get_if<KeyEvent>(&event)) {
            CarryOut(RouteKey(View(), *key));
        } else if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
            CarryOut(RouteMouse(View(), *mouse));
        } else if (std::holds_alternative<QuitEvent>(event)) {
            EndProgram();
        } else if (std::holds_alternative<ResizeEvent>(event)) {
            dirty_ = true;
        }
    });
    EndWhenNothingShows(had_screen);
    if (!ended_ && dirty_) PresentMoment();
}

void Forms::CarryOut(Route route) {
    for (Ask& ask : route) {
        // What is asked of a control is asked of the visible screen, which routing read.
        LoadedScreen* s = visible_;
        auto control = [s](int ci) -> Control& { return s->controls[ci]; };
        std::visit(Overloaded{
                       [&](const ask::EndProgram&) { EndProgram(); },
                       [&](const ask::CloseBox&) { CloseBox(); },
                       [&](const ask::Beep&) { Beep(); },
                       [&](const ask::SetMenu& a) {
                           if (menu_ != a.menu) CountChange();
                           menu_ = a.menu;
                           dirty_ = true;
                       },
                       [&](const ask::CloseMenu&) {
                           CloseMenu();
                           dirty_ = true;
                       },
                       [&](const ask::CarryOut& a) { CarryOutMenuItem(*a.item); },
                       [&](const ask::Focus& a) {
                           SetFocus(*s, a.control);
                           dirty_ = true;
                       },
                       [&](const ask::Click& a) {
                           const ControlDef& d = *control(a.control).def;
                           RunHandler(*s, On::Click, d.name, d.index);
                       },
                       [&](const ask::Select& a) {
                           Control& c = control(a.control);
                           if (c.selected != a.item || c.top != a.top) CountChange(*s, c);
                           c.selected = a.item;
                           c.top = a.top;
                           Redraw(*s, c);
                           RunHandler(*s, On::Click, c.def->name, c.def->index);
                       },
                       [&](ask::Edit& a) {
                           Control& c = control(a.control);
                           if (c.text != a.text || c.caret != a.caret || c.top != a.top ||
                               c.scroll != a.scroll) {
                               CountChange(*s, c);
                               c.text = std::move(a.text);
                               c.caret = a.caret;
                               c.top = a.top;
                               c.scroll = a.scroll;
                           }
                           dirty_ = true;
                       },
                       [&](const ask::PlaceCaret& a) {
                           Control& c = control(a.control);
                           if (c.caret != a.caret) CountChange(*s, c);
                           c.caret = a.caret;
                           dirty_ = true;
                       },
                       [&](const ask::Scroll& a) {
                           Control& c = control(a.control);
                           if (c.top != a.top) CountChange(*s, c);
                           c.top = a.top;
                           dirty_ = true;
                       },
                   },
                   ask);
    }
}

void Forms::CarryOutMenuItem(const MenuDef& item) {
    CloseMenu();
    dirty_ = true;
    LoadedScreen* s = visible_;
    if (s == nullptr) return;
    if (item.name == kControlClose) {
        // Closing the window: the screen's own close handler if it has one, else it unloads.
        const auto& handlers = s->def->handlers;
        const bool handled = std::any_of(handlers.begin(), handlers.end(), [](const HandlerDef& h) {
            return h.event == On::Menu && h.control == kControlClose;
        });
        if (!handled) {
            UnloadScreen(s->def->name);
            return;
        }
    }
    RunHandler(*s, On::Menu, item.name, kNoIndex);
}

void Forms::CloseBox() {
    if (!box_) return;
    std::function<void()> then = std::move(box_->then);
    const ScreenDef* opener = box_->opener;
    box_.reset();
    CountChange();
    dirty_ = true;
    if (!then) return;
    // What runs after the box is the opening handler's work. A box put up from outside every
    // handler with no screen on show has no screen to name.
    if (opener != nullptr) {
        ReportErrors(*opener, "MessageBox", then);
    } else {
        then();
    }
}

// ---- Clock ticks ----------------------------------------------------------------------------

void Forms::Tick() {
    if (ended_ || error_) return;
    const bool had_screen = visible_ != nullptr;
    RunEventWork([&] {
        for (const ScreenDef* def : catalogue_) {
            LoadedScreen* s = FindLoaded(def->name);
            if (s == nullptr) continue;
            const std::uint64_t serial = s->serial;
            ++s->ticks;
            // By position, not by reference: a handler that unloads the screen frees the list.
            const std::size_t count = s->timers.size();
            for (std::size_t t = 0; t < count; ++t) {
                const std::size_t i = s->timers[t];
                const Control& c = s->controls[i];
                if (!TimerSchedule::Due(*s, c)) continue;
                const ControlDef& timer = *c.def;
                const auto watch = timers_.BeginTick(ControlId{serial, i}, timer, Done());
                RunHandler(*s, On::Timer, timer.name, timer.index);
                timers_.EndTick(watch, Done(), loaded_);
                // The handler may have unloaded its screen, or unloaded and loaded it anew.
                s = FindLoaded(def->name);
                if (s == nullptr || s->serial != serial) break;
            }
        }
    });
    EndWhenNothingShows(had_screen);
    if (!ended_ && dirty_) PresentMoment();
}

}  // namespace gt
