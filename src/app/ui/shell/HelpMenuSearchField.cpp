#include "app/ui/shell/HelpMenuSearchField.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/shell/HelpMenuSearchHandler.h"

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
}

void HelpMenuSearchField::search(const QString& text) {
    for (QAction* action : results_) {
        menu_->removeAction(action);
        action->deleteLater();
    }
    results_.clear();
    if (text.isEmpty()) {
        separator_->setVisible(false);
        return;
    }
    const std::string typed = text.toStdString();
    auto add = [this](const QString& title) {
        auto* action = new QAction(title, menu_);
        menu_->insertAction(separator_, action);
        results_.push_back(action);
        return action;
    };
    handler_.searchForItems(typed, resultLimit, [this, &add](std::vector<HelpMenuSearchHandler::Item> items) {
        for (const HelpMenuSearchHandler::Item item : items) {
            const std::vector<std::string> titles = handler_.localizedTitles(item);
            if (titles.size() < 2) {
                continue;
            }
            if (results_.empty()) {
                add(QString::fromStdString(titles[0]))->setEnabled(false);
            }
            connect(add(QString::fromStdString(titles[1])), &QAction::triggered, this,
                    [this, item] { handler_.performAction(item); });
        }
    });
    connect(add(QStringLiteral("Show All Help Topics")), &QAction::triggered, this,
            [this, typed] { handler_.showAllHelpTopics(typed); });
    separator_->setVisible(true);
}

} // namespace pallinor
