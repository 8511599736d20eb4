#include "toolkit/render.hpp"

#include <algorithm>

#include "base/cp437.hpp"
#include "toolkit/layout.hpp"
#include "toolkit/menus.hpp"
#include "toolkit/text_edit.hpp"

namespace gt {
namespace {

constexpr std::uint8_t kFrameBack = kBlue;  // solid frames: blanks in a colour of their own
constexpr std::uint8_t kTitleFore = kWhite;

// One glyph per corner, but a single horizontal and a single vertical one, because DrawBox uses
// the same glyph for opposite sides. The tables below are filled by position, so the order of the
// fields matters.
struct BoxGlyphs {
    char32_t tl, tr, bl, br, h, v;
};
constexpr BoxGlyphs kSingle{U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr BoxGlyphs kDouble{U'╔', U'╗', U'╚', U'╝', U'═', U'║'};

// Writes the outline and leaves the inside alone; a caller that wants a plain interior fills it
// first.
void DrawBox(Grid& g, const Rect& r, const BoxGlyphs& b, std::uint8_t fore, std::uint8_t back) {
    // With fewer than two rows or columns, opposite sides would share cells and the side lengths
    // below would turn negative.
    if (r.height < 2 || r.width < 2) return;
    // These are the last cells of the box, not one past it: column 5 with width 10 gives a right
    // edge of 14, and the horizontal sides fill the 8 cells from 6 to 13.
    const int bottom = r.row + r.height - 1;
    const int right = r.col + r.width - 1;
    // The four sides and the corners are distinct cells.
    g.Fill(r.row, r.col + 1, 1, r.width - 2, b.h, fore, back);
    g.Fill(bottom, r.col + 1, 1, r.width - 2, b.h, fore, back);
    g.Fill(r.row + 1, r.col, r.height - 2, 1, b.v, fore, back);
    g.Fill(r.row + 1, right, r.height - 2, 1, b.v, fore, back);
    g.Put(r.row, r.col, b.tl, fore, back);
    g.Put(r.row, right, b.tr, fore, back);
    g.Put(bottom, r.col, b.bl, fore, back);
    g.Put(bottom, right, b.br, fore, back);
}

// The colour that makes an access key stand out on a given background.
std::uint8_t AccessColour(std::uint8_t back) {
    // Red is in the yellow group because a red key on a red background would vanish. Backgrounds
    // not listed, such as the light grey of the window, get red.
    switch (back) {
        case kBlack:
        case kBlue:
        case kGreen:
        case kRed:
        case kMagenta:
        case kBrown:
        case kDarkGrey:
            return kYellow;
        default:
            return kRed;
    }
}

// A caption with its access key highlighted.
void PutCaption(Grid& g, int row, int col, const Caption& cap, std::uint8_t fore, std::uint8_t back,
                int width) {
    g.PutText(row, col, cap.text, fore, back, width);
    if (cap.access_pos >= 0 && cap.access_pos < width) {
        g.Put(row, col + cap.access_pos,
              Cp437ToUnicode(static_cast<unsigned char>(cap.text[cap.access_pos])),
              AccessColour(back), back);
    }
}

void DrawScrollBar(Grid& g, const Rect& bar, int first, int shown, int total, std::uint8_t fore,
                   std::uint8_t back) {
    // The two arrows need a cell each; a shorter bar is left undrawn.
    if (bar.height < 2) return;
    g.Put(bar.row, bar.col, U'▲', fore, back);
    g.Put(bar.row + bar.height - 1, bar.col, U'▼', fore, back);
    // What remains between the arrows: a bar of height 10 has a track of 8 cells, one of height 2
    // has none and the loop draws nothing.
    const int track = bar.height - 2;
    for (int i = 0; i < track; ++i) g.Put(bar.row + 1 + i, bar.col, U'░', fore, back);
    // A negative cell means that there is no thumb to show, and the bar keeps its bare track. The
    // thumb is written after the track because it replaces one of its cells.
    const int thumb = ThumbCell(track, first, shown, total);
    if (thumb < 0) return;
    char32_t glyph = U'█';
    if (track == 1) {
        // A track of one cell shows the ends by half a cell: at the top, at the end, between.
        glyph = first <= 0 ? U'▀' : first >= total - shown ? U'▄' : U'█';
    }
    g.Put(bar.row + 1 + thumb, bar.col, glyph, fore, back);
}

// Centred or left-aligned word-wrapped text; only the cells that hold text are drawn, so a
// label over another control's border leaves the rest of the border in place.
void DrawLabel(Grid& g, const Rect& r, const Control& c, std::uint8_t back) {
    const ControlDef& d = *c.def;
    Rect area = r;
    // A border costs the label its outer cells, so the text is wrapped and placed in the smaller
    // inner area.
    if (d.border == Border::Single) {
        DrawBox(g, r, kSingle, c.fore, back);
        area = InnerRect(r, true);
    }
    // Light grey is what the window is already filled with, so such a label needs no fill.
    // Skipping it is what keeps the border of another control visible beside the caption.
    if (d.back != kLightGrey)
        g.Fill(area.row, area.col, area.height, area.width, U' ', c.fore, back);
    // Lines that do not fit the height of the area are dropped by the loop condition.
    const std::vector<LineSpan> lines = WrapText(c.text, area.width);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < area.height; ++i) {
        std::string_view line = std::string_view(c.text).substr(lines[i].start, lines[i].length);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
        // Leading blanks count when the line is centred but are not written. A line of two blanks
        // and "ab" in an area 10 wide starts at (10 - 4) / 2 = 3, and its letters go to offset 5.
        std::size_t lead = 0;
        while (lead < line.size() && line[lead] == ' ') ++lead;
        int col = area.col;
        if (d.align == Align::Centre) {
            col += (area.width - static_cast<int>(line.size())) / 2;
        }
        g.PutText(area.row + i, col + static_cast<int>(lead), line.substr(lead), c.fore, back,
                  area.width);
    }
}

void DrawFrame(Grid& g, const ScreenDef& def) {
    const Rect w = WindowRect(def);
    if (def.frame == FrameStyle::Solid) {
        // The solid frame is one cell thick on each side, and the rest is the client area.
        const Rect inside{w.row + 1, w.col + 1, w.height - 2, w.width - 2};
        // Inside the frame the client fill covers the frame fill.
        if (!CellsOf(inside).Contains(g.clip())) {
            g.Fill(w.row, w.col, w.height, w.width, U' ', kTitleFore, kFrameBack);
        }
        g.Fill(inside.row, inside.col, inside.height, inside.width, U' ', kBlack, kLightGrey);
        // The spare width is halved and rounded down: an 11-character title in a window 80 wide
        // starts 34 cells in.
        const int tcol = w.col + (w.width - static_cast<int>(def.title.size())) / 2;
        g.PutText(w.row, tcol, def.title, kTitleFore, kFrameBack);
        return;
    }
    // The other frame style has a line border on the window's own grey. The control box, the size
    // boxes and the title are written after the border because they replace parts of its cells.
    g.Fill(w.row, w.col, w.height, w.width, U' ', kBlack, kLightGrey);
    DrawBox(g, w, kSingle, kBlack, kLightGrey);
    const Rect box = ControlBoxRect(def);
    g.PutText(box.row, box.col, "[\xF0]", kBlack, kLightGrey);
    const Rect sizes = SizeBoxesRect(def);
    // The second box shows a different glyph when the window is maximised. Both strings are six
    // characters long, so they take the same cells.
    g.PutText(sizes.row, sizes.col, def.maximised ? "[\x1F][\x12]" : "[\x1F][\x1E]", kBlack,
              kLightGrey);
    // The blanks on either side break the border line, so that the title does not touch it.
    const std::string title = " " + std::string(def.title) + " ";
    g.PutText(w.row, w.col + (w.width - static_cast<int>(title.size())) / 2, title, kBlack,
              kLightGrey);
}

void DrawMenuBar(Grid& g, const ScreenDef& def, const MenuState* menu) {
    const int row = MenuBarRow(def);
    if (def.menu.empty() || row < g.clip().top || row >= g.clip().bottom) return;
    const bool bar_active = menu != nullptr && !menu->path.empty() && !menu->IsControlMenu();
    const std::vector<TitleSpan> spans = MenuBarLayout(def);
    for (std::size_t t = 0; t < def.menu.size(); ++t) {
        const bool lit = bar_active && menu->path[0] == static_cast<int>(t);
        const std::uint8_t tf = lit ? kWhite : kBlack;
        const std::uint8_t tb = lit ? kBlack : kLightGrey;
        g.Fill(row, spans[t].col, 1, spans[t].width, U' ', tf, tb);
        PutCaption(g, row, spans[t].col + 1, ParseCaption(def.menu[t].caption), tf, tb,
                   spans[t].width - 2);
    }
}

void DrawButton(Grid& g, const Rect& r, const Control& c, bool focused) {
    // Focus shows in two ways: a white caption and outline here, and a double outline instead of a
    // single one below.
    const std::uint8_t fore = focused ? std::uint8_t{kWhite} : c.fore;
    g.Fill(r.row, r.col, r.height, r.width, U' ', c.fore, c.def->back);
    DrawBox(g, r, focused ? kDouble : kSingle, fore, c.def->back);
    const Caption cap = ParseCaption(c.text);
    const int inner = r.width - 2;
    // The length is capped so that a long caption starts at the left edge instead of at a negative
    // offset. For a button 14 wide, inner is 12; "Cancel" takes 6, so it starts 3 cells inside the
    // border.
    const int len = std::min(inner, static_cast<int>(cap.text.size()));
    PutCaption(g, r.row + r.height / 2, r.col + 1 + (inner - len) / 2, cap, fore, c.def->back,
               inner);
}

void DrawList(Grid& g, const Rect& r, const Control& c, bool focused) {
    const std::uint8_t cb = c.def->back;
    const Rect in = InnerRect(r, true);
    g.Fill(r.row, r.col, r.height, r.width, U' ', c.fore, cb);
    DrawBox(g, r, focused ? kDouble : kSingle, c.fore, cb);
    const bool bar = HasScrollBar(c);
    const int text_width = in.width - (bar ? 1 : 0);
    for (int row = 0; row < in.height; ++row) {
        const int item = c.top + row;
        if (item >= static_cast<int>(c.items.size())) break;
        std::uint8_t f = c.fore, b = cb;
        if (item == c.selected) {
            f = kWhite;
            b = focused ? kBlue : kDarkGrey;
            g.Fill(in.row + row, in.col, 1, text_width, U' ', f, b);
        }
        g.PutText(in.row + row, in.col, c.items[item], f, b, text_width);
    }
    if (bar) {
        DrawScrollBar(g, ScrollBarRect(in), c.top, in.height, static_cast<int>(c.items.size()),
                      c.fore, cb);
    }
}

// The text cursor stands only in the focused field, and not while a menu or box is open.
void DrawMultiLineText(Grid& g, const Rect& in, const Control& c, bool cursor) {
    // Routing wraps at this same width when it works out top and caret lines. If the two widths
    // differed, the view and the cursor would be off by lines.
    const int width = TextAreaWidth(c);
    const std::vector<LineSpan> lines = WrapText(c.text, width);
    for (int row = 0; row < in.height; ++row) {
        const int line = c.top + row;
        if (line >= static_cast<int>(lines.size())) break;
        g.PutText(in.row + row, in.col,
                  std::string_view(c.text).substr(lines[line].start, lines[line].length), c.fore,
                  c.def->back, width);
    }
    if (HasScrollBar(c)) {
        DrawScrollBar(g, ScrollBarRect(in), c.top, in.height, static_cast<int>(lines.size()),
                      kBlack, c.def->back);
    }
    if (!cursor) return;
    const int line = LineOfCaret(lines, c.caret);
    // The caret's line relative to the first line shown. A caret scrolled out of view gets no
    // cursor.
    const int crow = line - c.top;
    if (crow >= 0 && crow < in.height) {
        const int ccol = static_cast<int>(c.caret - lines[line].start);
        // A caret behind the last character of a full line would stand one cell past the field: at
        // width 20, offset 20 is pulled back to 19.
        g.cursor = Cursor{true, in.row + crow, in.col + std::min(ccol, width - 1)};
    }
}

void DrawSingleLineText(Grid& g, const Rect& in, const Control& c, bool cursor) {
    const int width = TextAreaWidth(c);
    // The middle row, or the upper of the two middle ones: an inner height of 3 gives row 1, and 2
    // gives row 0.
    const int row = in.row + (in.height - 1) / 2;
    const std::string_view text(c.text);
    const auto from = static_cast<std::size_t>(c.scroll);
    // The test also protects substr, which throws when the start lies beyond the end of the text.
    if (from < text.size()) g.PutText(row, in.col, text.substr(from), c.fore, c.def->back, width);
    if (cursor) {
        // The caret counts from the start of the text, the cell from the first character shown:
        // caret 25 with scroll 10 stands at offset 15.
        const int ccol = static_cast<int>(c.caret) - c.scroll;
        g.cursor = Cursor{true, row, in.col + std::clamp(ccol, 0, width - 1)};
    }
}

void DrawTextField(Grid& g, const Rect& r, const Control& c, bool cursor) {
    const bool boxed = IsBoxed(*c.def);
    g.Fill(r.row, r.col, r.height, r.width, U' ', c.fore, c.def->back);
    if (boxed) DrawBox(g, r, kSingle, kBlack, c.def->back);
    const Rect in = InnerRect(r, boxed);
    if (c.def->multi_line) {
        DrawMultiLineText(g, in, c, cursor);
    } else {
        DrawSingleLineText(g, in, c, cursor);
    }
}

// Controls in layout order; labels last, so that a caption on a border shows.
void DrawControls(Grid& g, const LoadedScreen& s, bool modal) {
    const CellArea clip = g.clip();
    const bool partial = !(clip == CellArea{});
    for (const DrawItem& item : s.draw_order) {
        if (partial && !item.cells.Overlaps(clip)) continue;
        const Control& c = s.controls[item.control];
        if (!c.visible) continue;
        const Rect r{item.cells.top, item.cells.left, c.def->rect.height, c.def->rect.width};
        const bool focused = s.focus == item.control;
        switch (c.def->kind) {
            case ControlKind::Label:
                DrawLabel(g, r, c, c.def->back);
                break;
            case ControlKind::Button:
                DrawButton(g, r, c, focused);
                break;
            case ControlKind::ListBox:
                DrawList(g, r, c, focused);
                break;
            case ControlKind::TextField:
                DrawTextField(g, r, c, focused && !modal);
                break;
            case ControlKind::Timer:
                break;
        }
    }
}

// An open menu: its drop-down boxes, outermost first.
void DrawMenuBoxes(Grid& g, const ScreenDef& def, const MenuState& menu) {
    const std::vector<int>& path = menu.path;
    // Entry 0 of the path belongs to the bar, so boxes start at level 1, and path[level] is the
    // highlighted entry of that box. A path of 2, 1, 0 draws two boxes, with entry 1 lit in the
    // first and entry 0 in the second.
    for (std::size_t level = 1; level < path.size(); ++level) {
        const std::vector<MenuDef>* items = MenuItems(def, menu, level);
        if (items == nullptr) break;
        const Rect r = MenuBoxRect(def, menu, level);
        // This goes on to the next level instead of stopping, because a deeper box can reach into
        // the area when its parent does not.
        if (!CellsOf(r).Overlaps(g.clip())) continue;
        g.Fill(r.row, r.col, r.height, r.width, U' ', kBlack, kLightGrey);
        DrawBox(g, r, kSingle, kBlack, kLightGrey);
        for (std::size_t i = 0; i < items->size(); ++i) {
            const bool lit = path[level] == static_cast<int>(i);
            const std::uint8_t f = lit ? kWhite : kBlack;
            const std::uint8_t b = lit ? kBlack : kLightGrey;
            const int row = r.row + 1 + static_cast<int>(i);
            g.Fill(row, r.col + 1, 1, r.width - 2, U' ', f, b);
            PutCaption(g, row, r.col + 2, ParseCaption((*items)[i].caption), f, b, r.width - 4);
            // The submenu marker is written after the caption because it takes the caption's last
            // cell: in a box 20 wide, the caption has offsets 2 to 17 and the marker stands at 17.
            if (!(*items)[i].items.empty()) g.Put(row, r.col + r.width - 3, U'►', f, b);
        }
    }
}

void DrawMessageBox(Grid& g, const MessageBoxState& box) {
    const Rect r = MessageBoxRect(box);
    if (!CellsOf(r).Overlaps(g.clip())) return;
    g.Fill(r.row, r.col, r.height, r.width, U' ', kBlack, kLightGrey);
    DrawBox(g, r, kDouble, kBlack, kLightGrey);
    const std::string title = " " + box.title + " ";
    g.PutText(r.row, r.col + (r.width - static_cast<int>(title.size())) / 2, title, kBlack,
              kLightGrey);
    // The text starts two rows below the top edge, and the width leaves out the border and one
    // blank on each side.
    for (std::size_t i = 0; i < box.lines.size(); ++i) {
        g.PutText(r.row + 2 + static_cast<int>(i), r.col + 2, box.lines[i], kBlack, kLightGrey,
                  r.width - 4);
    }
    const Rect b = MessageBoxButton(box);
    // The outline is enough here, since the box's own fill has already made the inside grey.
    DrawBox(g, b, kDouble, kWhite, kLightGrey);
    g.PutText(b.row + 1, b.col + 3, "OK", kWhite, kLightGrey);
}

// The visible screen and what stands above it, under the grid's clip.
void DrawScreen(Grid& g, const ScreenView& view) {
    const LoadedScreen* s = view.screen;
    if (s == nullptr) return;
    const ScreenDef& def = *s->def;
    const bool modal = view.menu != nullptr || view.box != nullptr;
    DrawFrame(g, def);
    DrawMenuBar(g, def, view.menu);
    DrawControls(g, *s, modal);
    // A menu bar can be active without a box hanging from it; then just the lit title shows.
    if (view.menu != nullptr && view.menu->dropped) DrawMenuBoxes(g, def, *view.menu);
    if (view.box != nullptr) DrawMessageBox(g, *view.box);
    // The fields set no cursor while modal, but the grid may still hold one from an earlier
    // render, so it is blanked here.
    if (modal) g.cursor = Cursor{};
}

}  // namespace

void RenderView(const ScreenView& view, Grid& g) {
    // The clip goes first, so that an area left in the grid cannot confine the drawing that
    // follows.
    g.SetClip(CellArea{});
    g.Clear(kLightGrey, kBlack);
    // RenderViewArea does not look at view.error, so an error report has to be shown through this
    // function.
    if (view.error != nullptr) {
        // The report stands alone on a cleared screen, as on return to the system.
        g.PutText(0, 0, view.error->Text(), kLightGrey, kBlack);
        g.PutText(1, 0, "Press any key to return to system", kLightGrey, kBlack);
        return;
    }
    DrawScreen(g, view);
}

// The grid must already hold an earlier render, and the area must cover whatever changed since,
// because the cells outside it are left as they are.
void RenderViewArea(const ScreenView& view, const CellArea& area, Grid& g) {
    g.SetClip(area);
    const LoadedScreen* s = view.screen;
    // The cursor is placed by the focused control. When that lies outside the area, neither it
    // nor the menu and message box changed (those redraw everything), so its cursor stands.
    const Control* focused = s != nullptr && s->focus >= 0 ? &s->controls[s->focus] : nullptr;
    // Without a visible focused control nothing will place a cursor, so an old one has to go. When
    // the focused control overlaps the area it is drawn again, and a text field then sets the
    // cursor anew.
    if (focused == nullptr || !focused->visible ||
        CellsOf(ScreenRect(*s->def, *focused->def)).Overlaps(area)) {
        g.cursor = Cursor{};
    }
    // The desktop shows only where the window does not cover.
    if (s == nullptr || !CellsOf(WindowRect(*s->def)).Contains(area)) {
        g.Fill(area.top, area.left, area.bottom - area.top, area.right - area.left, U' ',
               kLightGrey, kBlack);
    }
    DrawScreen(g, view);
    // The clip is lifted again, so that later writes to the grid are not held to this area.
    g.SetClip(CellArea{});
}

}  // namespace gt
