// The moves between screens, and the menus and handlers that several screens share. A handler
// here is written once and named in each screen's table under that screen's own handler name
// (the name a run-time error report shows); the screens it hides and shows are its template
// arguments, so that it stays a plain procedure.
#pragma once

#include <string_view>
#include <vector>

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

namespace handlers {

// The screen names a handler below takes as template arguments.
inline constexpr std::string_view kInstruct = "Instruct";
inline constexpr std::string_view kIntro = "Intro";
inline constexpr std::string_view kGeneral = "General";
inline constexpr std::string_view kMatchups = "Matchups";
inline constexpr std::string_view kStepForm = "StepForm";
inline constexpr std::string_view kUpdates = "Updates";
inline constexpr std::string_view kSpecial = "Special";

// Hides From and shows To.
template <const std::string_view& From, const std::string_view& To>
void Go(Forms& forms, int) {
    HideAndShow(forms, From, To);
}

// Discards From and shows To.
template <const std::string_view& From, const std::string_view& To>
void GoDiscarding(Forms& forms, int) {
    DiscardAndShow(forms, From, To);
}

template <const std::string_view& From>
void GoStartOver(Forms& forms, int) {
    StartOver(forms, From);
}

inline void EndProgram(Forms& forms, int) {
    forms.EndProgram();
}

// "&List the Teams" does nothing; the menu closes.
inline void Nothing(Forms&, int) {}

}  // namespace handlers

// "&Help" → "&Start Over", a menu title of its own or an item of "&Menu".
inline MenuDef HelpMenu() {
    return {"mnuHelp", "&Help", {{"mnuStart", "&Start Over", {}}}};
}

// "&Quit", an item of "&Menu".
inline MenuDef QuitItem() {
    return {"mnuQuit", "&Quit", {}};
}

// "&College Version" → "&List the Teams", a menu title of Matchups and of Updates.
inline MenuDef CollegeMenu() {
    return {"mnuCollege", "&College Version", {{"mnuLst", "&List the Teams", {}}}};
}

// The handlers of the items above, on the screen `Screen`; "&Quit" and "&List the Teams" only
// where the screen has them.
template <const std::string_view& Screen>
HandlerDef StartOverHandler() {
    return {On::Menu, "mnuStart", "mnuStart_Click", handlers::GoStartOver<Screen>};
}
inline HandlerDef QuitHandler() {
    return {On::Menu, "mnuQuit", "mnuQuit_Click", handlers::EndProgram};
}
inline HandlerDef CollegeHandler() {
    return {On::Menu, "mnuLst", "mnuLst_Click", handlers::Nothing};
}

// Instruct and General, two pages of the same shape: Command1 forward to Intro, Command2 quits,
// "&Help" → "&Start Over".
template <const std::string_view& Screen>
std::vector<HandlerDef> PageHandlers() {
    return {
        {On::Click, "Command1", "Command1_Click", handlers::Go<Screen, handlers::kIntro>},
        {On::Click, "Command2", "Command2_Click", handlers::EndProgram},
        StartOverHandler<Screen>(),
    };
}

// StepForm and Special, two texts of the same shape: cmdReturn goes back to `Back`.
template <const std::string_view& Screen, const std::string_view& Back>
std::vector<HandlerDef> ReturnHandlers() {
    return {{On::Click, "cmdReturn", "cmdReturn_Click", handlers::Go<Screen, Back>}};
}

}  // namespace gt
