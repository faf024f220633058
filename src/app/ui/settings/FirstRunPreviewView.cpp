/*
 * Draws the first-run page as a scrolling column of blocks and keeps it in step with AppState. The
 * constructor builds the blocks once, mostly with empty labels, and stores pointers to the parts
 * that change. Each change of an observed field runs sync, which asks for the page state, hides
 * the column if there is none, and otherwise refills the labels, cards and buttons from the
 * content functions. Clicks go to the state as menu choices, settings, actions or screen tasks.
 */
#include "app/ui/settings/FirstRunPreviewView.h"

#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"
#include "app/ui/settings/PreferenceRows.h"
#include "app/ui/settings/RoundedPanel.h"
#include "app/ui/settings/RuntimeCard.h"
#include "app/ui/settings/SampleDownloadCard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int previewSectionSpacing = 20;
constexpr int verticalMargin = 8;
constexpr int headerSpacing = 10;
constexpr int detailMaximumWidth = 760;
constexpr int previewChipSpacing = 12;
constexpr int checklistSpacing = 12;
constexpr int checklistTextSpacing = 4;
constexpr int cardsSpacing = 16;
constexpr int actionSpacing = 12;
constexpr int previewSymbolSize = 16;

// Plain text keeps characters such as < from being read as markup. Wrapping is on by default here,
// and the chips and checklist rows turn it off for themselves.
QLabel* styledText(const QString& content, TextStyle style, TextStyleVariant variant, bool secondary, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    applyTextStyle(label, style, variant);
    if (secondary) {
        applySecondaryTextColor(label);
    }
    return label;
}

// A card at the leading edge of its full-width slot, only as wide as its content.
QWidget* leadingSlot(QWidget* card) {
    return leadingRow({card});
}

} // namespace

FirstRunPreviewView::FirstRunPreviewView(AppState& state, QUrl containerRuntimeURL, QUrl dockerRuntimeURL,
                                         QWidget* parent)
    : QScrollArea(parent)
    , state_(state) {
    // Lets the column follow the width of the view, which the wrapped texts need. Without it the
    // column would keep its own preferred size.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The column must exist before the block functions below run, since they use it as the parent
    // of what they create.
    column_ = new QWidget(this);
    auto* layout = new QVBoxLayout(column_);
    layout->setContentsMargins(verticalMargin, verticalMargin, verticalMargin, verticalMargin);
    layout->setSpacing(previewSectionSpacing);
    layout->addWidget(header());
    layout->addWidget(leadingSlot(checklist()));
    layout->addWidget(runtimeCards(std::move(containerRuntimeURL), std::move(dockerRuntimeURL)));
    layout->addWidget(leadingSlot(new SampleDownloadCard(state, column_)));
    layout->addWidget(leadingSlot(nextActions()));
    layout->addWidget(leadingSlot(previewFooter()));
    layout->addStretch();
    // Hands the column to the scroll area. Qt wants its layout to be in place by then.
    setWidget(column_);

    // These fields cover what sync reads, directly or through the content functions. If the page
    // starts to show another value, its field belongs in this list, or the page will keep the old
    // value until something else changes.
    observeState(state, this,
                 {AppStateField::selectedMenu, AppStateField::firstRunPreviewEnabled, AppStateField::lastRefreshDate,
                  AppStateField::isLoading, AppStateField::containerEnabled, AppStateField::containerBackendMode,
                  AppStateField::containerRuntimeLocation, AppStateField::containerNavigationRestricted,
                  AppStateField::systemStatus, AppStateField::dockerEnabled, AppStateField::dockerRuntimeLocation,
                  AppStateField::dockerSocketLocation, AppStateField::images, AppStateField::dockerImages,
                  AppStateField::containers, AppStateField::dockerContainers},
                 [this] { sync(); });
    // Must come after all the blocks are built, because it writes through the pointers they store.
    sync();
}

