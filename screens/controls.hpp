// Lines of the screens' control tables: one call per control, with the columns of the layout
// tables they come from in the same order: name, {row, column, height, width}, tab order, then
// the caption or the setting that differs.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/forms.hpp"

namespace gt::controls {

constexpr ControlDef Label(std::string_view name, Rect rect, int tab_index, std::string_view text,
                           std::uint8_t fore = kBlack) {
    return {.name = name,
            .kind = ControlKind::Label,
            .rect = rect,
            .fore = fore,
            .tab_index = tab_index,
            .text = text};
}
constexpr ControlDef Centred(std::string_view name, Rect rect, int tab_index, std::string_view text,
                             std::uint8_t fore = kBlack) {
    ControlDef d = Label(name, rect, tab_index, text, fore);
    d.align = Align::Centre;
    return d;
}
// A label whose text stands inside a single-line box on its outermost cells.
constexpr ControlDef Boxed(ControlDef label) {
    label.border = Border::Single;
    return label;
}
constexpr ControlDef List(std::string_view name, Rect rect, int tab_index) {
    return {.name = name,
            .kind = ControlKind::ListBox,
            .rect = rect,
            .tab_stop = true,
            .tab_index = tab_index};
}
// A single-line text field in a box, a tab stop.
constexpr ControlDef Field(std::string_view name, Rect rect, int tab_index) {
    return {.name = name,
            .kind = ControlKind::TextField,
            .rect = rect,
            .border = Border::Single,
            .tab_stop = true,
            .tab_index = tab_index};
}
// A boxed field that only shows what the program writes: disabled, no tab stop.
constexpr ControlDef Display(std::string_view name, Rect rect, int tab_index) {
    ControlDef d = Field(name, rect, tab_index);
    d.tab_stop = false;
    d.enabled = false;
    return d;
}
// A field that only holds a value for the handlers: disabled and never drawn.
constexpr ControlDef Hidden(std::string_view name, Rect rect, int tab_index) {
    ControlDef d = Display(name, rect, tab_index);
    d.visible = false;
    return d;
}
// A boxed multi-line field with a vertical scroll bar, a tab stop, holding `text` when loaded.
constexpr ControlDef TextArea(std::string_view name, Rect rect, int tab_index,
                              std::string_view text) {
    ControlDef d = Field(name, rect, tab_index);
    d.text = text;
    d.multi_line = true;
    d.v_scroll = true;
    return d;
}
constexpr ControlDef Button(std::string_view name, Rect rect, int tab_index,
                            std::string_view caption, bool tab_stop = true) {
    return {.name = name,
            .kind = ControlKind::Button,
            .rect = rect,
            .tab_stop = tab_stop,
            .tab_index = tab_index,
            .text = caption};
}
// A button of a control array.
constexpr ControlDef Button(std::string_view name, int index, Rect rect, int tab_index,
                            bool tab_stop, std::string_view caption) {
    ControlDef d = Button(name, rect, tab_index, caption, tab_stop);
    d.index = index;
    return d;
}
constexpr ControlDef OnBack(ControlDef control, std::uint8_t back) {
    control.back = back;
    return control;
}
constexpr ControlDef Timer(std::string_view name, int interval_ms) {
    return {.name = name, .kind = ControlKind::Timer, .interval_ms = interval_ms};
}
// A timer whose handler reads nothing but controls and only writes them: its ticks that change
// nothing may run late.
constexpr ControlDef ReadsOnlyControls(ControlDef timer) {
    timer.reads_only_controls = true;
    return timer;
}

}  // namespace gt::controls
