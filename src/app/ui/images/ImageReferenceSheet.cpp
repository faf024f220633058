/*
 * Lays out a sheet around one reference field and runs the caller's operation on the trimmed text.
 * Edits and changes of the running flag both lead to sync(), which sets the buttons' enabled
 * states; act() relies on those states and starts a coroutine that closes the sheet on success.
 * The coroutine may outlast the sheet, so it holds only a guarded pointer to it.
 */
#include "app/ui/images/ImageReferenceSheet.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {
namespace {

// The parameters are taken by value so that they live in the coroutine's frame: the sheet, and
// operation_ with it, may be destroyed while the operation is awaited.
QCoro::Task<> runThenClose(QPointer<ImageReferenceSheet> sheet, ImageReferenceSheet::Operation operation,
                           std::string reference) {
    const bool succeeded = co_await operation(std::move(reference));
    // The QPointer is null if the sheet was destroyed during the wait; there is then nothing left
    // to close.
    if (succeeded && sheet) {
        sheet->accept();
    }
}

} // namespace

ImageReferenceSheet::ImageReferenceSheet(AppState& state, const QString& actionTitle, const char* actionSymbol,
                                         Operation operation, Spacing spacing, QWidget* parent)
    : Sheet(parent)
    , state_(state)
    , operation_(std::move(operation))
    , block_(new QVBoxLayout)
    , field_(new QLineEdit(this))
    , cancel_(new QPushButton("Cancel", this))
    , action_(new QPushButton(actionTitle, this)) {
    setMinimumSize(minimumWidth, minimumHeight);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(spacing.betweenParts);
    block_->setContentsMargins(standardMargin, standardMargin, standardMargin, standardMargin);
    block_->setSpacing(spacing.betweenLines);
    stack->addLayout(block_);
    stack->addWidget(new Divider(this));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(standardMargin, standardMargin, standardMargin, standardMargin);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(action_);
    stack->addLayout(buttons);
    // The minimum height is more than the lines need: the stack sits in the middle of it, so the room left over is
    // shared above and below instead of gathering into an empty band between the lines and the buttons.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    layout->addLayout(stack);
    layout->addStretch(1);

    setSymbol(cancel_, "xmark");
    setSymbol(action_, actionSymbol);
    setCancelButton(cancel_);
    setDefaultButton(action_);
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    connect(action_, &QPushButton::clicked, this, [this] { act(); });
    connect(field_, &QLineEdit::textChanged, this, [this] { sync(); });
    observeState(state, this, {AppStateField::isBatchActionRunning}, [this] { sync(); });
}

std::string ImageReferenceSheet::trimmedReference() const {
    return trimmingWhitespaceAndNewlines(field_->text().toStdString());
}

bool ImageReferenceSheet::isRunning() const {
    return state_.isBatchActionRunning();
}

void ImageReferenceSheet::sync() {
    cancel_->setEnabled(!isRunning());
    // canAct() is pure virtual in this class, so the first sync() has to come from a subclass
    // constructor, not from the one above.
    action_->setEnabled(!isRunning() && canAct());
}

void ImageReferenceSheet::act() {
    // The enabled state already combines both conditions from sync(), so it is the only test
    // needed here.
    if (!action_->isEnabled()) {
        return;
    }
    // operation_ is copied, not moved: after a failed attempt the open sheet can run it again.
    startScreenTask(runThenClose(QPointer<ImageReferenceSheet>(this), operation_, trimmedReference()));
}

} // namespace pallinor
