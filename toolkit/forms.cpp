#include "toolkit/forms.hpp"

#include <algorithm>
#include <cerrno>
#include <new>

#include "toolkit/input.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/render.hpp"

namespace gt {
namespace {

// Unwinds every handler above the one whose untrapped error is now on the screen.
struct ErrorUnwind {};

int ControlIndex(const LoadedScreen& s, std::string_view control, int index) {
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const ControlDef& d = *s.controls[i].def;
        if (d.name == control && d.index == index) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

std::string ErrorReport::Text() const {
    return message + " in " + "module " + module + " at address " + location;
}

Forms::Forms(std::vector<const ScreenDef*> catalogue, Backend& backend, Printer& printer)
    : catalogue_(std::move(catalogue)), backend_(backend), printer_(printer) {}

Forms::~Forms() = default;

// ---- Lookup ---------------------------------------------------------------------------------

const ScreenDef& Forms::Def(std::string_view screen) const {
    for (const ScreenDef* def : catalogue_) {
        if (def->name == screen) return *def;
    }
    Raise(ErrorCode::IllegalFunctionCall);
}

LoadedScreen* Forms::FindLoaded(std::string_view screen) {
    auto it = loaded_.find(screen);
    return it == loaded_.end() ? nullptr : it->second.get();
}

const LoadedScreen* Forms::FindLoaded(std::string_view screen) const {
    auto it = loaded_.find(screen);
    return it == loaded_.end() ? nullptr : it->second.get();
}

LoadedScreen& Forms::Loaded(std::string_view screen) {
    if (LoadedScreen* s = FindLoaded(screen)) return *s;
    Load(Def(screen));
    LoadedScreen* s = FindLoaded(screen);
    if (s == nullptr) Raise(ErrorCode::IllegalFunctionCall);  // its load handler unloaded it
    return *s;
}

Control& Forms::Ctl(LoadedScreen& s, std::string_view control, int index) {
    const int i = ControlIndex(s, control, index);
    if (i < 0) Raise(ErrorCode::IllegalFunctionCall);
    return s.controls[i];
}

ScreenState Forms::StateOf(std::string_view screen) const {
    const LoadedScreen* s = FindLoaded(screen);
    if (s == nullptr) return ScreenState::NotLoaded;
    return s == visible_ ? ScreenState::Visible : ScreenState::Hidden;
}

std::string_view Forms::VisibleScreen() const {
    return visible_ != nullptr ? visible_->def->name : std::string_view{};
}

ScreenView Forms::View() const {
    return ScreenView{visible_, menu_ ? &*menu_ : nullptr, box_ ? &*box_ : nullptr,
                      error_ ? &*error_ : nullptr};
}

const Grid& Forms::Render() {
    RenderView(View(), grid_);
    return grid_;
}

const Control* Forms::FindControl(std::string_view screen, std::string_view control,
                                  int index) const {
    const LoadedScreen* s = FindLoaded(screen);
    if (s == nullptr) return nullptr;
    const int i = ControlIndex(*s, control, index);
    return i < 0 ? nullptr : &s->controls[i];
}

std::string Forms::FocusedControl(std::string_view screen) const {
    const LoadedScreen* s = FindLoaded(screen);
    if (s == nullptr || s->focus < 0) return {};
    const ControlDef& d = *s->controls[s->focus].def;
    std::string name(d.name);
    if (d.index != kNoIndex) name += "(" + std::to_string(d.index) + ")";
    return name;
}

// ---- Screens --------------------------------------------------------------------------------

void Forms::Load(const ScreenDef& def) {
    auto screen = std::make_unique<LoadedScreen>();
    screen->def = &def;
    screen->controls.reserve(def.controls.size());
    for (const ControlDef& cd : def.controls) {
        Control c;
        c.def = &cd;
        c.text = std::string(cd.text);
        c.fore = cd.fore;
        c.enabled = cd.enabled;
        c.visible = cd.visible;
        if (cd.kind == ControlKind::Timer && cd.intervalMs > 0) {
            // round(ms x 18.2 / 1000), halves up, in whole numbers: 18.2 / 1000 is 91 / 5000.
            const long long ticks = (cd.intervalMs * 91LL + 2500) / 5000;
            c.intervalTicks = static_cast<int>(std::max(1LL, ticks));
        }
        screen->controls.push_back(std::move(c));
    }
    // Labels are drawn last, so that a caption on another control's border shows.
    for (const bool labels : {false, true}) {
        for (std::size_t i = 0; i < def.controls.size(); ++i) {
            const ControlDef& cd = def.controls[i];
            if (cd.kind == ControlKind::Timer || (cd.kind == ControlKind::Label) != labels) {
                continue;
            }
            screen->drawOrder.push_back(
                DrawItem{static_cast<int>(i), CellsOf(ScreenRect(def, cd))});
        }
    }
    LoadedScreen& s = *screen;
    loaded_[std::string(def.name)] = std::move(screen);
    RunHandler(s, On::Load, {}, kNoIndex);
}

void Forms::ShowScreen(std::string_view screen) {
    LoadedScreen& s = Loaded(screen);
    // One screen is visible at a time: showing one hides whatever else was showing.
    visible_ = &s;
    if (s.focus < 0) {
        const std::vector<int> order = TabOrder(s);
        if (!order.empty()) s.focus = order.front();
    }
    menu_.reset();
    dirty_ = true;
    PaintNow();
}

void Forms::HideScreen(std::string_view screen) {
    LoadedScreen& s = Loaded(screen);
    if (&s == visible_) {
        // A menu stands on the screen it belongs to, so it closes with it.
        visible_ = nullptr;
        menu_.reset();
    }
    dirty_ = true;
}

void Forms::UnloadScreen(std::string_view screen) {
    auto it = loaded_.find(screen);
    if (it == loaded_.end()) return;
    if (it->second.get() == visible_) {
        visible_ = nullptr;
        menu_.reset();
    }
    loaded_.erase(it);
    dirty_ = true;
}

// ---- Controls -------------------------------------------------------------------------------

std::string Forms::ReadText(std::string_view screen, std::string_view control, int index) {
    return Ctl(Loaded(screen), control, index).text;
}

void Forms::WriteText(std::string_view screen, std::string_view control, std::string_view text,
                      int index) {
    LoadedScreen& s = Loaded(screen);
    Control& c = Ctl(s, control, index);
    const bool same =
        c.text == text && c.caret == 0 && c.scroll == 0 && (!c.def->multiLine || c.top == 0);
    if (same && &s == visible_ && !dirty_) {
        // Nothing to draw anew, but the write is still a moment on the screen of its own (unless
        // the control is hidden, see Painted).
        if (c.visible) PaintNow();
        return;
    }
    c.text.assign(text.data(), text.size());
    c.caret = 0;
    c.scroll = 0;
    if (c.def->multiLine) c.top = 0;
    Painted(s, c);
}

void Forms::ListAppend(std::string_view screen, std::string_view list, std::string_view text) {
    LoadedScreen& s = Loaded(screen);
    Control& c = Ctl(s, list, kNoIndex);
    if (c.def->kind != ControlKind::ListBox) Raise(ErrorCode::IllegalFunctionCall);
    c.items.emplace_back(text);
    Painted(s, c);
}

int Forms::ListSelection(std::string_view screen, std::string_view list) {
    return Ctl(Loaded(screen), list, kNoIndex).selected;
}

std::string Forms::ListItemText(std::string_view screen, std::string_view list, int index) {
    const Control& c = Ctl(Loaded(screen), list, kNoIndex);
    if (index < 0 || index >= static_cast<int>(c.items.size())) return {};
    return c.items[index];
}

void Forms::FocusControl(std::string_view screen, std::string_view control, int index) {
    LoadedScreen& s = Loaded(screen);
    const int i = ControlIndex(s, control, index);
    if (i < 0 || !TakesFocus(s.controls[i])) Raise(ErrorCode::IllegalFunctionCall);
    s.focus = i;
    Painted(s);
}

void Forms::SetForeColour(std::string_view screen, std::string_view control, int colour,
                          int index) {
    if (colour < 0 || colour > 15) Raise(ErrorCode::IllegalFunctionCall);
    LoadedScreen& s = Loaded(screen);
    Control& c = Ctl(s, control, index);
    c.fore = static_cast<std::uint8_t>(colour);
    Painted(s, c);
}

void Forms::MessageBox(std::string_view text, std::string_view title, std::function<void()> then) {
    MessageBoxState box;
    box.title = std::string(title);
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", pos);
        box.lines.emplace_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos) break;
        pos = end + 2;
    }
    box.then = std::move(then);
    box_ = std::move(box);
    menu_.reset();
    dirty_ = true;
    PaintNow();
}

void Forms::CloseBox() {
    if (!box_) return;
    std::function<void()> then = std::move(box_->then);
    box_.reset();
    dirty_ = true;
    if (then) {
        if (visible_ != nullptr) {
            Guard(*visible_->def, "MessageBox", then);
        } else {
            then();
        }
    }
}

void Forms::PrintLine(std::string_view text) {
    try {
        printer_.PrintLine(text);
    } catch (const PrintInterrupted&) {
        EndProgram();  // Ctrl+C or a quit signal while the printer kept us waiting
    }
}

void Forms::Beep() {
    ++beeps_;
    backend_.Beep();
}

void Forms::EndProgram() {
    if (closeFiles_) closeFiles_();
    throw ProgramEnd{};
}

// ---- Painting -------------------------------------------------------------------------------

void Forms::Painted(const LoadedScreen& screen) {
    // Each change to the visible screen is a moment of its own: the frame scheduler shows the
    // handler's passing states (a field blanked and written again) in order, each for a frame.
    // A hidden screen shows nothing, so its changes are no frames at all.
    if (&screen != visible_) return;
    dirty_ = true;
    PaintNow();
}

void Forms::Painted(const LoadedScreen& screen, const Control& control) {
    if (&screen != visible_) return;
    // A hidden control draws nothing: its change leaves every cell as it is and is no moment on
    // the screen. (A frame for it would hold the screen for a terminal frame: four hidden
    // ratings written after each team selection would show as four frames of the same state.)
    if (!control.visible && !dirty_) return;
    if (control.visible) {
        damage_ =
            damage_.Union(CellsOf(ScreenRect(*screen.def, *control.def)).Intersect(CellArea{}));
    }
    PaintNow();
}

void Forms::PaintNow() {
    if (ended_) return;
    if (dirty_ || error_) {
        Render();
        ++repaints_;
    } else if (!damage_.Empty()) {
        RenderViewArea(View(), damage_, grid_);
        ++repaints_;
    }
    scheduler_.Submit(grid_);
    grid_.MarkPresented();
    dirty_ = false;
    damage_ = CellArea::None();
}

// ---- Handlers and errors --------------------------------------------------------------------

void Forms::RunHandler(LoadedScreen& screen, On event, std::string_view control, int index) {
    const ScreenDef& def = *screen.def;
    for (const HandlerDef& h : def.handlers) {
        if (h.event == event && h.control == control && h.fn != nullptr) {
            const HandlerFn fn = h.fn;
            Guard(def, h.name, [this, fn, index] { fn(*this, index); });
            return;
        }
    }
}

void Forms::Guard(const ScreenDef& screen, std::string_view location,
                  const std::function<void()>& fn) {
    // The innermost handler that meets an untrapped error is the one the report names; the
    // handlers around it are unwound without a report of their own.
    auto report = [&](ErrorCode code) {
        if (!error_) {
            error_ = ErrorReport{std::string(ErrorMessage(code)), std::string(screen.module),
                                 std::string(location)};
        }
        throw ErrorUnwind{};
    };
    try {
        fn();
    } catch (const RuntimeError& e) {
        report(e.code());
    } catch (const std::bad_alloc&) {
        report(ErrorCode::OutOfMemory);
    }
}

// Runs one event's work: a program end or an untrapped error stops it here, not in the loop.
template <typename Fn>
void Forms::Contain(Fn&& fn) {
    try {
        fn();
    } catch (const ProgramEnd&) {
        ended_ = true;
        exitStatus_ = 0;
    } catch (const ErrorUnwind&) {
        menu_.reset();
        box_.reset();
        dirty_ = true;
    }
}

void Forms::Start(std::string_view firstScreen) {
    Contain([&] { ShowScreen(firstScreen); });
    if (!ended_ && dirty_) PaintNow();
}

void Forms::Dispatch(const Event& event) {
    if (ended_) return;
    // Whatever an event does, a timer's next tick may see it: no tick may run late past it.
    ++activity_;
    quietTimers_.clear();
    if (error_) {
        // The report waits for one key, then the program ends.
        if (std::holds_alternative<KeyEvent>(event) || std::holds_alternative<QuitEvent>(event)) {
            if (closeFiles_) closeFiles_();
            ended_ = true;
            exitStatus_ = 1;
        } else if (std::holds_alternative<ResizeEvent>(event)) {
            PaintNow();
        }
        return;
    }
    const bool hadScreen = visible_ != nullptr;
    Contain([&] {
        if (const auto* key = std::get_if<KeyEvent>(&event)) {
            Input(*this).OnKey(*key);
        } else if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
            Input(*this).OnMouse(*mouse);
        } else if (std::holds_alternative<QuitEvent>(event)) {
            EndProgram();
        } else if (std::holds_alternative<ResizeEvent>(event)) {
            dirty_ = true;
        }
    });
    EndWhenNothingShows(hadScreen);
    if (!ended_ && dirty_) PaintNow();
}

