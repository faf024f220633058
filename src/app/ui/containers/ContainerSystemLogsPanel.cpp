/*
 * Shows AppState's filtered system log in a text view under a set of controls, and passes what the
 * user does with them back to AppState. Changes of the settings, the loading flag and the query
 * run sync(), while changes of the log go to showOutput() and then followOutput(). showOutput()
 * extends the view when the log has merely grown and rebuilds it otherwise, using shown_,
 * completeLinesEnd_ and openLine_ to tell the two apart. These three belong together, so only
 * showOutput() writes them.
 */
#include "app/ui/containers/ContainerSystemLogsPanel.h"

#include "app/base/DecimalInteger.h"
#include "app/state/AppState.h"
#include "app/ui/containers/SystemLogFieldRuns.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/PanelSearchRow.h"
#include "app/ui/panels/SearchMatchColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace pallinor {

namespace {

// The words are both the items of the period box and the values given to AppState. A chosen index
// is looked up here, so the items must stay in this order.
constexpr std::array<const char*, 4> periods{"seconds", "minutes", "hours", "days"};

QLabel* makeCaptionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, TextStyle::caption);
    return label;
}

} // namespace

ContainerSystemLogsPanel::ContainerSystemLogsPanel(AppState& state, QWidget* parent)
    : CardFrame(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "systemLogs");
    auto* title = new QLabel("System Logs", this);
    applyTextStyle(title, TextStyle::headline);
    addItem(title, 0, Qt::AlignLeft);

    auto* controlsBox = new QWidget(this);
    auto* controls = new QVBoxLayout(controlsBox);
    controls->setContentsMargins(8, 8, 8, 8);
    controls->setSpacing(8);
    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(12);
    follow_ = new QCheckBox("Follow", this);
    setAccessibilityIdentifier(follow_, "systemLogs.follow");
    firstRow->addWidget(follow_);
    busy_ = new BusyIndicator(this);
    setAccessibilityIdentifier(busy_, "systemLogs.loading");
    busy_->setFixedSize(busy_->sizeHint() * 0.7);
    firstRow->addWidget(busy_);
    firstRow->addStretch(1);
    auto* window = new QHBoxLayout;
    window->setSpacing(8);
    window->addWidget(makeCaptionLabel("Show last", this));
    lastValue_ = new QLineEdit(this);
    setAccessibilityIdentifier(lastValue_, "systemLogs.lastValue");
    applyTextStyle(lastValue_, TextStyle::caption);
    lastValue_->setFixedWidth(50);
    window->addWidget(lastValue_);
    lastPeriod_ = new QComboBox(this);
    setAccessibilityIdentifier(lastPeriod_, "systemLogs.lastPeriod");
    applyTextStyle(lastPeriod_, TextStyle::caption);
    lastPeriod_->setFixedWidth(100);
    for (const char* period : periods) {
        lastPeriod_->addItem(period);
    }
    window->addWidget(lastPeriod_);
    load_ = new QPushButton("Load", this);
    setAccessibilityIdentifier(load_, "systemLogs.load");
    setSymbol(load_, "arrow.down.circle");
    applyTextStyle(load_, TextStyle::caption);
    window->addWidget(load_);
    firstRow->addLayout(window);
    controls->addLayout(firstRow);
    search_ = new PanelSearchRow("systemLogs", "Search logs...", "Clear system log search", this);
    controls->addWidget(search_);
    addItem(controlsBox);

    text_ = new LogTextView(this);
    setAccessibilityIdentifier(text_, "systemLogsContent");
    text_->setPlaceholderText("No logs available");
    text_->setFont(textStyleFont(TextStyle::body, {.monospaced = true}));
    auto* output = new QWidget(this);
    auto* area = new QVBoxLayout(output);
    area->setContentsMargins(8, 8, 8, 8);
    area->addWidget(text_);
    addItem(output);
    // Gives the log the spare height. setStretchFactor() finds a widget only if it is already in
    // the layout, so this follows addItem().
    column()->setStretchFactor(output, 1);

    // setChecked() does not emit clicked, so sync() cannot toggle the state. The state is flipped
    // rather than set, which relies on sync() keeping the box equal to it.
    connect(follow_, &QCheckBox::clicked, this, [this] { state_.toggleFollowSystemLogs(); });
    // setText() does not emit textEdited, so sync() does not feed back into the state. Text that
    // does not parse leaves the state's value as it was.
    connect(lastValue_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = parseDecimalInteger(text.toStdString())) {
            state_.setSystemLogsLastValue(*value);
        }
    });
    // activated comes from a choice by the user, not from setCurrentText(), so the index is that
    // of a real item: choosing "hours" gives 2 and sends periods[2].
    connect(lastPeriod_, &QComboBox::activated, this,
            [this](int index) { state_.setSystemLogsLastPeriod(periods[static_cast<std::size_t>(index)]); });
    connect(load_, &QPushButton::clicked, this, [this] { startScreenTask(state_.refreshSystemLogs()); });
    connect(search_, &PanelSearchRow::edited, this, [this](const QString& query) {
        // A query the state already holds is not set a second time.
        const std::string text = query.toStdString();
        if (text != state_.systemLogsSearchQuery()) {
            state_.setSystemLogsSearchQuery(text);
        }
    });
    // Appended output and a replaced log arrive by separate signals; only an append may take the
    // short path in showOutput().
    connect(&state, &AppState::systemLogsOutputAppended, this, [this] {
        showOutput(Change::grew);
        followOutput();
    });
    connect(&state, &AppState::changed, this, [this](AppStateField field) {
        if (field == AppStateField::systemLogsOutput) {
            showOutput(Change::replaced);
            followOutput();
        }
    });
    // The log text is not in this list because sync() does not follow the end, and shows the text
    // again only for a new query.
    observeState(state, this,
                 {AppStateField::followSystemLogs, AppStateField::isLoadingSystemLogs,
                  AppStateField::systemLogsSearchQuery, AppStateField::systemLogsLastValue,
                  AppStateField::systemLogsLastPeriod},
                 [this] { sync(); });
    applyColors();
    sync();
}

