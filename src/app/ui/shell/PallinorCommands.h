// PallinorCommands: the menu bar of a main window. The desktop has no menu bar of the application's own, so each
// main window carries one: "Pallinor" with "About Pallinor", "Preferences…" (Ctrl+,) and "Quit Pallinor"
// (Ctrl+Q); "File" with "New Window" (Ctrl+N); "Help" with the help search field, then "Pallinor Help" (Ctrl+?),
// "Acknowledgements", "Clear Build Logs…", "Show Console Log Directory" and "Suggestions/Bugs". The sheets are
// asked for through the presentation state; the windows open through the three openers; folders and web pages go
// to the Workspace.
// The application makes one value and hands it to each main window. Main thread only; everything referred to
// must outlive the windows.
//   PallinorCommands commands{menuState, navigation, openSettings, openHelp, openMainWindow, searchHandler, logger};
//   commands.install(window->menuBar());
#pragma once

#include <functional>

class QMenuBar;

namespace pallinor {

class HelpMenuSearchHandler;
class HelpSearchNavigation;
class Logger;
class MenuPresentationState;

struct PallinorCommands {
    MenuPresentationState& presentationState;
    // What the main windows and their document sheets share with the help window.
    HelpSearchNavigation& helpSearchNavigation;
    std::function<void()> openSettings;
    std::function<void()> openHelp;
    // Another main window on the same state.
    std::function<void()> openMainWindow;
    // No search field without one.
    const HelpMenuSearchHandler* searchHandler;
    // Whose log folder "Show Console Log Directory" shows.
    const Logger& logger;

    void install(QMenuBar* menuBar) const;
};

} // namespace pallinor
