// Routing of keys and clicks. Keys go to the message box or an open menu first, then to the
// focused control, then to the visible screen's access keys; clicks go to what lies under the
// pointer.
#pragma once

#include <vector>

#include "toolkit/forms.hpp"

namespace gt {

struct Hit;

// Whether a control can have the focus.
bool TakesFocus(const Control& c);
// The screen's tab stops in tab order.
std::vector<int> TabOrder(const LoadedScreen& s);

class Input {
  public:
    explicit Input(Forms& forms) : f_(forms) {}
    void OnKey(const KeyEvent& key);
    void OnMouse(const MouseEvent& mouse);

  private:
    void OnMenuKey(const KeyEvent& key);
    void OnMenuClick(LoadedScreen& s, int row, int col);
    // What a key or click on the menu left to do.
    void Follow(const MenuOutcome& out);
    bool OnAccessKey(char32_t ch);
    void OnControlKey(LoadedScreen& s, int ci, const KeyEvent& key);
    void OnListKey(LoadedScreen& s, int ci, const KeyEvent& key);
    void OnTextKey(Control& c, const KeyEvent& key);
    void OnWheel(Control& c, MouseButton button);
    void OnControlClick(LoadedScreen& s, const Hit& hit);
    void MoveFocus(LoadedScreen& s, int direction);
    void OpenMenu(const MenuState& menu);
    void FireClick(LoadedScreen& s, int ci);
    void SelectItem(LoadedScreen& s, int ci, int item);
    void CarryOut(const MenuDef& item);

    Forms& f_;
};

}  // namespace gt
