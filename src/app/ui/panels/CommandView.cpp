/*
 * Builds the command panel's widgets once, then keeps them in step with AppState along two paths.
 * A change of the output or an edit of the query goes through showOutput(), which filters the text
 * into shown_ and remakes the JSON runs and the match marks. A change of an observed command
 * field, the output included, goes through sync(), which refreshes the widgets around the text. A
 * palette change takes both paths, because each of them sets colours that depend on the theme.
 */
#include "app/ui/panels/CommandView.h"

#include "app/model/StandardColor.h"
#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/CommandOutputColoring.h"
#include "app/ui/panels/PanelParts.h"
#include "app/ui/panels/PanelSearchRow.h"
#include "app/ui/panels/SearchMatchColors.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

StandardColor tokenColor(JSONTokenKind kind) {
    switch (kind) {
    case JSONTokenKind::key:
        return StandardColor::blue;
    case JSONTokenKind::string:
        return StandardColor::green;
    case JSONTokenKind::boolean:
        return StandardColor::orange;
    case JSONTokenKind::null:
        return StandardColor::gray;
    case JSONTokenKind::number:
        break;
    }
    // Numbers leave the switch for this return, which also gives a value outside the listed kinds
    // a colour, so each path returns one.
    return StandardColor::purple;
}

// Read at each call instead of being kept, so a change of the default QLocale reaches the next
// showOutput(). The tag has the form "en-US".
std::string userLocale() {
    return QLocale().bcp47Name().toStdString();
}

} // namespace

CommandView::CommandView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "command");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(2);

    auto* topBar = new QHBoxLayout;
    topBar->setContentsMargins(8, 8, 8, 8);
    topBar->addStretch(1);
    auto* close = makeCloseButton("command.close", this);
    topBar->addWidget(close);
    layout->addLayout(topBar);

    caption_ = makeCaption("command.caption", this);
    layout->addWidget(caption_);
    invocation_ = new QLabel(this);
    setAccessibilityIdentifier(invocation_, "command.invocation");
    invocation_->setTextFormat(Qt::PlainText);
    invocation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    invocation_->setContentsMargins(4, 4, 4, 4);
    invocation_->setWordWrap(true);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    invocation_->setFont(mono);
    layout->addWidget(invocation_);

    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(8, 8, 8, 8);
    controls->setSpacing(8);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(12);
    status_ = makeCaption("command.status", this);
    status_->setContentsMargins(0, 0, 0, 0);
    statusRow->addWidget(status_);
    spinner_ = makeSpinner("command.loading", this);
    statusRow->addWidget(spinner_);
    statusRow->addStretch(1);
    controls->addLayout(statusRow);
    search_ = new PanelSearchRow("command", "Search output...", "Clear command output search", this);
    controls->addWidget(search_);
    layout->addLayout(controls);

    text_ = new LogTextView(this);
    setAccessibilityIdentifier(text_, "commandContent");
    // The view is given the address of shown_, so showOutput() can assign new text in place and
    // then only has to call textReplaced().
    text_->setText(&shown_, LogDocument::Mode::plain);
    // Taken from the state, so a panel created over existing output treats the next change as
    // growth and scrolls to the end.
    outputWasEmpty_ = state.commandOutput().empty();
    auto* area = new QVBoxLayout;
    area->setContentsMargins(8, 8, 8, 8);
    area->addWidget(text_);
    layout->addLayout(area, 1);

    connect(close, &QPushButton::clicked, this, [this] { state_.setShowCommandPanel(false); });
    connect(search_, &PanelSearchRow::edited, this, [this](const QString& query) {
        query_ = query.toStdString();
        showOutput();
    });
    connect(&state, &AppState::changed, this, [this](AppStateField field) {
        if (field == AppStateField::commandOutput) {
            // A command's result arrives whole (an inspection's JSON): it is read from its top. Output that grows
            // after it follows its newest line.
            const bool arrivedWhole = outputWasEmpty_;
            // Updated only after the old value is read: from empty to "a" scrolls to the top, from
            // "a" to "ab" to the end. Clearing the output sets it again for the next command.
            outputWasEmpty_ = state_.commandOutput().empty();
            showOutput();
            if (arrivedWhole) {
                text_->scrollToTop();
            } else {
                text_->scrollToBottom();
            }
        }
    });
    observeState(state, this,
                 {AppStateField::commandContainerID, AppStateField::commandInvocation, AppStateField::commandOutput,
                  AppStateField::commandExitCode, AppStateField::isLoadingCommand},
                 [this] { sync(); });
    // The connection above reports later changes only, so the output the state already holds is
    // shown by this call.
    showOutput();
    sync();
}

// The shown text, its JSON colours and the marks, made again from the output and the query.
void CommandView::showOutput() {
    // The same query and locale go to setQuery() below, so the filter and the marks work from the
    // same input.
    CommandOutputShown shown = commandOutputShown(state_.commandOutput(), query_, userLocale());
    shown_ = std::move(shown.text);
    const ColorScheme scheme = colorSchemeOf(palette());
    std::vector<QColor> colors;
    // A run carries its token's kind as a number that selects one of these colours, so this list
    // has to stand in the order of the enumerators.
    for (const JSONTokenKind kind : {JSONTokenKind::key, JSONTokenKind::string, JSONTokenKind::boolean,
                                     JSONTokenKind::null, JSONTokenKind::number}) {
        colors.push_back(toQColor(standardColor(tokenColor(kind), scheme)));
    }
    text_->setExtraRunColors(std::move(colors));
    std::vector<LogTextView::ExtraRun> runs;
    runs.reserve(shown.tokens.size());
    for (const JSONToken& token : shown.tokens) {
        runs.push_back({token.begin, token.end, static_cast<std::uint32_t>(token.kind)});
    }
    text_->setExtraRuns(std::move(runs));
    // Called once the text, colours and runs are all in place, so the view does not hear of new
    // text while the old runs still stand.
    text_->textReplaced();
    // The lines were already filtered above, so the view is asked only to mark the matches within
    // them.
    text_->setQuery(query_, userLocale(), LogTextView::QueryUse::markOnly);
}

// Rereads each value from the state and takes no argument for what changed, so repeated calls do
// no harm. The output text is left to showOutput().
void CommandView::sync() {
    showCaption(caption_, state_.commandContainerID());
    invocation_->setVisible(!state_.commandInvocation().empty());
    invocation_->setText(toQString(state_.commandInvocation()));
    status_->setText(toQString(state_.commandStatusText()));
    spinner_->setVisible(state_.isLoadingCommand());
    text_->setPlaceholderText(state_.isLoadingCommand() ? "Running command..." : "No command output available");
    // Match colours follow the theme and not the state; setting them here lets changeEvent() renew
    // them through sync().
    const AccessibleTheme theme = accessibleTheme(this);
    const SearchMatchColors colors = searchMatchColors(theme.increaseContrast, theme.colorScheme);
    text_->setMatchColors(colors.background, colors.foreground);
}

// Of the widgets that showOutput() and sync() use, text_ is the last to be created, so a non-null
// text_ means the others exist too.
void CommandView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && text_) { // not while the panel is still being built
        showOutput();
        sync();
    }
}

} // namespace pallinor
