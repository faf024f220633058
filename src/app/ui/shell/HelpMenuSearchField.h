// HelpMenuSearchField: the search field at the top of the Help menu ("help.menuSearch"). Typing lists below it
// what the handler finds: a disabled line "Pallinor Help", each topic's title (choosing one opens the help window
// at it), then "Show All Help Topics", which opens the help window searching for the typed text. The desktop has
// no menu search of its own, so the menu carries one; the field has the focus as the menu opens, and titles show
// their "&" as typed. Main thread only; the handler must outlive the menu.
//   new HelpMenuSearchField(*handler, helpMenu);
#pragma once

#include <QObject>

#include <vector>

class QAction;
class QLineEdit;
class QMenu;

namespace pallinor {

class HelpMenuSearchHandler;

class HelpMenuSearchField : public QObject {
    Q_OBJECT

public:
    static constexpr int resultLimit = 10;

    // Puts the field at the top of the menu; call it before the menu's own items are added.
    HelpMenuSearchField(const HelpMenuSearchHandler& handler, QMenu* menu);

    QLineEdit* field() const { return field_; }
    // The lines below the field, in menu order.
    const std::vector<QAction*>& resultActions() const { return results_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);

    const HelpMenuSearchHandler& handler_;
    QMenu* menu_;
    QLineEdit* field_;
    QAction* separator_;
    std::vector<QAction*> results_;
};

} // namespace pallinor
