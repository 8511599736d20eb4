// Drawing the toolkit's state into the 80 x 25 cell grid.
#include <algorithm>

#include "toolkit/cp437.hpp"
#include "toolkit/forms.hpp"
#include "toolkit/layout.hpp"

namespace gt {
namespace {

constexpr std::uint8_t kFrameBack = kBlue;  // solid frames: blanks in a colour of their own
constexpr std::uint8_t kTitleFore = kWhite;

struct BoxGlyphs {
    char32_t tl, tr, bl, br, h, v;
};
constexpr BoxGlyphs kSingle{U'┌', U'┐', U'└', U'┘', U'─', U'│'};
constexpr BoxGlyphs kDouble{U'╔', U'╗', U'╚', U'╝', U'═', U'║'};

void DrawBox(Grid& g, const Rect& r, const BoxGlyphs& b, std::uint8_t fore, std::uint8_t back) {
    if (r.height < 2 || r.width < 2) return;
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
    if (cap.accessPos >= 0 && cap.accessPos < width) {
        g.Put(row, col + cap.accessPos,
              Cp437ToUnicode(static_cast<unsigned char>(cap.text[cap.accessPos])),
              AccessColour(back), back);
    }
}

void DrawScrollBar(Grid& g, int row, int col, int height, int first, int shown, int total,
                   std::uint8_t fore, std::uint8_t back) {
    if (height < 2) return;
    g.Put(row, col, U'▲', fore, back);
    g.Put(row + height - 1, col, U'▼', fore, back);
    const int track = height - 2;
    for (int i = 0; i < track; ++i) g.Put(row + 1 + i, col, U'░', fore, back);
    if (track <= 0 || total <= shown) return;
    const int maxFirst = total - shown;
    const int thumb = maxFirst == 0 ? 0 : (first * (track - 1) + maxFirst / 2) / maxFirst;
    g.Put(row + 1 + std::clamp(thumb, 0, track - 1), col, U'█', fore, back);
}

// Centred or left-aligned word-wrapped text; only the cells that hold text are drawn, so a
// label over another control's border leaves the rest of the border in place.
void DrawLabel(Grid& g, const Rect& r, const Control& c, std::uint8_t back) {
    const ControlDef& d = *c.def;
    Rect area = r;
    if (d.border == Border::Single) {
        DrawBox(g, r, kSingle, c.fore, back);
        area = InnerRect(r, true);
    }
    if (d.back != kLightGrey)
        g.Fill(area.row, area.col, area.height, area.width, U' ', c.fore, back);
    const std::vector<LineSpan> lines = WrapText(c.text, area.width);
    for (int i = 0; i < static_cast<int>(lines.size()) && i < area.height; ++i) {
        std::string_view line = std::string_view(c.text).substr(lines[i].start, lines[i].length);
        while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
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

}  // namespace

const Grid& Forms::Render() {
    Grid& g = grid_;
    g.SetClip(CellArea{});
    g.Clear(kLightGrey, kBlack);

    if (error_) {
        // The report stands alone on a cleared screen, as on return to the system.
        g.PutText(0, 0, error_->Text(), kLightGrey, kBlack);
        g.PutText(1, 0, "Press any key to return to system", kLightGrey, kBlack);
        return g;
    }
    DrawScreen();
    return g;
}

void Forms::RenderArea(const CellArea& area) {
    // The same drawing as Render, confined to the area: inside it every cell gets the writes a
    // whole render would give it, in the same order; outside it nothing changes. Steps that
    // cannot reach the area are skipped.
    Grid& g = grid_;
    g.SetClip(area);
    const LoadedScreen* s = VisibleScreenState();
    // The cursor is placed by the focused control. When that lies outside the area, neither it
    // nor the menu and message box changed (those redraw everything), so its cursor stands.
    const Control* focused = s != nullptr && s->focus >= 0 ? &s->controls[s->focus] : nullptr;
    if (focused == nullptr || !focused->visible ||
        CellsOf(ScreenRect(*s->def, *focused->def)).Overlaps(area)) {
        g.cursor = Cursor{};
    }
    // The desktop shows only where the window does not cover.
    if (s == nullptr || !CellsOf(WindowRect(*s->def)).Contains(area)) {
        g.Fill(area.top, area.left, area.bottom - area.top, area.right - area.left, U' ',
               kLightGrey, kBlack);
    }
    DrawScreen();
    g.SetClip(CellArea{});
}

const LoadedScreen* Forms::VisibleScreenState() const {
    const LoadedScreen* s = nullptr;
    for (const auto& [name, ls] : loaded_) {
        if (ls->visible) s = ls.get();
    }
    return s;
}

void Forms::DrawScreen() {
    Grid& g = grid_;
    const CellArea clip = g.clip();
    const LoadedScreen* s = VisibleScreenState();
    if (s == nullptr) return;
    const ScreenDef& def = *s->def;
    const Rect w = WindowRect(def);
    const std::uint8_t back = kLightGrey;

    // Frame and title.
    if (def.frame == FrameStyle::Solid) {
        const Rect inside{w.row + 1, w.col + 1, w.height - 2, w.width - 2};
        // Inside the frame the client fill covers the frame fill.
        if (!CellsOf(inside).Contains(clip)) {
            g.Fill(w.row, w.col, w.height, w.width, U' ', kTitleFore, kFrameBack);
        }
        g.Fill(inside.row, inside.col, inside.height, inside.width, U' ', kBlack, back);
        const int tcol = w.col + (w.width - static_cast<int>(def.title.size())) / 2;
        g.PutText(w.row, tcol, def.title, kTitleFore, kFrameBack);
    } else {
        g.Fill(w.row, w.col, w.height, w.width, U' ', kBlack, back);
        DrawBox(g, w, kSingle, kBlack, back);
        g.PutText(w.row, w.col + kControlBoxCol, "[\xF0]", kBlack, back);  // control-menu box
        g.PutText(w.row, w.col + w.width - 7, def.maximised ? "[\x1F][\x12]" : "[\x1F][\x1E]",
                  kBlack, back);
        const std::string title = " " + std::string(def.title) + " ";
        g.PutText(w.row, w.col + (w.width - static_cast<int>(title.size())) / 2, title, kBlack,
                  back);
    }

    // Menu bar.
    const bool barActive = menu_.has_value() && !menu_->path.empty() && menu_->path[0] >= 0;
    if (const int row = MenuBarRow(def);
        !def.menu.empty() && row >= clip.top && row < clip.bottom) {
        const std::vector<TitleSpan> spans = MenuBarLayout(def);
        for (std::size_t t = 0; t < def.menu.size(); ++t) {
            const bool lit = barActive && menu_->path[0] == static_cast<int>(t);
            const std::uint8_t tf = lit ? kWhite : kBlack;
            const std::uint8_t tb = lit ? std::uint8_t{kBlack} : back;
            g.Fill(row, spans[t].col, 1, spans[t].width, U' ', tf, tb);
            PutCaption(g, row, spans[t].col + 1, ParseCaption(def.menu[t].caption), tf, tb,
                       spans[t].width - 2);
        }
    }

    // Controls in layout order; labels last, so that a caption on a border shows.
    const bool modal = menu_.has_value() || box_.has_value();
    const bool partial = !(clip == CellArea{});
    for (const DrawItem& item : s->drawOrder) {
        if (partial && !item.cells.Overlaps(clip)) continue;
        const Control& c = s->controls[item.control];
        if (!c.visible) continue;
        const ControlDef& d = *c.def;
        const Rect r{item.cells.top, item.cells.left, d.rect.height, d.rect.width};
        const bool focused = s->focus == item.control;
        const std::uint8_t cb = d.back;
        switch (d.kind) {
            case ControlKind::Label:
                DrawLabel(g, r, c, cb);
                break;
            case ControlKind::Button: {
                g.Fill(r.row, r.col, r.height, r.width, U' ', c.fore, cb);
                DrawBox(g, r, focused ? kDouble : kSingle, focused ? std::uint8_t{kWhite} : c.fore,
                        cb);
                const Caption cap = ParseCaption(c.text);
                const int inner = r.width - 2;
                const int len = std::min(inner, static_cast<int>(cap.text.size()));
                PutCaption(g, r.row + r.height / 2, r.col + 1 + (inner - len) / 2, cap,
                           focused ? std::uint8_t{kWhite} : c.fore, cb, inner);
                break;
            }
            case ControlKind::ListBox: {
                const Rect in = InnerRect(r, true);
                g.Fill(r.row, r.col, r.height, r.width, U' ', c.fore, cb);
                DrawBox(g, r, focused ? kDouble : kSingle, c.fore, cb);
                const bool bar = ListHasScrollBar(c);
                const int textWidth = in.width - (bar ? 1 : 0);
                for (int row = 0; row < in.height; ++row) {
                    const int item = c.top + row;
                    if (item >= static_cast<int>(c.items.size())) break;
                    std::uint8_t f = c.fore, b = cb;
                    if (item == c.selected) {
                        f = kWhite;
                        b = focused ? kBlue : kDarkGrey;
                        g.Fill(in.row + row, in.col, 1, textWidth, U' ', f, b);
                    }
                    g.PutText(in.row + row, in.col, c.items[item], f, b, textWidth);
                }
                if (bar) {
                    DrawScrollBar(g, in.row, in.col + in.width - 1, in.height, c.top, in.height,
                                  static_cast<int>(c.items.size()), c.fore, cb);
                }
                break;
            }
            case ControlKind::TextField: {
                const bool boxed = IsBoxed(d);
                const Rect in = InnerRect(r, boxed);
                g.Fill(r.row, r.col, r.height, r.width, U' ', c.fore, cb);
                if (boxed) DrawBox(g, r, kSingle, kBlack, cb);
                const int width = TextAreaWidth(c);
                if (d.multiLine) {
                    const std::vector<LineSpan> lines = WrapText(c.text, width);
                    for (int row = 0; row < in.height; ++row) {
                        const int line = c.top + row;
                        if (line >= static_cast<int>(lines.size())) break;
                        g.PutText(
                            in.row + row, in.col,
                            std::string_view(c.text).substr(lines[line].start, lines[line].length),
                            c.fore, cb, width);
                    }
                    if (d.vScroll) {
                        DrawScrollBar(g, in.row, in.col + in.width - 1, in.height, c.top, in.height,
                                      static_cast<int>(lines.size()), kBlack, cb);
                    }
                    if (focused && !modal) {
                        int line = 0;
                        for (std::size_t k = 0; k < lines.size(); ++k) {
                            if (lines[k].start <= c.caret) line = static_cast<int>(k);
                        }
                        const int crow = line - c.top;
                        if (crow >= 0 && crow < in.height) {
                            const int ccol = static_cast<int>(c.caret - lines[line].start);
                            g.cursor =
                                Cursor{true, in.row + crow, in.col + std::min(ccol, width - 1)};
                        }
                    }
                } else {
                    const std::string_view text(c.text);
                    const auto from = static_cast<std::size_t>(c.scroll);
                    if (from < text.size()) {
                        g.PutText(in.row + (in.height - 1) / 2, in.col, text.substr(from), c.fore,
                                  cb, width);
                    }
                    if (focused && !modal) {
                        const int ccol = static_cast<int>(c.caret) - c.scroll;
                        g.cursor = Cursor{true, in.row + (in.height - 1) / 2,
                                          in.col + std::clamp(ccol, 0, width - 1)};
                    }
                }
                break;
            }
            case ControlKind::Timer:
                break;
        }
    }

    // An open menu: its drop-down boxes, outermost first.
    if (menu_ && menu_->dropped) {
        const std::vector<int>& path = menu_->path;
        for (std::size_t level = 1; level < path.size(); ++level) {
            const std::vector<MenuDef>* items = MenuLevel(level);
            if (items == nullptr) break;
            const Rect r = path[0] < 0 ? ControlMenuRect(def) : DropDownRect(def, path, level);
            if (!CellsOf(r).Overlaps(clip)) continue;
            g.Fill(r.row, r.col, r.height, r.width, U' ', kBlack, back);
            DrawBox(g, r, kSingle, kBlack, back);
            for (std::size_t i = 0; i < items->size(); ++i) {
                const bool lit = path[level] == static_cast<int>(i);
                const std::uint8_t f = lit ? kWhite : kBlack;
                const std::uint8_t b = lit ? std::uint8_t{kBlack} : back;
                const int row = r.row + 1 + static_cast<int>(i);
                g.Fill(row, r.col + 1, 1, r.width - 2, U' ', f, b);
                PutCaption(g, row, r.col + 2, ParseCaption((*items)[i].caption), f, b, r.width - 4);
                if (!(*items)[i].items.empty()) g.Put(row, r.col + r.width - 3, U'►', f, b);
            }
        }
    }

    // A message box above everything.
    if (box_ && CellsOf(MessageBoxRect(*box_)).Overlaps(clip)) {
        const Rect r = MessageBoxRect(*box_);
        g.Fill(r.row, r.col, r.height, r.width, U' ', kBlack, back);
        DrawBox(g, r, kDouble, kBlack, back);
        const std::string title = " " + box_->title + " ";
        g.PutText(r.row, r.col + (r.width - static_cast<int>(title.size())) / 2, title, kBlack,
                  back);
        for (std::size_t i = 0; i < box_->lines.size(); ++i) {
            g.PutText(r.row + 2 + static_cast<int>(i), r.col + 2, box_->lines[i], kBlack, back,
                      r.width - 4);
        }
        const Rect b = MessageBoxButton(*box_);
        DrawBox(g, b, kDouble, kWhite, back);
        g.PutText(b.row + 1, b.col + 3, "OK", kWhite, back);
        g.cursor = Cursor{};
    }
    if (modal) g.cursor = Cursor{};
}

}  // namespace gt
