// The moves between screens that several screens share.
#pragma once

#include <string_view>

#include "toolkit/forms.hpp"

namespace gt {

// Hides the screen the command was given on and shows the target.
inline void HideAndShow(Forms& forms, std::string_view from, std::string_view to) {
    forms.HideScreen(from);
    forms.ShowScreen(to);
}

// Discards the screen the command was given on and shows the target.
inline void DiscardAndShow(Forms& forms, std::string_view from, std::string_view to) {
    forms.UnloadScreen(from);
    forms.ShowScreen(to);
}

// "&Start Over": back to the first screen; the screens left behind keep their state.
inline void StartOver(Forms& forms, std::string_view from) {
    HideAndShow(forms, from, "Instruct");
}

}  // namespace gt