QWidget* FirstRunPreviewView::header() {
    auto* block = new QWidget(column_);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(headerSpacing);
    layout->addWidget(
        styledText(QStringLiteral("Get Started"), TextStyle::caption, {.weight = QFont::DemiBold}, true, block));
    title_ = styledText(QString(), TextStyle::largeTitle, {.weight = QFont::DemiBold}, false, block);
    detail_ = styledText(QString(), TextStyle::body, {}, true, block);
    detail_->setMaximumWidth(detailMaximumWidth);
    layout->addWidget(title_);
    // In a row, the column measures the wrapped detail at the width it is capped to: measured at the column's
    // full width it would get too few lines' height, taken from the figures under it.
    auto* detailRow = new QHBoxLayout;
    // The label takes the width up to its maximum and the spacer gets what is left: in a row 1000
    // wide the text stops at 760.
    detailRow->addWidget(detail_, 1);
    detailRow->addStretch(0);
    layout->addLayout(detailRow);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(previewChipSpacing);
    // The order of these titles fixes the indexes in chipValues_: 0 for images, 1 for containers,
    // 2 for the preview switch. sync writes to them by these numbers.
    for (const char* chipTitle : {"Images", "Containers", "Preview"}) {
        auto* chip = new RoundedPanel(RoundedPanel::Kind::chip, block);
        QLabel* caption = styledText(QString::fromUtf8(chipTitle), TextStyle::caption, {}, true, chip);
        QLabel* value = styledText(QString(), TextStyle::headline, {}, false, chip);
        // A chip is as wide as its texts: wrapping labels would get only a guess of their height and be cut.
        for (QLabel* text : {caption, value}) {
            text->setWordWrap(false);
            chip->addItem(text);
        }
        chipValues_.push_back(value);
        chips->addWidget(chip);
    }
    chips->addStretch();
    layout->addLayout(chips);
    return block;
}

