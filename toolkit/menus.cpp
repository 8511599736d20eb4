/*
 * Moves an open menu from state to state as keys and clicks arrive. The state is a path of
 * indices: the first picks the bar title, the last is the current entry of the deepest open box,
 * and those between are the entries whose submenus are open. MenuKey works on the deepest box, or
 * hands over to BarKey while nothing has dropped down; MenuClick searches the boxes from the
 * deepest outwards. Both change the MenuState in place and run no command themselves, but return
 * the chosen item in a MenuOutcome.
 */
#include "toolkit/menus.hpp"

#include "toolkit/layout.hpp"

namespace gt {
namespace {

// Static, because MenuItems and MenuOutcome hand out pointers into it that must outlive the call.
const MenuDef& ControlMenuDef() {
    static const MenuDef menu{"", "", {MenuDef{kControlClose, "&Close", {}}}};
    return menu;
}

int TitleCount(const ScreenDef& def, const MenuState& menu) {
    // The control menu counts as one title, so that MenuKey does not close it at once on a screen
    // without a menu bar.
    return menu.IsControlMenu() ? 1 : static_cast<int>(def.menu.size());
}

MenuOutcome Close() {
    return MenuOutcome{true, nullptr};
}

// Enter on an item, or its access key: a submenu opens, a command is carried out.
MenuOutcome Enter(MenuState& menu, const std::vector<MenuDef>& items, int i) {
    const MenuDef& item = items[i];
    // The outcome points into the definition's own item, so that definition must live until the
    // command has been carried out.
    if (item.items.empty()) return MenuOutcome{true, &item};
    // An access key can pick an entry other than the current one, so the path must name it before
    // the submenu's level is added.
    menu.path.back() = i;
    menu.path.push_back(0);
    return {};
}

// Keys while the bar is active and nothing has dropped down.
MenuOutcome BarKey(const ScreenDef& def, MenuState& m, const KeyEvent& key, int titles) {
    switch (key.key) {
        case Key::Escape:
        case Key::F10:
            return Close();
        case Key::Left:
            // Adding the count first keeps the dividend from going negative: with 4 titles, Left
            // from 0 gives 3.
            m.path[0] = (m.path[0] - 1 + titles) % titles;
            return {};
        case Key::Right:
            m.path[0] = (m.path[0] + 1) % titles;
            return {};
        case Key::Down:
        case Key::Enter:
            m = MenuState::Title(m.path[0]);
            return {};
        case Key::Char:
            if (const int t = TitleWithAccessKey(def, AccessKeyOf(key.ch)); t >= 0) {
                m = MenuState::Title(t);
            }
            return {};
        default:
            return {};
    }
}

}  // namespace

// Each step down the path is checked, so a path that does not fit the definition gives null rather
// than a bad access. Reaching a level uses only the indices before it; the control menu has
// entries at level 1 alone.
const std::vector<MenuDef>* MenuItems(const ScreenDef& def, const MenuState& menu,
                                      std::size_t level) {
    const std::vector<int>& path = menu.path;
    if (menu.IsControlMenu()) return level == 1 ? &ControlMenuDef().items : nullptr;
    const std::vector<MenuDef>* items = &def.menu;
    for (std::size_t l = 0; l < level; ++l) {
        if (l >= path.size() || path[l] < 0 || path[l] >= static_cast<int>(items->size())) {
            return nullptr;
        }
        items = &(*items)[path[l]].items;
    }
    return items;
}

Rect MenuBoxRect(const ScreenDef& def, const MenuState& menu, std::size_t level) {
    return menu.IsControlMenu() ? ControlMenuRect(def) : DropDownRect(def, menu.path, level);
}

int TitleAt(const ScreenDef& def, int row, int col) {
    // Without titles there is no bar, and its row is then the first row of the client area, where
    // a click belongs to the controls.
    if (def.menu.empty() || row != MenuBarRow(def)) return -1;
    const std::vector<TitleSpan> spans = MenuBarLayout(def);
    for (std::size_t t = 0; t < spans.size(); ++t) {
        if (col >= spans[t].col && col < spans[t].col + spans[t].width) return static_cast<int>(t);
    }
    return -1;
}

int TitleWithAccessKey(const ScreenDef& def, char key) {
    // AccessKey gives 0 for a caption without a marker, so a key of 0 would match such a title.
    // When two titles share a key, the first one wins.
    if (key == 0) return -1;
    for (std::size_t t = 0; t < def.menu.size(); ++t) {
        if (AccessKey(def.menu[t].caption) == key) return static_cast<int>(t);
    }
    return -1;
}

MenuOutcome MenuKey(const ScreenDef& def, MenuState& m, const KeyEvent& key) {
    const bool control = m.IsControlMenu();
    // A screen without titles has no bar to move along (a menu left open on a screen that has
    // gone would otherwise divide by zero here).
    const int titles = TitleCount(def, m);
    if (titles == 0 || m.path.empty()) return Close();
    if (!m.dropped) return BarKey(def, m, key, titles);

    const std::size_t level = m.path.size() - 1;  // the deepest open box
    const std::vector<MenuDef>* items = MenuItems(def, m, level);
    // A title without items drops an empty box; closing here also keeps the wrap-around below from
    // dividing by zero.
    if (items == nullptr || items->empty()) return Close();
    const int count = static_cast<int>(items->size());
    // A reference into the path: it is no longer valid once the path grows or is replaced, so
    // nothing may use it after that.
    int& at = m.path.back();
    switch (key.key) {
        case Key::Escape:
            if (level > 1) {
                m.path.pop_back();
                return {};
            }
            // The control menu has no bar to fall back to, so Escape closes it. An ordinary menu
            // goes back to the active bar with its title kept, and a second Escape closes that.
            if (control) return Close();
            m.dropped = false;
            m.path.resize(1);
            return {};
        case Key::F10:
            return Close();
        case Key::Up:
            at = (at - 1 + count) % count;
            return {};
        case Key::Down:
            at = (at + 1) % count;
            return {};
        case Key::Home:
            at = 0;
            return {};
        case Key::End:
            at = count - 1;
            return {};
        case Key::Enter:
            return Enter(m, *items, at);
        case Key::Right:
            // Right on an entry without a submenu goes to the next title even from deep inside,
            // dropping the whole path: {1, 2, 0} becomes {2, 0} when there are more than two
            // titles.
            if (!(*items)[at].items.empty()) {
                m.path.push_back(0);
            } else if (!control) {
                m = MenuState::Title((m.path[0] + 1) % titles);
            }
            return {};
        case Key::Left:
            // Left first backs out of a submenu to the entry that opened it; only from the first
            // box does it move to the previous title.
            if (level > 1) {
                m.path.pop_back();
            } else if (!control) {
                m = MenuState::Title((m.path[0] - 1 + titles) % titles);
            }
            return {};
        case Key::Char: {
            const char want = AccessKeyOf(key.ch);
            if (key.alt && !control) {  // Alt+letter inside a menu picks another title
                if (const int t = TitleWithAccessKey(def, want); t >= 0) m = MenuState::Title(t);
                return {};
            }
            for (int i = 0; i < count; ++i) {
                if (want != 0 && AccessKey((*items)[i].caption) == want) return Enter(m, *items, i);
            }
            return {};
        }
        default:
            return {};
    }
}

MenuOutcome MenuClick(const ScreenDef& def, MenuState& m, int row, int col) {
    // Deepest open box first: an item there carries out or opens its submenu; the rest of a box
    // keeps the menu as it is.
    if (m.dropped) {
        for (std::size_t level = m.path.size() - 1; level >= 1; --level) {
            const std::vector<MenuDef>* items = MenuItems(def, m, level);
            const Rect box = MenuBoxRect(def, m, level);
            if (items != nullptr && Contains(box, row, col)) {
                const int i = row - box.row - 1;
                // The frame rows give -1 or the item count and leave the menu open. Only the row
                // is compared, so the frame cells at either end of an item's row count as the
                // item.
                if (i < 0 || i >= static_cast<int>(items->size())) return {};
                // Closes the boxes below the clicked one and leaves this level's index last, where
                // Enter overwrites it. With path {0, 2, 1}, a click on entry 4 of the first box
                // gives {0, 4}, plus a 0 if that entry has a submenu.
                m.path.resize(level + 1);
                return Enter(m, *items, i);
            }
            if (level == 1) break;
        }
    }
    // A title on the bar switches to it (the open one closes); anywhere else the menu closes.
    const int t = TitleAt(def, row, col);
    // The control menu's first index is -1 and never equals a title, so a click on the bar
    // switches from it to that title.
    if (t < 0 || (m.dropped && m.path[0] == t)) return Close();
    m = MenuState::Title(t);
    return {};
}

}  // namespace gt
