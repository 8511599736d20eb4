#include "toolkit/forms.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <new>

#include "toolkit/cp437.hpp"
#include "toolkit/layout.hpp"

namespace gt {
namespace {

// Unwinds every handler above the one whose untrapped error is now on the screen.
struct ErrorUnwind {};

bool TakesFocus(const Control& c) {
    const ControlKind k = c.def->kind;
    return (k == ControlKind::TextField || k == ControlKind::ListBox || k == ControlKind::Button) &&
           c.visible && c.enabled;
}

int InnerHeight(const Control& c) {
    return InnerRect(c.def->rect, IsBoxed(*c.def)).height;
}

// Names come as literals, and one literal is usually one address: equal addresses need no
// comparison of the characters.
bool SameName(std::string_view a, std::string_view b) {
    return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

char LowerAscii(char32_t ch) {
    if (ch < 0x80) return static_cast<char>(std::tolower(static_cast<int>(ch)));
    return 0;
}

}  // namespace

std::string ErrorReport::Text() const {
    return message + " in " + "module " + module + " at address " + location;
}

void DevicePrinter::PrintLine(std::string_view text) {
    // A device or a file, appended to; O_NOCTTY so a terminal named here never becomes ours. A
    // missing device is unavailable, not a file to be made in /dev.
    const bool device = path_.rfind("/dev/", 0) == 0;
    const int fd = ::open(
        path_.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC | (device ? 0 : O_CREAT), 0644);
    if (fd < 0) Raise(ErrorCode::DeviceUnavailable);
    std::string line(text);
    line += "\r\n";
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            if (n < 0 && (err == EAGAIN || err == ETIMEDOUT)) Raise(ErrorCode::DeviceTimeout);
            if (n == 0 || err == ENOSPC) Raise(ErrorCode::OutOfPaper);
            Raise(ErrorCode::DeviceFault);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) Raise(ErrorCode::DeviceFault);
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
    // Handlers work on one screen many times in a row.
    if (lastFound_ != nullptr && SameName(lastFound_->def->name, screen)) return lastFound_;
    auto it = loaded_.find(screen);
    if (it == loaded_.end()) return nullptr;
    lastFound_ = it->second.get();
    return lastFound_;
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

int Forms::ControlIndex(const LoadedScreen& s, std::string_view control, int index) const {
    // Handlers name controls by literals, so the address of the name finds the control again
    // without a search. The name is still compared: a text that only reuses an address is
    // searched for in full.
    static_assert(std::tuple_size_v<decltype(LoadedScreen::hints)> == 64);
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(control.data());
    ControlHint& hint = s.hints[(address * 0x9E3779B97F4A7C15u) >> 58];
    if (hint.name == control.data() && hint.index == index && hint.control >= 0) {
        const ControlDef& d = *s.controls[hint.control].def;
        if (SameName(d.name, control) && d.index == index) return hint.control;
    }
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const ControlDef& d = *s.controls[i].def;
        if (SameName(d.name, control) && d.index == index) {
            hint = ControlHint{control.data(), index, static_cast<int>(i)};
            return static_cast<int>(i);
        }
    }
    return -1;
}

Control& Forms::Ctl(LoadedScreen& s, std::string_view control, int index) {
    const int i = ControlIndex(s, control, index);
    if (i < 0) Raise(ErrorCode::IllegalFunctionCall);
    return s.controls[i];
}

LoadedScreen* Forms::Visible() {
    for (auto& [name, s] : loaded_) {
        if (s->visible) return s.get();
    }
    return nullptr;
}

ScreenState Forms::StateOf(std::string_view screen) const {
    const LoadedScreen* s = FindLoaded(screen);
    if (s == nullptr) return ScreenState::NotLoaded;
    return s->visible ? ScreenState::Visible : ScreenState::Hidden;
}

std::string_view Forms::VisibleScreen() const {
    for (const auto& [name, s] : loaded_) {
        if (s->visible) return s->def->name;
    }
    return {};
}

int Forms::VisibleCount() const {
    int n = 0;
    for (const auto& [name, s] : loaded_) n += s->visible ? 1 : 0;
    return n;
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
            // Rounded half away from zero, as lround does, without a libm call: the fraction of
            // a positive double is exact.
            const double exact = cd.intervalMs * 18.2 / 1000.0;
            long ticks = static_cast<long>(exact);
            if (exact - static_cast<double>(ticks) >= 0.5) ++ticks;
            c.intervalTicks = static_cast<int>(std::max(1L, ticks));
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
    lastFound_ = nullptr;
    loaded_[std::string(def.name)] = std::move(screen);
    RunHandler(s, On::Load, {}, kNoIndex);
}

void Forms::ShowScreen(std::string_view screen) {
    LoadedScreen& s = Loaded(screen);
    // One screen is visible at a time: showing one hides whatever else was showing.
    for (auto& [name, other] : loaded_) other->visible = false;
    s.visible = true;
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
    s.visible = false;
    if (s.def->name == VisibleScreen()) menu_.reset();
    dirty_ = true;
}

void Forms::UnloadScreen(std::string_view screen) {
    auto it = loaded_.find(screen);
    if (it == loaded_.end()) return;
    if (it->second->visible) menu_.reset();
    if (lastFound_ == it->second.get()) lastFound_ = nullptr;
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
    if (same && s.visible && !dirty_) {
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
        LoadedScreen* s = Visible();
        if (s != nullptr) {
            Guard(*s->def, "MessageBox", then);
        } else {
            then();
        }
    }
}

void Forms::PrintLine(std::string_view text) {
    printer_.PrintLine(text);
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
    if (!screen.visible) return;
    dirty_ = true;
    PaintNow();
}

void Forms::Painted(const LoadedScreen& screen, const Control& control) {
    if (!screen.visible) return;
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
        RenderArea(damage_);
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
    const bool hadScreen = VisibleCount() > 0;
    Contain([&] {
        if (const auto* key = std::get_if<KeyEvent>(&event)) {
            OnKey(*key);
        } else if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
            OnMouse(*mouse);
        } else if (std::holds_alternative<QuitEvent>(event)) {
            EndProgram();
        } else if (std::holds_alternative<ResizeEvent>(event)) {
            dirty_ = true;
        }
    });
    // With no screen left on show there is nothing the user can do: the program ends.
    if (!ended_ && !error_ && hadScreen && VisibleCount() == 0) {
        if (closeFiles_) closeFiles_();
        ended_ = true;
        exitStatus_ = 0;
    }
    if (!ended_ && dirty_) PaintNow();
}

