#include "app/ui/images/BuildHistoryView.h"

#include "app/model/BuildHistoryRecord.h"
#include "app/state/AppState.h"
#include "app/state/Scheduler.h"
#include "app/ui/images/BuildTitleBlock.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/EmptyStateView.h"
#include "app/ui/kit/LogTextView.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/WrappingRowLayout.h"
#include "app/ui/panels/PanelParts.h"
#include "app/ui/panels/PanelSearchRow.h"
#include "app/ui/panels/SearchMatchColors.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace pallinor {

namespace {

std::string userLocale() {
    return QLocale().bcp47Name().toStdString();
}

// The bytes compared at each end of the shown text.
constexpr std::size_t comparedEnd = 64 * 1024;

// Whether `output` is `shown` with bytes added at its end. The state only ever adds to a record's output (a new
// build of the same image starts after the earlier text), so the two ends of the shown text tell a grown text
// from one set anew; comparing all of a long output at every flush would cost more than showing the flush.
bool extends(const std::string& output, const std::string& shown) {
    if (output.size() < shown.size()) {
        return false;
    }
    const std::size_t head = std::min(shown.size(), comparedEnd);
    const std::size_t tail = std::min(shown.size() - head, comparedEnd);
    const std::size_t tailStart = shown.size() - tail;
    return std::memcmp(output.data(), shown.data(), head) == 0 &&
           std::memcmp(output.data() + tailStart, shown.data() + tailStart, tail) == 0;
}

QLabel* makeCaptionLabel(const char* identifier, QWidget* parent) {
    auto* label = new QLabel(parent);
    setAccessibilityIdentifier(label, identifier);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, TextStyle::caption);
    applySecondaryTextColor(label);
    return label;
}

} // namespace

BuildHistoryView::BuildHistoryView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state) {
    setAccessibilityIdentifier(this, "buildHistory");
    stack_ = new QStackedLayout(this);
    empty_ = new EmptyStateView("No Build History", "text.append",
                                "Start a build or select an image with build history to view logs here.", this);
    stack_->addWidget(empty_);

    record_ = new QWidget(this);
    auto* layout = new QVBoxLayout(record_);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    // The detail column is narrow: the header's and the status row's parts wrap rather than cut their texts.
    auto* header = new WrappingRowLayout(nullptr, 8, 4);
    title_ = new BuildTitleBlock("buildHistory", " build history", record_);
    header->addWidget(title_);
    cancel_ = new QPushButton(record_);
    setAccessibilityIdentifier(cancel_, "buildHistory.cancel");
    setSymbol(cancel_, "xmark.octagon");
    header->addTrailingWidget(cancel_);
    auto* close = makeCloseButton("buildHistory.close", record_);
    header->addTrailingWidget(close);
    layout->addLayout(header);

    invocation_ = new QLabel(record_);
    setAccessibilityIdentifier(invocation_, "buildHistory.invocation");
    invocation_->setTextFormat(Qt::PlainText);
    invocation_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    invocation_->setContentsMargins(4, 4, 4, 4);
    invocation_->setWordWrap(true);
    applyTextStyle(invocation_, TextStyle::caption, {.monospaced = true});
    layout->addWidget(invocation_);

    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(8, 8, 8, 8);
    controls->setSpacing(8);
    auto* statusRow = new WrappingRowLayout(nullptr, 12, 4);
    status_ = makeCaptionLabel("buildHistory.status", record_);
    statusRow->addWidget(status_);
    spinner_ = makeSpinner("buildHistory.running", record_);
    spinner_->setFixedSize(spinner_->size() * 0.7);
    statusRow->addWidget(spinner_);
    updated_ = makeCaptionLabel("buildHistory.updated", record_);
    statusRow->addTrailingWidget(updated_);
    controls->addLayout(statusRow);
    search_ = new PanelSearchRow("buildHistory", "Search build output...", "Clear build output search", record_);
    controls->addWidget(search_);
    layout->addLayout(controls);

    output_ = new LogTextView(record_);
    setAccessibilityIdentifier(output_, "buildHistory.output");
    output_->setText(&shown_, LogDocument::Mode::plain);
    auto* area = new QVBoxLayout;
    area->setContentsMargins(8, 8, 8, 8);
    area->addWidget(output_);
    layout->addLayout(area, 1);
    stack_->addWidget(record_);

    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (shownID_) {
            state_.cancelBuildHistory(*shownID_);
        }
    });
    connect(close, &QPushButton::clicked, this, [this] { state_.setSelectedBuildHistoryID(std::nullopt); });
    connect(search_, &PanelSearchRow::edited, this, [this](const QString& query) {
        searchQuery_ = query.toStdString();
        output_->setQuery(searchQuery_, userLocale(), LogTextView::QueryUse::filterAndMark);
    });
    observeState(state, this, {AppStateField::buildHistories, AppStateField::selectedBuildHistoryID},
                 [this] { sync(); });
    updateMatchColors();
    sync();
}

