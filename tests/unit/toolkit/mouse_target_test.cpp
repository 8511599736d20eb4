// What lies under the pointer, held against what is drawn there.
#include "toolkit/mouse_target.hpp"

#include <gtest/gtest.h>

#include "tests/unit/screens/harness.hpp"
#include "tests/unit/toolkit/parts_screen.hpp"
#include "toolkit/layout.hpp"

namespace gt::test {
namespace {

TEST(MouseTarget, TheTitleBarBoxesAreWhereTheyAreDrawn) {
    PartsRig r;
    const Grid& g = r.forms.Render();
    const int row = WindowRect(PartsScreen()).row;
    std::u32string control_box, size_boxes;
    for (int col = 0; col < kScreenCols; ++col) {
        const TargetKind kind = TargetAt(r.Screen(), row, col).kind;
        if (kind == TargetKind::ControlMenuBox) control_box += g.at(row, col).glyph;
        if (kind == TargetKind::SizeBoxes) size_boxes += g.at(row, col).glyph;
    }
    EXPECT_EQ(control_box, U"[≡]");
    EXPECT_EQ(size_boxes, U"[▼][▲]");
}

TEST(MouseTarget, ScrollBarPartsAreWhereTheirGlyphsAreDrawn) {
    PartsRig r;
    const Grid& g = r.forms.Render();
    for (const std::string_view name : {"Short", "Tall", "Notes"}) {
        const Rect bar = ScrollBarRect(r.Inner(name));
        for (int row = bar.row; row < bar.row + bar.height; ++row) {
            const char32_t glyph = g.at(row, bar.col).glyph;
            const ScrollPart part = TargetAt(r.Screen(), row, bar.col).bar;
            EXPECT_EQ(part == ScrollPart::LineUp, glyph == U'▲') << name << " row " << row;
            EXPECT_EQ(part == ScrollPart::LineDown, glyph == U'▼') << name << " row " << row;
            EXPECT_NE(part, ScrollPart::None) << name << " row " << row;
        }
        // The column left of the bar is the control's text, not its bar.
        EXPECT_EQ(TargetAt(r.Screen(), bar.row, bar.col - 1).bar, ScrollPart::None) << name;
    }
}

TEST(MouseTarget, AClickOnAListRowSelectsTheItemDrawnThere) {
    PartsRig r;
    r.forms.Dispatch(MouseEvent{MouseButton::WheelDown, r.Inner("Tall").row, r.Inner("Tall").col});
    const Rect in = r.Inner("Tall");
    const std::string drawn = [&] {
        const Grid& g = r.forms.Render();
        std::string text;
        for (int col = in.col; col < in.col + 6; ++col)
            text += static_cast<char>(g.at(in.row + 2, col).glyph);
        return text;
    }();
    r.forms.Dispatch(MouseEvent{MouseButton::Left, in.row + 2, in.col + 1});
    const int sel = r.forms.ListSelection("Parts", "Tall");
    EXPECT_EQ(sel, 5);  // three down by the wheel, then the third row
    EXPECT_EQ(r.forms.ListItemText("Parts", "Tall", sel).substr(0, 6), drawn);
}

}  // namespace
}  // namespace gt::test