std::uint64_t Forms::ModelFingerprint() const {
    // What a handler that writes only controls can change, and the focus and open menus and
    // boxes it could reach through them (FNV-1a).
    std::uint64_t h = 1469598103934665603u;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211u; };
    for (const auto& [name, s] : loaded_) {
        mix(reinterpret_cast<std::uintptr_t>(s.get()));
        mix(static_cast<std::uint64_t>(s->visible) | static_cast<std::uint64_t>(s->focus) << 1);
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
    if (!ended_ && dirty_) PaintNow();
}

bool Forms::HasTimers() const {
    for (const auto& [name, s] : loaded_) {
        for (const Control& c : s->controls) {
            if (c.def->kind == ControlKind::Timer && c.enabled && c.intervalTicks > 0) return true;
        }
    }
    return false;
}

namespace {
constexpr std::uint64_t kNoTick = UINT64_MAX;
}  // namespace

std::uint64_t Forms::NextTimerTick(std::uint64_t done) const {
    std::uint64_t next = kNoTick;
    for (const auto& [name, s] : loaded_) {
        for (std::size_t i = 0; i < s->controls.size(); ++i) {
            const Control& c = s->controls[i];
            if (c.def->kind != ControlKind::Timer || !c.enabled || c.intervalTicks <= 0) continue;
            auto quiet = quietTimers_.find(std::make_pair(s.get(), i));
            if (quiet != quietTimers_.end() && quiet->second == activity_) continue;
            const auto n = static_cast<std::uint64_t>(c.intervalTicks);
            next = std::min(next, done + (n - s->ticks % n));
        }
    }
    return next;
}

