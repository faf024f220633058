// AccountLabelsBlock: the account labels of the AWS settings: "Add" appends an empty label, and one row per
// label edits its account id, its name and its high-risk flag, saving the whole list after each change. Rows
// are keyed by the label's id: a keystroke never rebuilds them, and a field being typed in keeps its text,
// cursor and selection while the state republishes the list. Main thread only.
//   section->addRow(new AccountLabelsBlock(state, section));
#pragma once

#include "app/aws/AWSRecords.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QVBoxLayout;

namespace pallinor {

class AppState;

class AccountLabelsBlock : public QWidget {
    Q_OBJECT

public:
    AccountLabelsBlock(AppState& state, QWidget* parent);

private:
    struct Row {
        UUID id;
        QWidget* widget;
        QLineEdit* accountId;
        QLineEdit* label;
        QCheckBox* highRisk;
    };

    void sync();
    void rebuildRows(const std::vector<AWSAccountLabel>& labels);
    Row makeRow(const UUID& id);
    void edit(const UUID& id, const std::function<void(AWSAccountLabel&)>& change);

    AppState& state_;
    QVBoxLayout* rowsLayout_;
    std::vector<Row> rows_;
};

} // namespace pallinor
