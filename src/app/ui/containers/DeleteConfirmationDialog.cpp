#include "app/ui/containers/DeleteConfirmationDialog.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QPainter>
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

constexpr qreal listCornerRadius = 6;

// The ids' field: the text background with rounded corners, painted from the palette it has at each paint. A style
// sheet would cut the ids off from their window's palette, and they would keep the light one's black on a dark field.
class IdentifierField final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()), listCornerRadius, listCornerRadius);
    }
};

} // namespace

DeleteConfirmationDialog::DeleteConfirmationDialog(AppState& state, QWidget* parent)
    : ConfirmationDialog("Delete Containers", question(state.selectedContainerIDs().size()), "Delete", "trash", parent)
    , state_(state)
    , list_(new IdentifierField(this))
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
