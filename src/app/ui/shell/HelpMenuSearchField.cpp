/*
 * Puts a line edit into a menu and rebuilds the result lines on each change of its text. The
 * separator is the fixed insertion point: results go in before it, and it is hidden while the
 * field is empty. results_ records the inserted actions so that the next search can take them out
 * again. An event filter on the menu moves the focus to the field when the menu is shown.
 */
#include "app/ui/shell/HelpMenuSearchField.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/shell/HelpMenuSearchHandler.h"

#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QWidgetAction>

namespace pallinor {

HelpMenuSearchField::HelpMenuSearchField(const HelpMenuSearchHandler& handler, QMenu* menu)
    : QObject(menu)
    , handler_(handler)
    , menu_(menu)
    , field_(new QLineEdit(menu)) {
    setAccessibilityIdentifier(field_, "help.menuSearch");
    field_->setPlaceholderText(QStringLiteral("Search"));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(field_);
    menu->addAction(action);
    separator_ = menu->addSeparator();
    separator_->setVisible(false);
    connect(field_, &QLineEdit::textChanged, this, &HelpMenuSearchField::search);
    menu->installEventFilter(this);
}

bool HelpMenuSearchField::eventFilter(QObject* watched, QEvent* event) {
    // The keys typed right after the menu opens are a search: the field has the focus from the start.
    if (watched == menu_ && event->type() == QEvent::Show) {
        field_->setFocus(Qt::PopupFocusReason);
    }
    return QObject::eventFilter(watched, event);
}

void HelpMenuSearchField::search(const QString& text) {
    for (QAction* action : results_) {
        // removeAction() only detaches the action from the menu; it still has to be deleted
        // separately.
        menu_->removeAction(action);
        action->deleteLater();
    }
    results_.clear();
    if (text.isEmpty()) {
        separator_->setVisible(false);
        return;
    }
    const std::string typed = text.toStdString();
    auto add = [this](QString title) {
        // A title's own "&" is shown, not taken for a mnemonic.
        auto* action = new QAction(title.replace('&', QStringLiteral("&&")), menu_);
        menu_->insertAction(separator_, action);
        results_.push_back(action);
        return action;
    };
    // The callback runs before searchForItems() returns, so the reference to add stays valid and
    // the topics come before the "Show All Help Topics" line.
    handler_.searchForItems(typed, resultLimit, [this, &add](std::vector<HelpMenuSearchHandler::Item> items) {
        for (const HelpMenuSearchHandler::Item item : items) {
            const std::vector<std::string> titles = handler_.localizedTitles(item);
            // An item the handler does not know gives no titles, and titles[1] would then be out
            // of range.
            if (titles.size() < 2) {
                continue;
            }
            // results_ was cleared above, so this is true only before the first listed topic: two
            // topics give the disabled line, both titles and the closing line, four actions in
            // all.
            if (results_.empty()) {
                add(QString::fromStdString(titles[0]))->setEnabled(false);
            }
            connect(add(QString::fromStdString(titles[1])), &QAction::triggered, this,
                    [this, item] { handler_.performAction(item); });
        }
    });
    // Added for any non-empty text, even without a match; a single space gives just this line.
    connect(add(QStringLiteral("Show All Help Topics")), &QAction::triggered, this,
            [this, typed] { handler_.showAllHelpTopics(typed); });
    separator_->setVisible(true);
}

} // namespace pallinor
