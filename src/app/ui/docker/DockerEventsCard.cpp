/*
 * Shows Docker's system events with a "since" filter and a Load button. The filter text, the
 * output and the loading flag live in the state: typing writes the filter there, Load starts the
 * state's refresh, and the observed fields bring the results back through sync. The card keeps no
 * copy of its own beyond what its widgets display.
 */
#include "app/ui/docker/DockerEventsCard.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pallinor {

DockerEventsCard::DockerEventsCard(AppState& state, QWidget* parent)
    : CardFrame(parent)
    , state_(state)
    , since_(new QLineEdit(this))
    , busy_(new BusyIndicator(this))
    , load_(new QPushButton(QStringLiteral("Load"), this))
    , output_(new QPlainTextEdit(this))
    , configuration_(
          plainTextLabel(QStringLiteral("Configure a Docker socket location in Preferences to load system events."),
                         TextStyle::caption, this, TextTone::secondary)) {
    addItem(plainTextLabel(QStringLiteral("Docker Events"), TextStyle::headline, this));
    since_->setPlaceholderText(QStringLiteral("Leave blank to omit since filter"));
    applyTextStyle(since_, TextStyle::caption, {.monospaced = true});
    // Measured after the placeholder and font are set, so the hint fits at the caption size with
    // 16 pixels to spare.
    since_->setMinimumWidth(since_->fontMetrics().horizontalAdvance(since_->placeholderText()) + 16);
    busy_->setFixedSize(busy_->sizeHint() * 0.7);
    setSymbol(load_, "arrow.down.circle");
    // Inside a dialog, an auto-default button could be triggered by Return in the filter field.
    load_->setAutoDefault(false);
    addItem(leadingRow(
        {plainTextLabel(QStringLiteral("Since"), TextStyle::caption, this, TextTone::secondary), since_, busy_, load_},
        8));

    output_->setReadOnly(true);
    output_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    output_->setFrameShape(QFrame::NoFrame);
    output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    output_->setFont(textStyleFont(TextStyle::caption, {.monospaced = true}));
    output_->document()->setDocumentMargin(4);
    output_->setMinimumHeight(outputMinimumHeight);
    output_->setMaximumHeight(outputMaximumHeight);
    QPalette area = output_->palette();
    area.setColor(QPalette::Base, textBackgroundColor(output_));
    output_->setPalette(area);
    addItem(output_);
    addItem(configuration_);

    // textEdited fires only for the user's typing, not for setText, so the write in sync does not
    // come back here as an edit.
    connect(since_, &QLineEdit::textEdited, this,
            [this](const QString& text) { state_.setDockerSystemEventsSince(text.toStdString()); });
    connect(load_, &QPushButton::clicked, this, [this] { startScreenTask(state_.refreshDockerSystemEvents()); });
    observeState(state, this,
                 {AppStateField::dockerSocketLocation, AppStateField::dockerSystemEventsSince,
                  AppStateField::dockerSystemEventsOutput, AppStateField::isLoadingDockerSystemEvents},
                 [this] { sync(); });
    sync();
}

void DockerEventsCard::sync() {
    const bool socket = state_.dockerSocketLocation().has_value();
    const QString since = toQString(state_.dockerSystemEventsSince());
    // While the user types, the state already holds the same text. Skipping the equal case matters
    // because setText would move the cursor to the end and drop the selection.
    if (since_->text() != since) {
        since_->setText(since);
    }
    busy_->setVisible(state_.isLoadingDockerSystemEvents());
    // Disabled during a load, so a second click cannot start another refresh.
    load_->setEnabled(socket && !state_.isLoadingDockerSystemEvents());
    output_->setVisible(socket);
    configuration_->setVisible(!socket);
    const std::string& events = state_.dockerSystemEventsOutput();
    const QString shown = events.empty() ? QStringLiteral("No events loaded yet") : toQString(events);
    // Replacing the text resets the selection and scroll position, so it is done only when the
    // text differs; a change to the filter or loading flag alone leaves the reader's place.
    if (output_->toPlainText() != shown) {
        output_->setPlainText(shown);
    }
}

} // namespace pallinor
