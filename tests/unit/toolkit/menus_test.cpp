// What a key does to an open menu, and a screen that hides itself under its own open menu.
#include "toolkit/menus.hpp"

#include <gtest/gtest.h>

#include "tests/unit/screens/harness.hpp"
#include "tests/unit/toolkit/parts_screen.hpp"

namespace gt::test {
namespace {

TEST(Menus, KeysOnAScreenWithoutTitlesCloseTheMenu) {
    const ScreenDef bare{.name = "Bare", .window = {0, 0, 25, 80}};
    for (const Key k : {Key::Left, Key::Right, Key::Down, Key::Enter}) {
        MenuState bar = MenuState::BarActive();
        EXPECT_TRUE(MenuKey(bare, bar, KeyOf(k)).close);
        MenuState dropped = MenuState::Title(0);
        EXPECT_TRUE(MenuKey(bare, dropped, KeyOf(k)).close);
    }
}

TEST(Menus, AScreenHiddenByItsTimerUnderItsOpenMenuClosesTheMenuAndEndsTheProgram) {
    PartsRig r;
    r.forms.Dispatch(KeyOf(Key::F10));
    ASSERT_TRUE(r.forms.MenuOpen());
    g_vanish = true;
    r.forms.Tick();  // the timer hides the only screen while its menu is open
    EXPECT_FALSE(r.forms.MenuOpen());
    EXPECT_EQ(r.forms.VisibleScreen(), "");
    // Nothing is left on show, so the program has ended as it does after a key.
    EXPECT_TRUE(r.forms.Ended());
    EXPECT_EQ(r.forms.ExitStatus(), 0);
    r.forms.Dispatch(KeyOf(Key::Left));  // once divided by the number of titles, 0
    EXPECT_FALSE(r.forms.Error().has_value());
}

}  // namespace
}  // namespace gt::test