void Forms::EndWhenNothingShows(bool hadScreen) {
    // With no screen left on show there is nothing the user can do: the program ends.
    if (!ended_ && !error_ && hadScreen && visible_ == nullptr) {
        if (closeFiles_) closeFiles_();
        ended_ = true;
        exitStatus_ = 0;
    }
}

std::uint64_t Forms::ModelFingerprint() const {
    // What a handler that writes only controls can change, and the focus and open menus and
    // boxes it could reach through them (FNV-1a).
    std::uint64_t h = 1469598103934665603u;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
    for (const auto& [name, s] : loaded_) {
        mix(reinterpret_cast<std::uintptr_t>(s.get()));
        mix(static_cast<std::uint64_t>(s.get() == visible_) | static_cast<std::uint64_t>(s->focus)
                                                                  << 1);
        for (const Control& c : s->controls) {
            for (unsigned char ch : c.text) mix(ch);
            mix(c.text.size());
            mix(c.fore | static_cast<std::uint64_t>(c.enabled) << 8 |
                static_cast<std::uint64_t>(c.visible) << 9);
            mix(c.items.size());
            mix(static_cast<std::uint64_t>(c.selected) ^ static_cast<std::uint64_t>(c.top) << 32);
            mix(c.caret ^ static_cast<std::uint64_t>(c.scroll) << 32);
        }
    }
    mix(static_cast<std::uint64_t>(menu_.has_value()) | static_cast<std::uint64_t>(box_.has_value())
                                                            << 1);
    return h;
}

