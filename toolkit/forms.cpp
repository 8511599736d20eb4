#include "toolkit/forms.hpp"

#include <algorithm>

#include "toolkit/layout.hpp"
#include "toolkit/render.hpp"
#include "toolkit/routing.hpp"

namespace gt {
namespace {

// Name and index must both match, and the first match wins. A miss gives -1, which callers must
// test before indexing.
int ControlIndex(const LoadedScreen& s, std::string_view control, int index) {
    for (std::size_t i = 0; i < s.controls.size(); ++i) {
        const ControlDef& d = *s.controls[i].def;
        if (d.name == control && d.index == index) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

// The catalogue's definitions, the backend and the printer are held by pointer or reference and
// must outlive this object.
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
    // The serial makes the id belong to one load: a screen unloaded and loaded again gets a new
    // serial, so the same index no longer gives the same id.
    timers_.Touched(ControlId{s.serial, static_cast<std::size_t>(i)});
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
    // The view points into this object's own state, so it holds only until the screen, menu, box
    // or error next changes.
    return ScreenView{visible_, menu_ ? &*menu_ : nullptr, box_ ? &*box_ : nullptr,
                      error_ ? &*error_ : nullptr};
}

const Grid& Forms::Render() {
    // Draws without submitting and leaves dirty_ and damage_ as they are, so a pending moment is
    // still drawn and presented later.
    RenderView(View(), grid_);
    return grid_;
}

const Control* Forms::FindControl(std::string_view screen, std::string_view control,
                                  int index) const {
    // Looks only among the loaded screens: asking here neither loads a screen nor tells timers_
    // that a control was used, as Ctl would.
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
    // A control named Choice with index 2 is reported as "Choice(2)"; one without an index gives
    // its bare name.
    if (d.index != kNoIndex) name += "(" + std::to_string(d.index) + ")";
    return name;
}

bool Forms::HasTimers() const {
    return TimerSchedule::AnyRunning(loaded_);
}

// ---- Screens --------------------------------------------------------------------------------

void Forms::Load(const ScreenDef& def) {
    auto screen = std::make_unique<LoadedScreen>();
    screen->def = &def;
    screen->serial = ++loads_;
    screen->controls.reserve(def.controls.size());
    for (const ControlDef& cd : def.controls) {
        Control c;
        c.def = &cd;
        c.text = std::string(cd.text);
        c.fore = cd.fore;
        c.enabled = cd.enabled;
        c.visible = cd.visible;
        if (cd.kind == ControlKind::Timer) {
            c.interval_ticks = TimerSchedule::IntervalTicks(cd.interval_ms);
            screen->timers.push_back(screen->controls.size());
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
            screen->draw_order.push_back(
                DrawItem{static_cast<int>(i), CellsOf(ScreenRect(def, cd))});
        }
    }
    LoadedScreen& s = *screen;
    loaded_[std::string(def.name)] = std::move(screen);
    CountChange();
    RunHandler(s, On::Load, {}, kNoIndex);
}

void Forms::ShowScreen(std::string_view screen) {
    LoadedScreen& s = Loaded(screen);
    // One screen is visible at a time: showing one hides whatever else was showing.
    const bool shown = visible_ == &s;
    visible_ = &s;
    const int focus = s.focus;
    // A negative focus means none yet. A screen shown again keeps the focus it had, and one with
    // an empty tab order stays without.
    if (s.focus < 0) {
        const std::vector<int> order = TabOrder(s);
        if (!order.empty()) s.focus = order.front();
    }
    // Showing the visible screen again with its focus set and no menu open counts no change, but
    // is still drawn and presented.
    if (!shown || s.focus != focus || menu_) CountChange();
    menu_.reset();
    dirty_ = true;
    PresentMoment();
}

void Forms::HideScreen(std::string_view screen) {
    // Hiding a screen that is not loaded loads it and runs its load handler; UnloadScreen just
    // returns in that case.
    LoadedScreen& s = Loaded(screen);
    if (&s == visible_) {
        // A menu stands on the screen it belongs to, so it closes with it.
        visible_ = nullptr;
        menu_.reset();
        CountChange();
    }
    // Nothing is presented here, so hiding one screen and then showing another puts no blank frame
    // between them.
    dirty_ = true;
}

void Forms::UnloadScreen(std::string_view screen) {
    auto it = loaded_.find(screen);
    if (it == loaded_.end()) return;
    // visible_ has to be cleared before the erase destroys the screen it points to.
    if (it->second.get() == visible_) {
        visible_ = nullptr;
        menu_.reset();
    }
    loaded_.erase(it);
    CountChange();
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
        c.text == text && c.caret == 0 && c.scroll == 0 && (!c.def->multi_line || c.top == 0);
    if (same && &s == visible_ && !dirty_) {
        // Nothing to draw anew, but the write is still a moment on the screen of its own (unless
        // the control is hidden, see Redraw).
        if (c.visible) PresentMoment();
        return;
    }
    if (!same) {
        CountChange(s, c);
        c.text.assign(text.data(), text.size());
        c.caret = 0;
        c.scroll = 0;
        if (c.def->multi_line) c.top = 0;
    }
    Redraw(s, c);
}

void Forms::ListAppend(std::string_view screen, std::string_view list, std::string_view text) {
    LoadedScreen& s = Loaded(screen);
    Control& c = Ctl(s, list, kNoIndex);
    if (c.def->kind != ControlKind::ListBox) Raise(ErrorCode::IllegalFunctionCall);
    CountChange(s, c);
    c.items.emplace_back(text);
    Redraw(s, c);
}

int Forms::ListSelection(std::string_view screen, std::string_view list) {
    return Ctl(Loaded(screen), list, kNoIndex).selected;
}

std::string Forms::ListItemText(std::string_view screen, std::string_view list, int index) {
    const Control& c = Ctl(Loaded(screen), list, kNoIndex);
    // With three items, index 3 or -1 gives an empty string rather than an error.
    if (index < 0 || index >= static_cast<int>(c.items.size())) return {};
    return c.items[index];
}

void Forms::FocusControl(std::string_view screen, std::string_view control, int index) {
    LoadedScreen& s = Loaded(screen);
    const int i = ControlIndex(s, control, index);
    if (i < 0 || !TakesFocus(s.controls[i])) Raise(ErrorCode::IllegalFunctionCall);
    SetFocus(s, i);
    Redraw(s);
}

void Forms::SetForeColour(std::string_view screen, std::string_view control, int colour,
                          int index) {
    // Checked before Loaded, so a bad colour raises without loading the screen.
    if (colour < 0 || colour > 15) Raise(ErrorCode::IllegalFunctionCall);
    LoadedScreen& s = Loaded(screen);
    Control& c = Ctl(s, control, index);
    if (c.fore != colour) {
        CountChange(s, c);
        c.fore = static_cast<std::uint8_t>(colour);
    }
    Redraw(s, c);
}

void Forms::MessageBox(std::string_view text, std::string_view title, std::function<void()> then) {
    MessageBoxState box;
    box.title = std::string(title);
    std::size_t pos = 0;
    while (true) {
        const std::size_t end = text.find("\r\n", pos);
        // "a\r\nb" gives "a", then pos is 3 and the rest is "b". Empty text gives one empty line,
        // and a trailing "\r\n" adds one at the end.
        box.lines.emplace_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
        if (end == std::string_view::npos) break;
        pos = end + 2;
    }
    box.then = std::move(then);
    // The running handler's screen comes before the visible one, as a timer on a hidden screen may
    // open the box. With neither, the opener is null.
    box.opener = running_ != nullptr ? running_ : visible_ != nullptr ? visible_->def : nullptr;
    box_ = std::move(box);
    menu_.reset();
    CountChange();
    dirty_ = true;
    // The call returns with the box still open; work that must wait for its closing belongs in
    // `then`.
    PresentMoment();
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
    if (close_files_) close_files_();
    throw ProgramEnd{};
}

// ---- Changes and painting -------------------------------------------------------------------

void Forms::CountChange() {
    ++changes_;
    timers_.ForgetQuiet();
}

void Forms::CloseMenu() {
    if (menu_) CountChange();
    menu_.reset();
}

void Forms::SetFocus(LoadedScreen& screen, int control) {
    if (screen.focus != control) CountChange();
    screen.focus = control;
}

void Forms::CountChange(const LoadedScreen& screen, const Control& control) {
    ++changes_;
    // The index comes from pointer subtraction, so `control` must be an element of screen.controls
    // itself; a copy would give a meaningless id.
    timers_.ControlChanging(
        ControlId{screen.serial, static_cast<std::size_t>(&control - screen.controls.data())},
        control);
}

void Forms::Redraw(const LoadedScreen& screen) {
    // Each change to the visible screen is a moment of its own: the frame scheduler shows the
    // handler's passing states (a field blanked and written again) in order, each for a frame.
    // A hidden screen shows nothing, so its changes are no frames at all.
    if (&screen != visible_) return;
    dirty_ = true;
    PresentMoment();
}

void Forms::Redraw(const LoadedScreen& screen, const Control& control) {
    if (&screen != visible_) return;
    // A hidden control draws nothing: its change leaves every cell as it is and is no moment on
    // the screen. (A frame for it would hold the screen for a terminal frame: four hidden
    // ratings written after each team selection would show as four frames of the same state.)
    if (!control.visible && !dirty_) return;
    // A hidden control gets this far only when dirty_ is set, and the full drawing then needs no
    // damage from it.
    if (control.visible) {
        damage_ =
            damage_.Union(CellsOf(ScreenRect(*screen.def, *control.def)).Intersect(CellArea{}));
    }
    PresentMoment();
}

void Forms::PresentMoment() {
    if (ended_) return;
    // While an error report is up, every moment is drawn whole, whatever the damage.
    if (dirty_ || error_) {
        Render();
        ++moments_;
    } else if (!damage_.Empty()) {
        // Only the damaged cells are drawn, so grid_ must still hold the previous picture
        // everywhere else.
        RenderViewArea(View(), damage_, grid_);
        ++moments_;
    }
    // Submitted even when nothing was drawn: a grid equal to the last one queued, or to a frame
    // still held, lengthens that frame's time by one.
    scheduler_.Submit(grid_);
    grid_.MarkPresented();
    dirty_ = false;
    damage_ = CellArea::None();
}

}  // namespace gt