void Forms::CatchUp(std::uint64_t& done, std::uint64_t now, std::uint64_t onTime) {
    // Ticks left to run late run now, all of them and in order; after a stall (a suspended
    // process) past a tick that was to run on time, at most a second's worth more.
    while (done < std::min(now, onTime) && !ended_) {
        Tick();
        ++done;
    }
    const std::uint64_t behind = std::min<std::uint64_t>(now > done ? now - done : 0, 18);
    for (std::uint64_t i = 0; i < behind && !ended_; ++i) Tick();
    done = std::max(done, now);
}

void Forms::HandleInput() {
    // Everything at hand is handled before a frame is presented. A request to end comes ahead
    // of the input typed before it, as a terminal's interrupt key discards what was typed ahead.
    batch_.clear();
    while (auto event = backend_.Read()) {
        const auto* key = std::get_if<KeyEvent>(&*event);
        if (std::holds_alternative<QuitEvent>(*event) ||
            (key != nullptr && key->key == Key::CtrlC)) {
            batch_.assign(1, *event);
            break;
        }
        batch_.push_back(*event);
    }
    for (std::size_t i = 0; i < batch_.size() && !ended_; ++i) {
        scheduler_.Overtake(i + 1 < batch_.size());
        Dispatch(batch_[i]);
    }
    scheduler_.Settle(grid_);
}

int Forms::Run(Clock& clock) {
    scheduler_.Pace(clock, grid_);
    std::uint64_t done = clock.Ticks();
    while (!ended_) {
        // Wait for input, the next frame due, or the next tick that cannot run late.
        const bool timers = HasTimers() && !error_;
        const std::uint64_t onTime = timers ? NextTimerTick(done) : kNoTick;
        std::int64_t deadline = onTime == kNoTick ? INT64_MAX : Clock::StartOfTick(onTime);
        if (const auto due = scheduler_.NextDue()) deadline = std::min(deadline, *due);
        int timeout = clock.MillisecondsTo(deadline);
        if (timeout == INT_MAX) timeout = -1;
        const bool input = backend_.Wait(timeout);
        const std::uint64_t now = clock.Ticks();
        if (!timers) {
            done = now;  // no timer was waiting: nothing to catch up on
        } else if (input || now >= onTime) {
            CatchUp(done, now, onTime);  // ticks due come before the input that followed them
        }
        if (input) HandleInput();
        if (!ended_) scheduler_.PresentDue();
    }
    scheduler_.Drop();
    return exitStatus_;
}

// ---- Input ----------------------------------------------------------------------------------

std::vector<int> Forms::TabOrder(const LoadedScreen& s) const {
    std::vector<int> order;
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const Control& c = s.controls[i];
        if (c.def->tabStop && TakesFocus(c)) order.push_back(static_cast<int>(i));
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return s.controls[a].def->tabIndex < s.controls[b].def->tabIndex;
    });
    return order;
}

void Forms::MoveFocus(LoadedScreen& s, int direction) {
    const std::vector<int> order = TabOrder(s);
    if (order.empty()) return;
    int next = 0;
    auto here = std::find(order.begin(), order.end(), s.focus);
    const int n = static_cast<int>(order.size());
    if (here != order.end()) {
        next = (static_cast<int>(here - order.begin()) + direction + n) % n;
    } else if (s.focus >= 0) {
        // The focus sits on a control outside the tab order (a clicked button): continue from
        // its place in the order.
        const int at = s.controls[s.focus].def->tabIndex;
        next = direction > 0 ? 0 : n - 1;
        for (int k = 0; k < n; ++k) {
            const int idx = direction > 0 ? k : n - 1 - k;
            const int ti = s.controls[order[idx]].def->tabIndex;
            if ((direction > 0 && ti > at) || (direction < 0 && ti < at)) {
                next = idx;
                break;
            }
        }
    } else {
        next = direction > 0 ? 0 : n - 1;
    }
    s.focus = order[next];
    dirty_ = true;
}

