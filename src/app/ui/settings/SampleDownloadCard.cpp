/*
 * The card is built once, and from then on only its texts, visibility and enabled state change.
 * The constructor creates every row, including the ones that start out hidden, then registers an
 * observer on three AppState fields and runs sync(), which reads the state and shows, hides or
 * refills the rows. Control runs in a circle: a button calls AppState, AppState changes a field,
 * and the observer calls sync() again. sync() dereferences the stored widget pointers without
 * checking them, so all of them must be set before its first call.
 */
#include "app/ui/settings/SampleDownloadCard.h"

#include "app/state/AppState.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"
#include "app/ui/settings/PreferenceRows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int sourceSpacing = 4;
constexpr int downloadedSpacing = 8;
constexpr int stepsSpacing = 6;
constexpr int progressSpacing = 10;
constexpr int sampleSymbolSize = 16;

// Plain text format keeps a path, name or error message that happens to contain markup from being
// rendered as rich text. Wrapping is on by default here; callers that need a single line switch it
// off on the returned label.
QLabel* text(const QString& content, TextStyle style, bool secondary, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    applyTextStyle(label, style);
    if (secondary) {
        applySecondaryTextColor(label);
    }
    return label;
}

// A short status beside its symbol: wrapped, a row would give it the narrower width a wrapping label asks for and
// break it over two lines with room to spare.
QLabel* statusLine(const QString& content, bool secondary, QWidget* parent) {
    QLabel* label = text(content, TextStyle::body, secondary, parent);
    label->setWordWrap(false);
    return label;
}

// Adding an item to the layout makes it a child of the new widget, so the parent an item was
// created with is only provisional. That is what lets one setVisible() on the returned column hide
// everything in it.
QWidget* stackedColumn(std::initializer_list<QWidget*> items, int spacing, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item);
    }
    return widget;
}

} // namespace

SampleDownloadCard::SampleDownloadCard(AppState& state, QWidget* parent)
    : RoundedPanel(Kind::card, parent)
    , state_(state) {
    auto* heading = text(QStringLiteral("Sample Container Files"), TextStyle::headline, false, this);
    heading->setWordWrap(false);
    addItem(heading);
    const FirstRunSampleDefinition sample = AppState::firstRunSampleDefinition();
    addItem(text(QStringLiteral("Download the %1 sample from GitHub, then use the native Images screen to build it and "
                                "run it.")
                     .arg(QString::fromStdString(sample.displayName)),
                 TextStyle::body, true, this));

    const QString repositoryURL = QString::fromStdString(sample.repositoryURL);
    auto* copy = new QPushButton(repositoryURL, this);
    copy->setFlat(true);
    // Inside a dialog, an auto-default button can be pressed by the Enter key; copying should take
    // a deliberate click.
    copy->setAutoDefault(false);
    setSymbol(copy, "doc.on.doc");
    copy->setToolTip(QStringLiteral("Copy the sample source repository URL"));
    // The URL is captured by value because the constructor's local is gone by the time a click
    // arrives.
    connect(copy, &QPushButton::clicked, this, [repositoryURL] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(repositoryURL);
    });
    addItem(stackedColumn(
        {text(QStringLiteral("Source repository"), TextStyle::caption, true, this), leadingRow({copy}),
         text(QStringLiteral("Click the link above to copy the source URL."), TextStyle::caption, true, this)},
        sourceSpacing, this));

    auto* spinner = new QProgressBar(this);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, since no percentage
    // is available here.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(80);
    // The member holds the whole row, so hiding it takes away the spinner and its text together.
    progress_ = leadingRow({spinner, statusLine(QStringLiteral("Downloading sample files\u2026"), true, this)},
                           progressSpacing);
    addItem(progress_);

    // Created empty; sync() supplies the message and decides whether the label is seen.
    error_ = text(QString(), TextStyle::caption, false, this);
    addItem(error_);
    downloaded_ = downloadedBlock();
    addItem(downloaded_);

    download_ = symbolButton(QStringLiteral("Download Sample Container Files"), "square.and.arrow.down", this);
    setProminent(download_, true);
    openImages_ = symbolButton(QStringLiteral("Open Images"), "shippingbox", this);
    addItem(leadingRow({download_, openImages_}));
    // The click only starts the work. The disabled button, the progress row and the outcome reach
    // the card through the observed fields, not through a result handled here.
    connect(download_, &QPushButton::clicked, this,
            [this] { startScreenTask(state_.downloadFirstRunSampleContainerFiles()); });
    connect(openImages_, &QPushButton::clicked, this, [this] { state_.selectMenu(SidebarItem::images); });

    observeState(state, this,
                 {AppStateField::isDownloadingFirstRunSample, AppStateField::firstRunSampleDownloadError,
                  AppStateField::firstRunSampleDownloadDirectory},
                 [this] { sync(); });
    // Brings the rows in line with the state as it is now, for example when the card is made while
    // a download is already running or after one has finished.
    sync();
}

