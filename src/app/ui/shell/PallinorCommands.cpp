/*
 * Builds a main window's menus and connects each entry to its action. Sheet commands only set the
 * presentation state, windows open through the supplied functions, and the rest goes to the
 * Workspace or to Qt's quit. The slots hold copies of those functions and references to the shared
 * objects, not the PallinorCommands value, so that value may go once install() has returned.
 */
#include "app/ui/shell/PallinorCommands.h"

#include "app/log/Logger.h"
#include "app/state/WebAddresses.h"
#include "app/ui/kit/PopupMenu.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/Workspace.h"
#include "app/ui/shell/HelpMenuSearchField.h"
#include "app/ui/shell/MenuPresentationState.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace pallinor {

namespace {

// The menu is the connection's context object, so the slot is disconnected when the menu is
// destroyed. An empty symbol leaves the action without one.
template<class Slot>
QAction* addCommand(QMenu* menu, const char* title, const char* symbol, const char* identifier, Slot slot) {
    QAction* action = menu->addAction(QString::fromUtf8(title));
    action->setObjectName(QString::fromUtf8(identifier));
    if (*symbol != '\0') {
        setSymbol(action, symbol);
    }
    QObject::connect(action, &QAction::triggered, menu, slot);
    return action;
}

} // namespace

void PallinorCommands::install(QMenuBar* menuBar) const {
    MenuPresentationState& state = presentationState;
    auto present = [&state](MenuPresentationState::Sheet sheet) {
        // The sheet is captured by copy because the parameter is gone by the time the action is
        // triggered; the state is the shared object itself and has to live as long as the menu.
        return [&state, sheet] {
            state.setActiveSheet(sheet);
        };
    };

    QMenu* application = addPopupMenu(menuBar, QStringLiteral("Pallinor"));
    application->setObjectName(QStringLiteral("menu.application"));
    addCommand(application, "About Pallinor", "info.circle", "menu.about",
               present(MenuPresentationState::Sheet::about));
    // The desktop's standard key for preferences is empty here, so it is set by hand.
    addCommand(application, "Preferences\u2026", "gearshape", "menu.preferences", openSettings)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    application->addSeparator();
    addCommand(application, "Quit Pallinor", "", "menu.quit", [] {
        QCoreApplication::quit();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* file = addPopupMenu(menuBar, QStringLiteral("File"));
    file->setObjectName(QStringLiteral("menu.fileMenu"));
    addCommand(file, "New Window", "", "menu.newWindow", openMainWindow)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    QMenu* help = addPopupMenu(menuBar, QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("menu.helpMenu"));
    // Made before the first command, so that the field heads the Help menu; the menu is handed
    // over as its parent.
    if (searchHandler) {
        new HelpMenuSearchField(*searchHandler, help);
    }
    addCommand(help, "Pallinor Help", "questionmark.circle", "menu.help", openHelp)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+?")));
    help->addSeparator();
    addCommand(help, "Acknowledgements", "heart", "menu.acknowledgements",
               present(MenuPresentationState::Sheet::acknowledgements));
    addCommand(help, "Clear Build Logs\u2026", "trash", "menu.clearBuildLogs",
               present(MenuPresentationState::Sheet::clearBuildLogs));
    const Logger& log = logger;
    addCommand(help, "Show Console Log Directory", "folder", "menu.consoleLog", [&log] {
        // Asked on each trigger and not at install, so the folder is the one the logger has at
        // that moment. With no log folder the command does nothing.
        if (const std::optional<std::filesystem::path>& folder = log.logDirectory()) {
            workspace().openFolder(*folder);
        }
    });
    help->addSeparator();
    addCommand(help, "Suggestions/Bugs", "", "menu.feedback", [] { workspace().openURL(QUrl(feedbackURL)); });
}

} // namespace pallinor
