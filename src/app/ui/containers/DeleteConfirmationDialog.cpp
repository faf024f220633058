#include "app/ui/containers/DeleteConfirmationDialog.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace pallinor {
namespace {

// The flag is cleared only once the deletion has returned, succeeded or not; the state reports any failure.
QCoro::Task<> deleteThenDismiss(QPointer<AppState> state) {
    co_await state->deleteSelectedContainers();
    if (state) {
        state->setShowDeleteConfirmation(false);
    }
}

} // namespace

DeleteConfirmationDialog::DeleteConfirmationDialog(AppState& state, QWidget* parent)
    : ConfirmationDialog("Delete Containers", question(state.selectedContainerIDs().size()), "Delete", "trash", parent)
    , state_(state)
    , list_(new QWidget(this))
    , listLayout_(new QVBoxLayout(list_)) {
    setAccessibilityIdentifier(this, "containers.deleteConfirmation");
    setMinimumSize(minimumDialogWidth, minimumDialogHeight);

    auto* heading = new QLabel("Containers:", this);
    applyTextStyle(heading, TextStyle::caption);
    applySecondaryTextColor(heading);
    auto* listBlock = new QVBoxLayout;
    listBlock->setContentsMargins(0, 8, 0, 0);
    listBlock->setSpacing(8);
    listBlock->addWidget(heading);
    listBlock->addWidget(list_);
    messageLayout()->addLayout(listBlock);

    list_->setObjectName("containers.deleteConfirmation.list");
    list_->setAutoFillBackground(true);
    list_->setStyleSheet(
        QString("#containers\\.deleteConfirmation\\.list { background-color: %1; border-radius: 6px; }")
            .arg(palette().color(QPalette::Base).name()));
    listLayout_->setContentsMargins(8, 8, 8, 8);
    listLayout_->setSpacing(4);

    connect(this, &ConfirmationDialog::confirmed, this,
            [this] { startScreenTask(deleteThenDismiss(QPointer<AppState>(&state_))); });
    observeState(state, this, {AppStateField::selectedContainerIDs}, [this] { sync(); });
    sync();
}

std::string DeleteConfirmationDialog::question(std::size_t count) {
    return "Are you sure you want to delete " + std::to_string(count) + " container" + (count == 1 ? "" : "s") + "?";
}

void DeleteConfirmationDialog::sync() {
    const IdentifierSet& ids = state_.selectedContainerIDs();
    messageLabel()->setText(toQString(question(ids.size())));
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QFont monospaced = textStyleFont(TextStyle::caption, {.monospaced = true});
    // The set is ordered, so the ids come in ascending order of their text.
    for (const std::string& id : ids) {
        auto* line = new QLabel(toQString(id), list_);
        line->setFont(monospaced);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setWordWrap(false);
        listLayout_->addWidget(line);
    }
}

} // namespace pallinor