// Besides returning the block, this sets folder_, steps_, dockerfileStep_ and contextStep_, so it
// has to run before the first sync(). The steps form a column of their own inside the block, which
// lets sync() hide them while the folder stays visible.
QWidget* SampleDownloadCard::downloadedBlock() {
    auto* mark = new QLabel(this);
    setSymbol(mark, "checkmark.circle.fill", sampleSymbolSize, statusTint(AccessibleStatus::success));
    folder_ = text(QString(), TextStyle::caption, false, this);
    applyTextStyle(folder_, TextStyle::caption, {.monospaced = true});
    // Lets the user select the path with the mouse and copy it.
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* whatsNext = text(QStringLiteral("What\u2019s next"), TextStyle::subheadline, true, this);
    applyTextStyle(whatsNext, TextStyle::subheadline, {.weight = QFont::Medium});
    // Steps 3 and 4 contain paths known only after a download, so they start empty and sync()
    // writes them, numbers included. Their place in the list below must match those numbers.
    dockerfileStep_ = text(QString(), TextStyle::caption, true, this);
    contextStep_ = text(QString(), TextStyle::caption, true, this);
    steps_ = stackedColumn(
        {whatsNext, text(QStringLiteral("1. Open Images."), TextStyle::caption, true, this),
         text(QStringLiteral("2. Choose Container Build or Docker Build."), TextStyle::caption, true, this),
         dockerfileStep_, contextStep_,
         text(QStringLiteral("5. After the image appears, choose Run Container."), TextStyle::caption, true, this)},
        stepsSpacing, this);
    return stackedColumn(
        {leadingRow({mark, statusLine(QStringLiteral("Sample files downloaded"), false, this)}, downloadedSpacing),
         folder_, steps_},
        downloadedSpacing, this);
}

// Recomputes every changing part from the state, whichever field changed, so it can be run
// repeatedly. With folder /tmp/s and Dockerfile /tmp/s/Dockerfile, step 3 reads "Select
// /tmp/s/Dockerfile as the Dockerfile." and step 4 "Use /tmp/s as the build context."
void SampleDownloadCard::sync() {
    const bool downloading = state_.isDownloadingFirstRunSample();
    progress_->setVisible(downloading);
    const std::optional<std::string>& error = state_.firstRunSampleDownloadError();
    // An error that is present but empty counts as no error, so no blank line takes up room.
    error_->setVisible(error && !error->empty());
    error_->setText(QString::fromStdString(error.value_or("")));
    followTextColor(error_, &errorTextRed);

    const std::optional<std::string>& folder = state_.firstRunSampleDownloadDirectory();
    // The folder and the Dockerfile are tested separately: with a folder but no Dockerfile path,
    // the block shows the folder without the steps.
    downloaded_->setVisible(folder.has_value());
    const std::optional<std::string> dockerfile = state_.firstRunSampleDockerfilePath();
    steps_->setVisible(dockerfile.has_value());
    // Without a folder the old texts stay in the labels, unseen, because the block around them is
    // hidden.
    if (folder) {
        folder_->setText(QString::fromStdString(*folder));
        contextStep_->setText(QStringLiteral("4. Use %1 as the build context.").arg(QString::fromStdString(*folder)));
    }
    if (dockerfile) {
        dockerfileStep_->setText(
            QStringLiteral("3. Select %1 as the Dockerfile.").arg(QString::fromStdString(*dockerfile)));
    }
    download_->setText(folder ? QStringLiteral("Download Sample Container Files Again")
                              : QStringLiteral("Download Sample Container Files"));
    // Keeps this button from starting a second download while one is running.
    download_->setEnabled(!downloading);
    openImages_->setVisible(folder.has_value());
}

} // namespace pallinor
