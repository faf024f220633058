/*
 * One optional result drives the sheet: while it is empty the question is still open, afterwards
 * it holds either the success or the failure. The constructor builds all five buttons once and
 * leaves it to sync() to show those that fit the result. "Clear Build Logs" and "Try Again" run
 * the same clearBuildLogs(), which replaces the result and calls sync() again, so a retry takes
 * the same path as the first attempt.
 */
#include "app/ui/shell/ClearBuildLogsSheet.h"

#include "app/model/ImageBuildLogs.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pallinor {

namespace {

QPushButton* button(const char* title, const char* symbol, const char* identifier, QWidget* parent) {
    auto* result = new QPushButton(QString::fromUtf8(title), parent);
    setAccessibilityIdentifier(result, identifier);
    setSymbol(result, symbol);
    return result;
}

} // namespace

ClearBuildLogsSheet::ClearBuildLogsSheet(QWidget* parent)
    : Sheet(parent)
    , symbol_(new QLabel(this))
    , message_(new QLabel(this))
    , cancel_(button("Cancel", "xmark", "clearBuildLogs.cancel", this))
    , clear_(button("Clear Build Logs", "trash", "clearBuildLogs.clear", this))
    , done_(button("Done", "checkmark", "clearBuildLogs.done", this))
    , close_(button("Close", "xmark", "clearBuildLogs.close", this))
    , tryAgain_(button("Try Again", "arrow.clockwise", "clearBuildLogs.tryAgain", this)) {
    setAccessibilityIdentifier(this, "sheet.clearBuildLogs");
    setWindowTitle(QStringLiteral("Clear Build Logs"));
    setFixedWidth(480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    auto* title = new QLabel(QStringLiteral("Clear Build Logs"), this);
    title->setFont(textStyleFont(TextStyle::title2, {.weight = QFont::DemiBold}));
    layout->addWidget(title);

    auto* messageRow = new QHBoxLayout;
    messageRow->setSpacing(6);
    messageRow->addWidget(symbol_, 0, Qt::AlignTop);
    setAccessibilityIdentifier(message_, "clearBuildLogs.message");
    message_->setWordWrap(true);
    // A failure message includes the exception's own text; as plain text, any markup-like
    // characters in it are shown literally.
    message_->setTextFormat(Qt::PlainText);
    messageRow->addWidget(message_, 1);
    layout->addLayout(messageRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // All five buttons share one row. A hidden widget takes no room in a Qt layout, so the row
    // closes up around the visible ones: Cancel and Clear, or Close and Try Again, or Done alone.
    for (QPushButton* each : {cancel_, clear_, close_, tryAgain_, done_}) {
        buttons->addWidget(each);
    }
    layout->addLayout(buttons);
    styleAsDestructive(clear_);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    // Closing after a failure rejects like Cancel, so of these buttons only Done ends the dialog
    // as accepted.
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear_, &QPushButton::clicked, this, &ClearBuildLogsSheet::clearBuildLogs);
    connect(tryAgain_, &QPushButton::clicked, this, &ClearBuildLogsSheet::clearBuildLogs);
    // Must come last: it needs the finished widgets, and without it all five buttons would appear
    // together.
    sync();
}

void ClearBuildLogsSheet::clearBuildLogs() {
    try {
        ImageBuildLogs().clearAllBuildLogs();
        // Reached only when the removal did not throw, so Cleared is never recorded for a failed
        // attempt. It also replaces a Failed left by an earlier try.
        result_ = Cleared{};
    } catch (const std::exception& error) {
        result_ = Failed{std::string("Build logs could not be cleared: ") + error.what()};
    }
    sync();
}

void ClearBuildLogsSheet::sync() {
    const bool asking = !result_;
    // get_if gives null when the result holds Cleared, so exactly one of asking, cleared and a
    // non-null failed is true below.
    const Failed* failed = result_ ? std::get_if<Failed>(&*result_) : nullptr;
    const bool cleared = result_ && !failed;
    cancel_->setVisible(asking);
    clear_->setVisible(asking);
    done_->setVisible(cleared);
    close_->setVisible(failed != nullptr);
    tryAgain_->setVisible(failed != nullptr);
    // The default button moves with the state, so it is one of the buttons made visible above.
    setDefaultButton(asking ? clear_ : cleared ? done_ : tryAgain_);

    // Nothing resets result_, so this branch runs only for the call from the constructor.
    if (asking) {
        symbol_->hide();
        message_->setText(QStringLiteral("This permanently deletes all saved image build logs and Dockerfile copies. "
                                         "This action cannot be undone."));
        followTextColor(
            message_, [](const QWidget* message) { return message->window()->palette().color(QPalette::WindowText); });
    } else {
        const AccessibleStatus status = cleared ? AccessibleStatus::success : AccessibleStatus::unavailable;
        setSymbol(symbol_, cleared ? "checkmark.circle.fill" : "exclamationmark.triangle.fill", 16, statusTint(status));
        symbol_->show();
        // failed is read only when cleared is false, which in this branch means it is not null.
        message_->setText(cleared ? QStringLiteral("All image build logs were cleared.")
                                  : QString::fromStdString(failed->message));
        // status is captured by value, so the colour rule does not depend on this call's locals.
        followTextColor(message_, [status](const QWidget* message) { return statusTextColor(message, status); });
    }
}

} // namespace pallinor