QWidget* FirstRunPreviewView::checklist() {
    RoundedPanel* card = RoundedPanel::card(QStringLiteral("Checklist"), column_);
    // Three rows for the three items of firstRunChecklist. sync indexes the rows by item, so there
    // must be at least as many rows as items.
    for (int index = 0; index < 3; ++index) {
        auto* row = new QWidget(card);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(checklistSpacing);
        ChecklistRow parts{new QLabel(row), styledText(QString(), TextStyle::body, {}, false, row),
                           styledText(QString(), TextStyle::caption, {}, true, row)};
        // The card is only as wide as its rows, so they never wrap.
        parts.title->setWordWrap(false);
        parts.detail->setWordWrap(false);
        // Lowers the symbol a little, as it is aligned to the top of the row next to two lines of
        // text.
        parts.symbol->setContentsMargins(0, 2, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(checklistTextSpacing);
        texts->addWidget(parts.title);
        texts->addWidget(parts.detail);
        layout->addWidget(parts.symbol, 0, Qt::AlignTop);
        layout->addLayout(texts);
        layout->addStretch();
        checklistRows_.push_back(parts);
        card->addItem(row);
    }
    return card;
}

QWidget* FirstRunPreviewView::runtimeCards(QUrl containerRuntimeURL, QUrl dockerRuntimeURL) {
    auto* row = new QWidget(column_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardsSpacing);
    containerCard_ = new RuntimeCard(std::move(containerRuntimeURL), row);
    dockerCard_ = new RuntimeCard(std::move(dockerRuntimeURL), row);
    for (RuntimeCard* card : {containerCard_, dockerCard_}) {
        layout->addWidget(card, 1, Qt::AlignTop);
        // Both cards lead to the same preferences page, so one handler serves them.
        connect(card, &RuntimeCard::preferencesPressed, this, [this] { state_.selectMenu(SidebarItem::preferences); });
    }
    // The action openSystemPage does not say whose page is meant, so each connection adds the page
    // of its own runtime.
    connect(containerCard_, &RuntimeCard::primaryPressed, this,
            [this](RuntimeCardContent::Primary action) { actOnRuntimeCard(action, SidebarItem::system); });
    connect(dockerCard_, &RuntimeCard::primaryPressed, this,
            [this](RuntimeCardContent::Primary action) { actOnRuntimeCard(action, SidebarItem::dockerSystem); });
    return row;
}

// Carries out the primary button of either card. systemPage matters only for openSystemPage; the
// other actions ignore it. Menu choices are made directly, while starting the system and detecting
// the socket are handed over as screen tasks.
void FirstRunPreviewView::actOnRuntimeCard(RuntimeCardContent::Primary action, SidebarItem systemPage) {
    switch (action) {
    case RuntimeCardContent::Primary::openPreferences:
        state_.selectMenu(SidebarItem::preferences);
        return;
    case RuntimeCardContent::Primary::openSystemPage:
        state_.selectMenu(systemPage);
        return;
    case RuntimeCardContent::Primary::startSystem:
        startScreenTask(state_.startSystem());
        return;
    case RuntimeCardContent::Primary::detectSocket:
        startScreenTask(state_.autodetectDockerSocket());
        return;
    }
}

// Builds the frame only. The introduction is filled by sync and the buttons by syncNextActions,
// because both depend on the page state.
QWidget* FirstRunPreviewView::nextActions() {
    RoundedPanel* card = RoundedPanel::card(QStringLiteral("Next Actions"), column_);
    introduction_ = styledText(QString(), TextStyle::body, {}, true, card);
    card->addItem(introduction_);
    auto* buttons = new QWidget(card);
    // The layout is installed on this widget, so syncNextActions can later get the parent for new
    // buttons from parentWidget().
    actionButtons_ = new QHBoxLayout(buttons);
    actionButtons_->setContentsMargins(0, 0, 0, 0);
    actionButtons_->setSpacing(actionSpacing);
    card->addItem(buttons);
    return card;
}

QWidget* FirstRunPreviewView::previewFooter() {
    RoundedPanel* card = RoundedPanel::card(QStringLiteral("Get Started Settings"), column_);
    previewToggle_ = new QCheckBox(QStringLiteral("Show Get Started preview"), card);
    card->addItem(previewToggle_);
    card->addItem(
        styledText(QStringLiteral("Turn this off to return to the standard startup flow. You can turn it back "
                                  "on later in Preferences."),
                   TextStyle::body, {}, true, card));
    // clicked comes from the user's click and not from setChecked. That is why sync can set the
    // box without a signal blocker and without writing the value back to the state.
    connect(previewToggle_, &QCheckBox::clicked, this, [this](bool on) { state_.setFirstRunPreviewEnabled(on); });
    return card;
}

// Without a page state the column is hidden and the rest is skipped, so the labels keep their old
// texts unseen. Once there is a page state again, the same call shows the column and fills it
// anew.
void FirstRunPreviewView::sync() {
    const std::optional<FirstRunPreviewState> pageState = state_.firstRunPreviewState();
    column_->setVisible(pageState.has_value());
    if (!pageState) {
        return;
    }
    const FirstRunHeaderText headerText = firstRunHeaderText(*pageState);
    title_->setText(QString::fromStdString(headerText.title));
    detail_->setText(QString::fromStdString(headerText.detail));
    // Adds up both runtimes: 3 images and 2 Docker images show as 5.
    chipValues_[0]->setText(QString::number(state_.images().size() + state_.dockerImages().size()));
    chipValues_[1]->setText(QString::number(state_.containers().size() + state_.dockerContainers().size()));
    chipValues_[2]->setText(state_.firstRunPreviewEnabled() ? QStringLiteral("On") : QStringLiteral("Off"));

    const std::vector<FirstRunChecklistItem> items = firstRunChecklist(state_);
    for (std::size_t index = 0; index < items.size(); ++index) {
        const ChecklistRow& row = checklistRows_[index];
        // An open item is drawn as a warning and not as an error, since it is a step still to be
        // taken.
        setSymbol(row.symbol, items[index].complete ? "checkmark.circle.fill" : "circle.dashed", previewSymbolSize,
                  statusTint(items[index].complete ? AccessibleStatus::success : AccessibleStatus::warning));
        row.title->setText(QString::fromStdString(items[index].title));
        row.detail->setText(QString::fromStdString(items[index].detail));
    }
    containerCard_->setContent(containerRuntimeCard(state_));
    dockerCard_->setContent(dockerRuntimeCard(state_));
    // Passing data() drops the view's length, which works because the introduction is a whole
    // string literal with its closing null character.
    introduction_->setText(QString::fromUtf8(firstRunNextActionsIntroduction(*pageState).data()));
    syncNextActions(*pageState);
    previewToggle_->setChecked(state_.firstRunPreviewEnabled());
}

// Replaces the buttons only when the list of actions differs from the one shown. sync runs for
// many fields, and rebuilding each time would take the keyboard focus and any half-finished click
// away from the buttons.
void FirstRunPreviewView::syncNextActions(FirstRunPreviewState pageState) {
    std::vector<FirstRunPreviewActionDescriptor> actions = state_.firstRunPreviewPrimaryActions(pageState);
    if (actions == shownActions_) {
        return;
    }
    // takeAt returns null once the layout is empty, which ends the loop. The layout does not own
    // the buttons, so both the widget and its item are deleted here. For the stretch at the end
    // widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = actionButtons_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const FirstRunPreviewActionDescriptor& action : actions) {
        auto* button = symbolButton(QString::fromStdString(action.title), firstRunActionSymbol(action.kind),
                                    actionButtons_->parentWidget());
        setProminent(button, action.isPrimary);
        // The handler keeps its own copy of the action, because the loop variable refers to a list
        // that is moved away below and replaced at the next change.
        connect(button, &QPushButton::clicked, this, [this, action] { state_.performFirstRunPreviewAction(action); });
        actionButtons_->addWidget(button);
    }
    // Keeps the buttons together at the leading edge. It is an item of the layout too, so the loop
    // above removes it and it has to be added again.
    actionButtons_->addStretch();
    // Remembered last, since the loop still reads the list and moving it empties the local one.
    shownActions_ = std::move(actions);
}

} // namespace pallinor