// Copies AppState into the controls. The blockers keep the check box and the period box from
// emitting signals for changes that did not come from the user.
void ContainerSystemLogsPanel::sync() {
    {
        const QSignalBlocker blocker(follow_);
        follow_->setChecked(state_.followSystemLogs());
    }
    busy_->setVisible(state_.isLoadingSystemLogs());
    load_->setEnabled(!state_.isLoadingSystemLogs());
    // While the field has the focus its text belongs to the user: writing the state's number into
    // it would replace a half-typed entry and move the cursor.
    if (!lastValue_->hasFocus()) {
        lastValue_->setText(QString::number(state_.systemLogsLastValue()));
    }
    {
        const QSignalBlocker blocker(lastPeriod_);
        // The box is not editable, so a period that is none of its items leaves the selection
        // unchanged.
        lastPeriod_->setCurrentText(QString::fromStdString(state_.systemLogsLastPeriod()));
    }
    search_->showQuery(QString::fromStdString(state_.systemLogsSearchQuery()));
    // A new query changes which lines the filter keeps, so the whole text is shown again. shown_
    // is null only before the first showing, which makes the constructor's sync() fill the view
    // even when the query is empty.
    if (state_.systemLogsSearchQuery() != shownQuery_ || !shown_) {
        shownQuery_ = state_.systemLogsSearchQuery();
        // No locale: the same lower-casing as the filter of AppState, so every kept line shows its match.
        text_->setQuery(shownQuery_, {}, LogTextView::QueryUse::markOnly);
        showOutput(Change::replaced);
    }
}

// Runs at construction and on each later palette change. Only the Base role of the view's palette
// is replaced; the field and match colours are worked out from the panel's theme.
void ContainerSystemLogsPanel::applyColors() {
    QPalette colors = text_->palette();
    colors.setColor(QPalette::Base, textBackgroundColor(this));
    text_->setPalette(colors);
    const AccessibleTheme theme = accessibleTheme(this);
    text_->setExtraRunColors(systemLogFieldColors(theme, palette().color(QPalette::Text)));
    const SearchMatchColors match = searchMatchColors(theme.increaseContrast, theme.colorScheme);
    text_->setMatchColors(match.background, match.foreground);
}

// With "a\nbc" shown, completeLinesEnd_ is 2 and openLine_ is "bc". When the text grows to
// "a\nbcd\ne", the bytes from 2 still begin with "bc", so the view is extended and runs are
// rebuilt for bytes 2 to 7 only. Afterwards completeLinesEnd_ is 6 and openLine_ is "e".
void ContainerSystemLogsPanel::showOutput(Change change) {
    const std::string& source = state_.filteredSystemLogsOutput();
    // Extending needs the very string object shown before and an unfinished last line that still
    // begins as it did. The size test comes first because compare() throws when its start lies
    // past the end.
    const bool extends = change == Change::grew && &source == shown_ && source.size() >= completeLinesEnd_ &&
                         source.compare(completeLinesEnd_, openLine_.size(), openLine_) == 0;
    if (!extends) {
        shown_ = &source;
        completeLinesEnd_ = 0;
        text_->setText(&source, LogDocument::Mode::plain);
    } else {
        // No text is passed, since the string given to the last setText() has grown in place.
        text_->textAppended();
    }
    std::vector<LogTextView::ExtraRun> runs;
    appendSystemLogFieldRuns(source, completeLinesEnd_, source.size(), runs);
    // Runs are replaced from the start of the formerly open line, because the appended bytes can
    // complete or change its fields.
    text_->replaceExtraRunsFrom(completeLinesEnd_, runs);
    const std::size_t lastLineFeed = source.rfind('\n');
    // Without a new line feed the boundary stays, so a line arriving in pieces is coloured again
    // from its start each time.
    if (lastLineFeed != std::string::npos && lastLineFeed + 1 > completeLinesEnd_) {
        completeLinesEnd_ = lastLineFeed + 1;
    }
    openLine_.assign(source, completeLinesEnd_);
}

// Only a change of the log moves the view, and only while following with no query.
void ContainerSystemLogsPanel::followOutput() {
    if (state_.followSystemLogs() && state_.systemLogsSearchQuery().empty()) {
        text_->scrollToBottom();
    }
}

void ContainerSystemLogsPanel::changeEvent(QEvent* event) {
    CardFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && text_) { // not while the panel is still being built
        // The new palette is set on text_ alone, so applyColors() does not bring the event back to
        // this handler.
        applyColors();
    }
}

} // namespace pallinor
