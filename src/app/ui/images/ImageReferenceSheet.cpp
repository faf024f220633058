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

QCoro::Task<> runThenClose(QPointer<ImageReferenceSheet> sheet, ImageReferenceSheet::Operation operation,
                           std::string reference) {
    const bool succeeded = co_await operation(std::move(reference));
    if (succeeded && sheet) {
        sheet->accept();
    }
}

} // namespace

ImageReferenceSheet::ImageReferenceSheet(AppState& state, const QString& actionTitle, const char* actionSymbol,
                                         Operation operation, int blockSpacing, QWidget* parent)
    : Sheet(parent)
    , state_(state)
    , operation_(std::move(operation))
    , block_(new QVBoxLayout)
    , field_(new QLineEdit(this))
    , cancel_(new QPushButton("Cancel", this))
    , action_(new QPushButton(actionTitle, this)) {
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    block_->setContentsMargins(16, 16, 16, 16);
    block_->setSpacing(blockSpacing);
    layout->addLayout(block_);
    layout->addStretch(1);
    layout->addWidget(new Divider(this));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 12, 16, 12);
    buttons->setSpacing(12);
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    buttons->addWidget(action_);
    layout->addLayout(buttons);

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
    action_->setEnabled(!isRunning() && canAct());
}

void ImageReferenceSheet::act() {
    if (!action_->isEnabled()) {
        return;
    }
    startScreenTask(runThenClose(QPointer<ImageReferenceSheet>(this), operation_, trimmedReference()));
}

} // namespace pallinor