bool BuildHistoryView::showsRecord() const {
    return stack_->currentWidget() == record_;
}

// Read in place: a copy of the record would copy the whole output at every flush.
const BuildHistoryRecord* BuildHistoryView::selectedRecord() const {
    const std::optional<std::string>& id = state_.selectedBuildHistoryID();
    if (!id) {
        return nullptr;
    }
    const auto found = state_.buildHistories().find(*id);
    return found == state_.buildHistories().end() ? nullptr : &found->second;
}

void BuildHistoryView::sync() {
    const BuildHistoryRecord* record = selectedRecord();
    const bool wasShowing = shownID_.has_value();
    const bool selectionMoved = state_.selectedBuildHistoryID() != selectedID_;
    selectedID_ = state_.selectedBuildHistoryID();
    if (record == nullptr) {
        stack_->setCurrentWidget(empty_);
        shownID_.reset();
        shown_.clear();
        output_->textReplaced();
        return;
    }
    stack_->setCurrentWidget(record_);
    showRecord(*record);
    const bool outputChanged = showOutput(*record);
    // A record shown right after the empty state waits for its next change before it scrolls.
    if (!wasShowing) {
        return;
    }
    if (selectionMoved) {
        selectionChanged();
    } else if (outputChanged) {
        throttledScrollToBottom();
    }
}

void BuildHistoryView::showRecord(const BuildHistoryRecord& record) {
    title_->showImage(record.imageName, record.runtime);
    cancel_->setVisible(record.isRunning);
    cancel_->setText(record.cancellationRequested ? "Cancelling..." : "Cancel Build");
    cancel_->setEnabled(!record.cancellationRequested);
    invocation_->setVisible(!record.invocation.empty());
    invocation_->setText(toQString(record.invocation));
    status_->setText(toQString(record.statusText()));
    spinner_->setVisible(record.isRunning);
    updated_->setText(toQString("Updated " + record.updatedAt.iso8601(Iso8601Fraction::none)));
    output_->setPlaceholderText(record.isRunning ? "Waiting for build output..." : "No build output available");
}

bool BuildHistoryView::showOutput(const BuildHistoryRecord& record) {
    if (shownID_ == record.id && extends(record.output, shown_)) {
        if (record.output.size() == shown_.size()) {
            return false;
        }
        shown_.append(record.output, shown_.size());
        output_->textAppended();
        return true;
    }
    const bool changed = !shownID_ || shown_ != record.output;
    shownID_ = record.id;
    // A copy is exactly as long as its source, so the first flush after it would move the whole output to a
    // new buffer; room for as much again makes that flush and the ones after it cost only their new bytes.
    if (shown_.capacity() < 2 * record.output.size()) {
        std::string{}.swap(shown_);
        shown_.reserve(2 * record.output.size());
    }
    shown_.assign(record.output);
    output_->textReplaced();
    return changed;
}

void BuildHistoryView::throttledScrollToBottom() {
    const Date now = state_.scheduler().now();
    if (now.timeIntervalSinceReferenceDate() - lastScrollTime_.timeIntervalSinceReferenceDate() > scrollInterval) {
        output_->scrollToBottom();
        lastScrollTime_ = now;
    }
}

void BuildHistoryView::selectionChanged() {
    searchQuery_.clear();
    search_->clear();
    output_->setQuery(searchQuery_, userLocale(), LogTextView::QueryUse::filterAndMark);
    lastScrollTime_ = distantPast;
    output_->scrollToBottom();
}

void BuildHistoryView::updateMatchColors() {
    const AccessibleTheme theme = accessibleTheme(this);
    const SearchMatchColors colors = searchMatchColors(theme.increaseContrast, theme.colorScheme);
    output_->setMatchColors(colors.background, colors.foreground);
}

void BuildHistoryView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && output_ != nullptr) {
        updateMatchColors();
    }
}

} // namespace pallinor