void Forms::FireClick(LoadedScreen& s, int controlIndex) {
    const ControlDef& d = *s.controls[controlIndex].def;
    RunHandler(s, On::Click, d.name, d.index);
}

void Forms::SelectItem(LoadedScreen& s, int ci, int item) {
    Control& c = s.controls[ci];
    const int count = static_cast<int>(c.items.size());
    if (count == 0) return;
    item = std::clamp(item, 0, count - 1);
    c.selected = item;
    const int rows = std::max(1, InnerHeight(c));
    if (item < c.top) c.top = item;
    if (item >= c.top + rows) c.top = item - rows + 1;
    Painted(s, c);
    FireClick(s, ci);
}

void Forms::OnKey(const KeyEvent& key) {
    if (key.key == Key::CtrlC) EndProgram();
    if (box_) {
        if (key.key == Key::Enter || key.key == Key::Escape ||
            (key.key == Key::Char && key.ch == U' ' && !key.alt)) {
            CloseBox();
        }
        return;
    }
    if (menu_) {
        OnMenuKey(key);
        return;
    }
    LoadedScreen* s = Visible();
    if (s == nullptr) return;
    if (key.key == Key::F10) {
        if (!s->def->menu.empty()) {
            menu_ = MenuState{{0}, false};
            dirty_ = true;
        }
        return;
    }
    if (key.key == Key::Char && key.alt) {
        if (key.ch == U' ' && s->def->frame == FrameStyle::Sizable) {
            menu_ = MenuState{{-1, 0}, true};  // the control menu
            dirty_ = true;
            return;
        }
        OnAccessKey(key.ch);
        return;
    }
    if (key.key == Key::Tab || key.key == Key::BackTab) {
        MoveFocus(*s, key.key == Key::Tab ? 1 : -1);
        return;
    }
    if (s->focus >= 0) {
        Control& c = s->controls[s->focus];
        const ControlKind k = c.def->kind;
        // Outside text fields and lists a plain letter works as an access key, as in dialogs.
        if (k == ControlKind::Button && key.key == Key::Char && key.ch != U' ') {
            OnAccessKey(key.ch);
            return;
        }
        OnControlKey(*s, c, s->focus, key);
        return;
    }
    if (key.key == Key::Char) OnAccessKey(key.ch);
}

bool Forms::OnAccessKey(char32_t ch) {
    LoadedScreen* s = Visible();
    if (s == nullptr) return false;
    const char want = LowerAscii(ch);
    if (want == 0) return false;
    for (std::size_t t = 0; t < s->def->menu.size(); ++t) {
        if (AccessKey(s->def->menu[t].caption) == want) {
            menu_ = MenuState{{static_cast<int>(t), 0}, true};
            dirty_ = true;
            return true;
        }
    }
    for (std::size_t i = 0; i < s->controls.size(); ++i) {
        Control& c = s->controls[i];
        if (c.def->kind == ControlKind::Button && TakesFocus(c) && AccessKey(c.text) == want) {
            s->focus = static_cast<int>(i);
            dirty_ = true;
            FireClick(*s, static_cast<int>(i));
            return true;
        }
    }
    return false;
}

void Forms::OnControlKey(LoadedScreen& s, Control& c, int ci, const KeyEvent& key) {
    switch (c.def->kind) {
        case ControlKind::Button:
            if (key.key == Key::Enter || (key.key == Key::Char && key.ch == U' ')) FireClick(s, ci);
            break;
        case ControlKind::ListBox:
            OnListKey(s, c, ci, key);
            break;
        case ControlKind::TextField:
            OnTextKey(c, key);
            dirty_ = true;
            break;
        default:
            break;
    }
}

