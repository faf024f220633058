// PanelSearchRow: the search row of the detail panels: a magnifying glass, the field and, while it holds text,
// a clear button. edited() reports the user's edits only (typing and the clear button), so a panel that shows
// a query kept elsewhere never hears its own writes; showQuery() never writes into the focused field, where
// the user is typing. Main thread only.
//   auto* search = new PanelSearchRow("logs", "Search logs...", "Clear log search", this);
//   connect(search, &PanelSearchRow::edited, this, [this](const QString& query) { ... });
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace pallinor {

class PanelSearchRow : public QWidget {
    Q_OBJECT

public:
    // The field is "<identifierPrefix>.search", the clear button "<identifierPrefix>.clearSearch".
    PanelSearchRow(const QString& identifierPrefix, const QString& placeholder, const QString& clearLabel,
                   QWidget* parent = nullptr);

    QString query() const;
    void showQuery(const QString& query);
    // Empties the field also while it has the focus, for an owner that starts its search anew.
    void clear();

signals:
    void edited(const QString& query);

private:
    void updateClearButton();

    QLineEdit* field_;
    QToolButton* clear_;
};

} // namespace pallinor