void Forms::Tick() {
    if (ended_ || error_) return;
    const bool hadScreen = visible_ != nullptr;
    Contain([&] {
        for (const ScreenDef* def : catalogue_) {
            LoadedScreen* s = FindLoaded(def->name);
            if (s == nullptr) continue;
            ++s->ticks;
            for (std::size_t i = 0; i < s->def->controls.size(); ++i) {
                s = FindLoaded(def->name);  // a timer's handler may have unloaded its screen
                if (s == nullptr) break;
                const Control& c = s->controls[i];
                if (c.def->kind != ControlKind::Timer || !c.enabled || c.intervalTicks <= 0)
                    continue;
                if (s->ticks % static_cast<std::uint64_t>(c.intervalTicks) == 0) {
                    const ControlDef& timer = *c.def;
                    const auto key = std::make_pair(static_cast<const LoadedScreen*>(s), i);
                    // A quiet tick with nothing since stays quiet by the timer's own promise;
                    // any other is watched for a change.
                    auto quiet = quietTimers_.find(key);
                    const bool stillQuiet =
                        quiet != quietTimers_.end() && quiet->second == activity_;
                    const bool watched = timer.readsOnlyControls && !stillQuiet;
                    const std::uint64_t before = watched ? ModelFingerprint() : 0;
                    const int beepsBefore = beeps_;
                    const std::uint64_t repaintsBefore = repaints_;
                    RunHandler(*s, On::Timer, timer.name, timer.index);
                    // A tick that left every control as it was changed nothing another
                    // handler could see; if it showed no passing state either (a blank written
                    // and the text written back), its own next tick will do nothing.
                    const bool unchanged = stillQuiet || (watched && beeps_ == beepsBefore &&
                                                          ModelFingerprint() == before);
                    if (unchanged && (stillQuiet || repaints_ == repaintsBefore)) {
                        quietTimers_[key] = activity_;
                    } else {
                        if (!unchanged) ++activity_;
                        quietTimers_.erase(key);
                    }
                }
            }
        }
    });
    EndWhenNothingShows(hadScreen);
    if (!ended_ && dirty_) PaintNow();
}

}  // namespace gt