void Forms::OnListKey(LoadedScreen& s, Control& c, int ci, const KeyEvent& key) {
    const int count = static_cast<int>(c.items.size());
    if (count == 0) return;
    const int rows = std::max(1, InnerHeight(c));
    const int sel = c.selected;
    int next = sel;
    switch (key.key) {
        case Key::Up:
            next = sel < 0 ? 0 : sel - 1;
            break;
        case Key::Down:
            next = sel + 1;
            break;
        case Key::PageUp:
            next = sel < 0 ? 0 : sel - (rows - 1);
            break;
        case Key::PageDown:
            next = sel < 0 ? rows - 1 : sel + (rows - 1);
            break;
        case Key::Home:
            next = 0;
            break;
        case Key::End:
            next = count - 1;
            break;
        case Key::Char: {
            const char want = LowerAscii(key.ch);
            if (want == 0 || key.ch == U' ') return;
            for (int k = 1; k <= count; ++k) {
                const int i = (std::max(sel, -1) + k) % count;
                const std::string& item = c.items[i];
                if (!item.empty() && std::tolower(static_cast<unsigned char>(item[0])) ==
                                         static_cast<unsigned char>(want)) {
                    next = i;
                    break;
                }
            }
            if (next == sel) return;
            break;
        }
        default:
            return;
    }
    next = std::clamp(next, 0, count - 1);
    if (next == sel) return;
    SelectItem(s, ci, next);
}

namespace {

// Where the caret stands among a multi-line field's wrapped lines.
int LineOfCaret(const std::vector<LineSpan>& lines, std::size_t caret) {
    int line = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].start <= caret) line = static_cast<int>(i);
    }
    return line;
}

}  // namespace

void Forms::OnTextKey(Control& c, const KeyEvent& key) {
    std::string& t = c.text;
    c.caret = std::min(c.caret, t.size());
    const bool multi = c.def->multiLine;
    auto moveLines = [&](int delta) {
        const std::vector<LineSpan> lines = WrapText(t, TextAreaWidth(c));
        const int line = LineOfCaret(lines, c.caret);
        const std::size_t col = c.caret - lines[line].start;
        const int target = std::clamp(line + delta, 0, static_cast<int>(lines.size()) - 1);
        c.caret = lines[target].start + std::min(col, lines[target].length);
    };
    switch (key.key) {
        case Key::Char: {
            if (key.alt) return;
            const auto byte = UnicodeToCp437(key.ch);
            if (!byte || *byte == 0) {
                Beep();  // a character the code page lacks cannot be stored
                return;
            }
            t.insert(t.begin() + static_cast<std::ptrdiff_t>(c.caret), static_cast<char>(*byte));
            ++c.caret;
            break;
        }
        case Key::Enter:
            if (!multi) return;
            t.insert(c.caret, "\r\n");
            c.caret += 2;
            break;
        case Key::Backspace:
            if (c.caret == 0) return;
            if (c.caret >= 2 && t.compare(c.caret - 2, 2, "\r\n") == 0) {
                t.erase(c.caret - 2, 2);
                c.caret -= 2;
            } else {
                t.erase(c.caret - 1, 1);
                --c.caret;
            }
            break;
        case Key::Delete:
            if (c.caret >= t.size()) return;
            t.erase(c.caret, t.compare(c.caret, 2, "\r\n") == 0 ? 2 : 1);
            break;
        case Key::Left:
            if (c.caret == 0) return;
            c.caret -= (c.caret >= 2 && t.compare(c.caret - 2, 2, "\r\n") == 0) ? 2 : 1;
            break;
        case Key::Right:
            if (c.caret >= t.size()) return;
            c.caret += t.compare(c.caret, 2, "\r\n") == 0 ? 2 : 1;
            break;
        case Key::Home:
            if (multi) {
                const std::vector<LineSpan> lines = WrapText(t, TextAreaWidth(c));
                c.caret = lines[LineOfCaret(lines, c.caret)].start;
            } else {
                c.caret = 0;
            }
            break;
        case Key::End:
            if (multi) {
                const std::vector<LineSpan> lines = WrapText(t, TextAreaWidth(c));
                const LineSpan& l = lines[LineOfCaret(lines, c.caret)];
                c.caret = l.start + l.length;
            } else {
                c.caret = t.size();
            }
            break;
        case Key::Up:
            if (multi) moveLines(-1);
            break;
        case Key::Down:
            if (multi) moveLines(1);
            break;
        case Key::PageUp:
            if (multi) moveLines(-(InnerHeight(c) - 1));
            break;
        case Key::PageDown:
            if (multi) moveLines(InnerHeight(c) - 1);
            break;
        default:
            return;
    }
    // Keep the caret in view.
    if (multi) {
        const std::vector<LineSpan> lines = WrapText(t, TextAreaWidth(c));
        const int line = LineOfCaret(lines, c.caret);
        const int rows = std::max(1, InnerHeight(c));
        if (line < c.top) c.top = line;
        if (line >= c.top + rows) c.top = line - rows + 1;
    } else {
        const int width = TextAreaWidth(c);
        const int caret = static_cast<int>(c.caret);
        if (caret < c.scroll) c.scroll = caret;
        if (caret >= c.scroll + width) c.scroll = caret - width + 1;
    }
}

