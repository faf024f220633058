/*
 * Lays out the log panel and keeps it a mirror of the application state. Clicks and typing call
 * setters on the state and do not touch the other widgets; the state's change notices then run
 * sync(), which writes the current values into the controls. Log text takes a separate path:
 * append and replace notices go straight to the text view, which reads the state's string in
 * place, and then followOutput() scrolls if following is on. Palette changes also run sync(),
 * because without an override the log's appearance comes from the palette.
 */
#include "app/ui/panels/LogView.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccentButton.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/PanelParts.h"
#include "app/ui/panels/PanelSearchRow.h"
#include "app/ui/panels/SearchMatchColors.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

QWidget* makeModePicker(QButtonGroup* group, QWidget* parent) {
    auto* picker = new QWidget(parent);
    setAccessibilityIdentifier(picker, "logs.mode");
    picker->setAccessibleName("Mode");
    picker->setFixedWidth(150);
    auto* layout = new QHBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const LogsMode mode : {LogsMode::stdio, LogsMode::boot}) {
        auto* segment = new SegmentButton(mode == LogsMode::stdio ? "stdio" : "boot", picker);
        setAccessibilityIdentifier(segment, mode == LogsMode::stdio ? "logs.mode.stdio" : "logs.mode.boot");
        // The button id is the enum value, so the click handler can cast the id back to a mode and
        // sync() can find the button to check from the state's mode.
        group->addButton(segment, static_cast<int>(mode));
        layout->addWidget(segment, 1);
    }
    group->setExclusive(true);
    return picker;
}

} // namespace

LogView::LogView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "logs");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);

    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(8, 8, 8, 8);
    topBar->setSpacing(8);
    topBar->addStretch(1);
    appearance_ = new QPushButton(this);
    setAccessibilityIdentifier(appearance_, "logs.appearance");
    topBar->addWidget(appearance_);
    auto* close = makeCloseButton("logs.close", this);
    topBar->addWidget(close);
    layout->addLayout(topBar);

    caption_ = makeCaption("logs.caption", this);
    layout->addWidget(caption_);

    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(8, 8, 8, 8);
    controls->setSpacing(8);
    auto* firstRow = new QHBoxLayout;
    firstRow->setSpacing(12);
    modes_ = new QButtonGroup(this);
    firstRow->addWidget(makeModePicker(modes_, this));
    follow_ = new QCheckBox("Follow", this);
    setAccessibilityIdentifier(follow_, "logs.follow");
    firstRow->addWidget(follow_);
    spinner_ = makeSpinner("logs.loading", this);
    firstRow->addWidget(spinner_);
    firstRow->addStretch(1);
    controls->addLayout(firstRow);
    search_ = new PanelSearchRow("logs", "Search logs...", "Clear log search", this);
    controls->addWidget(search_);
    layout->addLayout(controls);

    text_ = new LogTextView(this);
    setAccessibilityIdentifier(text_, "logsContent");
    text_->setPlaceholderText("No logs available");
    // The view is handed the address of the state's own string, not a copy, so the state must
    // outlive it and each change of the string must be reported by textAppended() or
    // textReplaced().
    text_->setText(&state.logsOutput(), LogDocument::Mode::ansi);
    auto* area = new QVBoxLayout;
    area->setContentsMargins(8, 8, 8, 8);
    area->addWidget(text_);
    layout->addLayout(area, 1);

    connect(appearance_, &QPushButton::clicked, this, [this] {
        // The toggle starts from the appearance in effect, not from the override: with no override
        // and a dark palette, the first click stores light. From then on an override is set, and
        // palette changes no longer decide.
        state_.setLogsColorSchemeOverride(effectiveLogAppearance() == ColorScheme::dark ? ColorScheme::light
                                                                                        : ColorScheme::dark);
    });
    connect(close, &QPushButton::clicked, this, [this] { state_.closeLogs(); });
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
        const auto mode = static_cast<LogsMode>(id);
        // Pressing the segment that is already checked still reports a click, so an unchanged mode
        // is stopped here.
        if (mode != state_.logsMode()) {
            state_.setLogsMode(mode);
        }
    });
    // clicked is used because setChecked() does not emit it; with toggled, the write in sync()
    // would flip the state again.
    connect(follow_, &QCheckBox::clicked, this, [this] { state_.toggleFollowLogs(); });
    connect(search_, &PanelSearchRow::edited, this,
            [this](const QString& query) { state_.setLogsSearchQuery(query.toStdString()); });
    connect(&state, &AppState::logsOutputAppended, this, [this] {
        // The text view must take in the new text before the scroll, or the bottom it goes to
        // would be the old one.
        text_->textAppended();
        followOutput();
    });
    connect(&state, &AppState::changed, this, [this](AppStateField field) {
        if (field == AppStateField::logsOutput) {
            text_->textReplaced();
            followOutput();
        }
    });
    // The log text is left out of these fields on purpose of the connections above: new output
    // does not rerun sync() and rewrite the controls.
    observeState(state, this,
                 {AppStateField::logsContainerID, AppStateField::logsMode, AppStateField::followLogs,
                  AppStateField::isLoadingLogs, AppStateField::logsSearchQuery, AppStateField::logsColorSchemeOverride},
                 [this] { sync(); });
    // The notices report changes only, so the values the state already holds are shown by this
    // first call.
    sync();
}

ColorScheme LogView::effectiveLogAppearance() const {
    return state_.logsColorSchemeOverride().value_or(colorSchemeOf(palette()));
}

// Only a change of the text moves the view, and only while following; under a query the view holds the matching
// lines alone, so its bottom is the newest match.
void LogView::followOutput() {
    if (state_.followLogs()) {
        text_->scrollToBottom();
    }
}

void LogView::sync() {
    const ColorScheme appearance = effectiveLogAppearance();
    const bool dark = appearance == ColorScheme::dark;
    appearance_->setText(dark ? "Light" : "Dark");
    setSymbol(appearance_, dark ? "sun.max" : "moon");
    const QString label = dark ? "Use light log appearance" : "Use dark log appearance";
    appearance_->setToolTip(label);
    appearance_->setAccessibleName(label);

    showCaption(caption_, state_.logsContainerID());
    modes_->button(static_cast<int>(state_.logsMode()))->setChecked(true);
    follow_->setChecked(state_.followLogs());
    spinner_->setVisible(state_.isLoadingLogs());
    search_->showQuery(toQString(state_.logsSearchQuery()));

    // An override gives the text area a scheme of its own; without one, an empty palette drops
    // that scheme and lets the area inherit from its parent again.
    if (const auto scheme = state_.logsColorSchemeOverride()) {
        text_->setColorScheme(*scheme);
    } else {
        text_->setPalette(QPalette());
    }
    const SearchMatchColors colors = searchMatchColors(accessibleTheme(this).increaseContrast, appearance);
    text_->setMatchColors(colors.background, colors.foreground);
    // sync() runs for any of the observed fields and for palette changes, so the query is passed
    // on only when it differs from the last one shown; toggling Follow, for example, does not
    // filter the log again.
    if (state_.logsSearchQuery() != shownQuery_) {
        shownQuery_ = state_.logsSearchQuery();
        text_->setQuery(shownQuery_, QLocale().bcp47Name().toStdString(), LogTextView::QueryUse::filterAndMark);
    }
}

void LogView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && text_) { // not while the panel is still being built
        sync();
    }
}

} // namespace pallinor
