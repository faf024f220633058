/*
 * Shows one editable row per account label and keeps the rows matched to the list held by
 * AppState. An edit travels in a circle: a field's signal calls edit, which changes a copy of the
 * list, hands it to the state and asks for a save, and the observation of awsAccountLabels then
 * runs sync. There the rows are first matched to the list by id and order, and only then filled,
 * so that one index serves both.
 */
#include "app/ui/settings/AccountLabelsBlock.h"

#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/settings/PreferenceRows.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

constexpr int blockSpacing = 8;

QLineEdit* roundedField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    return field;
}

} // namespace

AccountLabelsBlock::AccountLabelsBlock(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , rowsLayout_(new QVBoxLayout) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(blockSpacing);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Account Labels"), this);
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, TextStyle::headline);
    auto* add = symbolButton(QStringLiteral("Add"), "plus", this);
    header->addWidget(title);
    header->addStretch();
    header->addWidget(add);
    layout->addLayout(header);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(blockSpacing);
    // rowsLayout_ was created without a parent; adding it here hands it to the block's layout,
    // below the header.
    layout->addLayout(rowsLayout_);

    connect(add, &QPushButton::clicked, this, [this] { state_.awsOperations().addAWSAccountLabel(); });
    observeState(state, this, {AppStateField::awsAccountLabels}, [this] { sync(); });
    sync();
}

void AccountLabelsBlock::sync() {
    const std::vector<AWSAccountLabel>& labels = state_.awsAccountLabels();
    // The form of std::equal with both ends also compares the lengths, so an added, removed or
    // moved label counts as a difference. Ids A, B against rows A, B, C are unequal, while a
    // changed text under the same ids is not.
    const bool sameRows = std::equal(labels.begin(), labels.end(), rows_.begin(), rows_.end(),
                                     [](const AWSAccountLabel& label, const Row& row) { return label.id == row.id; });
    if (!sameRows) {
        rebuildRows(labels);
    }
    for (std::size_t index = 0; index < labels.size(); ++index) {
        const Row& row = rows_[index];
        showUnlessFocused(row.accountId, labels[index].accountId);
        showUnlessFocused(row.label, labels[index].label);
        // setChecked emits toggled, which the blocker holds back from listeners. It does not emit
        // clicked, the signal that leads to edit.
        const QSignalBlocker blocker(row.highRisk);
        row.highRisk->setChecked(labels[index].isHighRisk);
    }
}

// Reuses the row of each id that stays and makes rows for new ids. With rows A, B, C and labels C,
// A, D, the rows of C and A are kept, D gets a new one, and B is left over in rows_ to be deleted.
void AccountLabelsBlock::rebuildRows(const std::vector<AWSAccountLabel>& labels) {
    std::vector<Row> kept;
    for (const AWSAccountLabel& label : labels) {
        const auto existing =
            std::find_if(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == label.id; });
        kept.push_back(existing != rows_.end() ? *existing : makeRow(label.id));
        // Taking the row out once it is copied leaves just the rows without a label in rows_, and
        // stops a second label with the same id from sharing its widgets.
        if (existing != rows_.end()) {
            rows_.erase(existing);
        }
    }
    for (const Row& gone : rows_) {
        // The fields and the check box are children of this widget and go with it.
        delete gone.widget;
    }
    rows_ = std::move(kept);
    for (const Row& row : rows_) {
        // Removing and adding again in list order moves kept rows to their new place. For a new
        // row the removal does nothing.
        rowsLayout_->removeWidget(row.widget);
        rowsLayout_->addWidget(row.widget);
        // A row made while the block is shown would otherwise appear only after the next event-loop turn.
        row.widget->show();
    }
}

// The new fields are empty until sync fills them. The handlers copy the id, because the reference
// points into a list that may be replaced long before the next keystroke. They listen to
// textEdited, which setText does not emit, so filling a field never counts as an edit.
AccountLabelsBlock::Row AccountLabelsBlock::makeRow(const UUID& id) {
    auto* widget = new QWidget(this);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    Row row{id, widget, roundedField(QStringLiteral("Account ID"), widget),
            roundedField(QStringLiteral("Label"), widget), new QCheckBox(QStringLiteral("High risk"), widget)};
    layout->addWidget(row.accountId, 1);
    layout->addWidget(row.label, 1);
    layout->addWidget(row.highRisk);
    connect(row.accountId, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        edit(id, [&](AWSAccountLabel& label) { label.accountId = text.toStdString(); });
    });
    connect(row.label, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        edit(id, [&](AWSAccountLabel& label) { label.label = text.toStdString(); });
    });
    connect(row.highRisk, &QCheckBox::clicked, this,
            [this, id](bool on) { edit(id, [&](AWSAccountLabel& label) { label.isHighRisk = on; }); });
    return row;
}

// Finds the label by id at the time of the edit, since its position may have changed after the row
// was made. If the label is gone, nothing is set or saved.
void AccountLabelsBlock::edit(const UUID& id, const std::function<void(AWSAccountLabel&)>& change) {
    std::vector<AWSAccountLabel> labels = state_.awsAccountLabels();
    const auto label =
        std::find_if(labels.begin(), labels.end(), [&](const AWSAccountLabel& each) { return each.id == id; });
    if (label == labels.end()) {
        return;
    }
    change(*label);
    // The save call takes no list, so the state must have the new one first.
    state_.setAWSAccountLabels(std::move(labels));
    state_.awsOperations().saveAWSCredentialProxySettings();
}

} // namespace pallinor