// ---- Menus ----------------------------------------------------------------------------------

namespace {

const MenuDef& ControlMenu() {
    static const MenuDef menu{"", "", {MenuDef{"ControlClose", "&Close", {}}}};
    return menu;
}

}  // namespace

const std::vector<MenuDef>* Forms::MenuLevel(std::size_t level) const {
    const LoadedScreen* s = nullptr;
    for (const auto& [name, ls] : loaded_) {
        if (ls->visible) s = ls.get();
    }
    if (s == nullptr || !menu_) return nullptr;
    const std::vector<int>& path = menu_->path;
    if (!path.empty() && path[0] < 0) {  // the control menu has one level
        return level == 1 ? &ControlMenu().items : nullptr;
    }
    const std::vector<MenuDef>* items = &s->def->menu;
    for (std::size_t l = 0; l < level; ++l) {
        if (l >= path.size()) return nullptr;
        items = &(*items)[path[l]].items;
    }
    return items;
}

void Forms::CarryOut(const MenuDef& item) {
    menu_.reset();
    dirty_ = true;
    LoadedScreen* s = Visible();
    if (s == nullptr) return;
    if (item.name == "ControlClose") {
        // Closing the window: the screen's own close handler if it has one, else it unloads.
        for (const HandlerDef& h : s->def->handlers) {
            if (h.event == On::Menu && h.control == item.name) {
                RunHandler(*s, On::Menu, item.name, kNoIndex);
                return;
            }
        }
        UnloadScreen(s->def->name);
        return;
    }
    RunHandler(*s, On::Menu, item.name, kNoIndex);
}

void Forms::OnMenuKey(const KeyEvent& key) {
    MenuState& m = *menu_;
    dirty_ = true;
    const bool control = m.path[0] < 0;
    const std::vector<MenuDef>* bar = MenuLevel(0);
    const int titles = control ? 1 : static_cast<int>(bar ? bar->size() : 0);
    if (!m.dropped) {  // the bar is active, nothing dropped down
        switch (key.key) {
            case Key::Escape:
            case Key::F10:
                menu_.reset();
                return;
            case Key::Left:
                m.path[0] = (m.path[0] - 1 + titles) % titles;
                return;
            case Key::Right:
                m.path[0] = (m.path[0] + 1) % titles;
                return;
            case Key::Down:
            case Key::Enter:
                m.dropped = true;
                m.path = {m.path[0], 0};
                return;
            case Key::Char:
                for (int t = 0; t < titles; ++t) {
                    if (AccessKey((*bar)[t].caption) == LowerAscii(key.ch)) {
                        m.path = {t, 0};
                        m.dropped = true;
                        return;
                    }
                }
                return;
            default:
                return;
        }
    }
    const std::size_t level = m.path.size() - 1;  // the deepest open box
    const std::vector<MenuDef>* items = MenuLevel(level);
    if (items == nullptr || items->empty()) {
        menu_.reset();
        return;
    }
    const int count = static_cast<int>(items->size());
    int& at = m.path.back();
    auto enter = [&](int i) {
        const MenuDef& item = (*items)[i];
        if (!item.items.empty()) {
            at = i;
            m.path.push_back(0);
        } else {
            const MenuDef chosen = item;
            CarryOut(chosen);
        }
    };
    switch (key.key) {
        case Key::Escape:
            if (level > 1) {
                m.path.pop_back();
            } else {
                m.dropped = false;
                m.path.resize(1);
                if (control) menu_.reset();
            }
            return;
        case Key::F10:
            menu_.reset();
            return;
        case Key::Up:
            at = (at - 1 + count) % count;
            return;
        case Key::Down:
            at = (at + 1) % count;
            return;
        case Key::Home:
            at = 0;
            return;
        case Key::End:
            at = count - 1;
            return;
        case Key::Enter:
            enter(at);
            return;
        case Key::Right:
            if (!(*items)[at].items.empty()) {
                m.path.push_back(0);
            } else if (!control) {
                m.path = {(m.path[0] + 1) % titles, 0};
            }
            return;
        case Key::Left:
            if (level > 1) {
                m.path.pop_back();
            } else if (!control) {
                m.path = {(m.path[0] - 1 + titles) % titles, 0};
            }
            return;
        case Key::Char: {
            const char want = LowerAscii(key.ch);
            if (key.alt && !control) {  // Alt+letter inside a menu picks another title
                for (int t = 0; t < titles; ++t) {
                    if (AccessKey((*bar)[t].caption) == want) {
                        m.path = {t, 0};
                        return;
                    }
                }
                return;
            }
            for (int i = 0; i < count; ++i) {
                if (AccessKey((*items)[i].caption) == want) {
                    enter(i);
                    return;
                }
            }
            return;
        }
        default:
            return;
    }
}

// ---- Mouse ----------------------------------------------------------------------------------

void Forms::OnMouse(const MouseEvent& mouse) {
    const int row = mouse.row;
    const int col = mouse.col;
    if (box_) {
        if (mouse.button == MouseButton::Left && Contains(MessageBoxButton(*box_), row, col)) {
            CloseBox();
        }
        return;
    }
    LoadedScreen* s = Visible();
    if (s == nullptr) return;
    const ScreenDef& def = *s->def;
    const Rect window = WindowRect(def);

    if (menu_ && mouse.button == MouseButton::Left) {
        MenuState& m = *menu_;
        dirty_ = true;
        // Deepest open box first: an item there carries out or opens its submenu.
        if (m.dropped) {
            for (std::size_t level = m.path.size() - 1; level >= 1; --level) {
                Rect box;
                if (m.path[0] < 0) {
                    box = ControlMenuRect(def);
                } else {
                    box = DropDownRect(def, m.path, level);
                }
                const std::vector<MenuDef>* items = MenuLevel(level);
                if (items != nullptr && Contains(box, row, col)) {
                    const int i = row - box.row - 1;
                    if (i >= 0 && i < static_cast<int>(items->size())) {
                        m.path.resize(level + 1);
                        m.path[level] = i;
                        const MenuDef& item = (*items)[i];
                        if (!item.items.empty()) {
                            m.path.push_back(0);
                        } else {
                            const MenuDef chosen = item;
                            CarryOut(chosen);
                        }
                    }
                    return;
                }
                if (level == 1) break;
            }
        }
        // A title on the bar switches to it; anywhere else the menu closes.
        if (!def.menu.empty() && row == MenuBarRow(def)) {
            const std::vector<TitleSpan> spans = MenuBarLayout(def);
            for (std::size_t t = 0; t < spans.size(); ++t) {
                if (col >= spans[t].col && col < spans[t].col + spans[t].width) {
                    if (m.dropped && m.path[0] == static_cast<int>(t)) {
                        menu_.reset();
                    } else {
                        menu_ = MenuState{{static_cast<int>(t), 0}, true};
                    }
                    return;
                }
            }
        }
        menu_.reset();
        return;
    }
    if (menu_) return;

    if (mouse.button == MouseButton::Left) {
        if (!def.menu.empty() && row == MenuBarRow(def)) {
            const std::vector<TitleSpan> spans = MenuBarLayout(def);
            for (std::size_t t = 0; t < spans.size(); ++t) {
                if (col >= spans[t].col && col < spans[t].col + spans[t].width) {
                    menu_ = MenuState{{static_cast<int>(t), 0}, true};
                    dirty_ = true;
                    return;
                }
            }
        }
        if (def.frame == FrameStyle::Sizable && row == window.row) {
            if (col >= window.col + kControlBoxCol && col < window.col + kControlBoxCol + 3) {
                menu_ = MenuState{{-1, 0}, true};
                dirty_ = true;
                return;
            }
            if (col >= window.col + window.width - 7 && col < window.col + window.width - 1) {
                Beep();  // a maximised window on a text screen has nowhere to grow or shrink to
                return;
            }
        }
    }

    // The control under the pointer: the last drawn wins.
    for (int i = static_cast<int>(s->controls.size()) - 1; i >= 0; --i) {
        Control& c = s->controls[i];
        const ControlKind kind = c.def->kind;
        if (kind == ControlKind::Label || kind == ControlKind::Timer || !c.visible) continue;
        const Rect r = ScreenRect(def, *c.def);
        if (!Contains(r, row, col)) continue;
        if (!c.enabled) return;
        const Rect inner = InnerRect(r, IsBoxed(*c.def));
        if (mouse.button != MouseButton::Left) {
            const int delta = mouse.button == MouseButton::WheelUp ? -3 : 3;
            if (kind == ControlKind::ListBox) {
                const int maxTop = std::max(0, static_cast<int>(c.items.size()) - inner.height);
                c.top = std::clamp(c.top + delta, 0, maxTop);
                dirty_ = true;
            } else if (kind == ControlKind::TextField && c.def->multiLine) {
                const int lines = static_cast<int>(WrapText(c.text, TextAreaWidth(c)).size());
                c.top = std::clamp(c.top + delta, 0, std::max(0, lines - inner.height));
                dirty_ = true;
            }
            return;
        }
        if (kind == ControlKind::Button) {
            s->focus = i;
            dirty_ = true;
            FireClick(*s, i);
            return;
        }
        if (kind == ControlKind::ListBox) {
            s->focus = i;
            dirty_ = true;
            const bool bar = ListHasScrollBar(c) && col == inner.col + inner.width - 1;
            if (bar) {
                const int maxTop = std::max(0, static_cast<int>(c.items.size()) - inner.height);
                if (row == inner.row) {
                    c.top = std::max(0, c.top - 1);
                } else if (row == inner.row + inner.height - 1) {
                    c.top = std::min(maxTop, c.top + 1);
                } else {
                    const int page = std::max(1, inner.height - 1);
                    c.top = std::clamp(c.top + (row < inner.row + inner.height / 2 ? -page : page),
                                       0, maxTop);
                }
                return;
            }
            if (Contains(inner, row, col)) {
                const int item = c.top + (row - inner.row);
                if (item < static_cast<int>(c.items.size())) SelectItem(*s, i, item);
            }
            return;
        }
        if (kind == ControlKind::TextField) {
            s->focus = i;
            dirty_ = true;
            const int width = TextAreaWidth(c);
            if (c.def->multiLine) {
                const std::vector<LineSpan> lines = WrapText(c.text, width);
                if (c.def->vScroll && col == inner.col + inner.width - 1) {
                    const int maxTop = std::max(0, static_cast<int>(lines.size()) - inner.height);
                    const int step = row == inner.row ? -1
                                     : row == inner.row + inner.height - 1
                                         ? 1
                                         : (row < inner.row + inner.height / 2 ? -(inner.height - 1)
                                                                               : inner.height - 1);
                    c.top = std::clamp(c.top + step, 0, maxTop);
                    return;
                }
                const int line =
                    std::clamp(c.top + (row - inner.row), 0, static_cast<int>(lines.size()) - 1);
                const std::size_t along = static_cast<std::size_t>(std::max(0, col - inner.col));
                c.caret = lines[line].start + std::min(along, lines[line].length);
            } else {
                const int along = std::max(0, col - inner.col) + c.scroll;
                c.caret = std::min(static_cast<std::size_t>(along), c.text.size());
            }
            return;
        }
        return;
    }
}

}  // namespace gt
