/*
 * Builds the build log sheet and keeps the chosen content, the search text and the selected line
 * ids in step with one line model. Showing the sheet loads the log into buildLogData_ or a message
 * into loadError_; showSelectedText then hands the chosen text to the model, and applyQuery hands
 * it the search. Both end in restoreSelection, which selects the kept ids again and turns the
 * stack to the page that body() works out. The user's own selection comes back through
 * readSelection, which ignores the changes restoreSelection makes.
 */
#include "app/ui/images/ImageBuildLogViewer.h"

#include "app/state/AppState.h"
#include "app/ui/images/BuildLogLineDelegate.h"
#include "app/ui/images/BuildLogLineModel.h"
#include "app/ui/images/BuildTitleBlock.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyLoadingView.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/PanelParts.h"
#include "app/ui/panels/PanelSearchRow.h"
#include "app/ui/settings/SegmentedPicker.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr const char* noLogsFound = "No build logs found for this image";

// Hands the error label back through errorText, so that loadBuildLogs can fill it on each load.
// The stretches at both ends keep the column in the middle of the height.
QWidget* makeFailedBody(QLabel*& errorText, QWidget* parent) {
    auto* body = new QWidget(parent);
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(12);
    layout->addStretch(1);
    auto* symbol = new QLabel(body);
    setSymbol(symbol, "exclamationmark.triangle", 48);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* heading = new QLabel("Failed to load build logs", body);
    setAccessibilityIdentifier(heading, "buildLogs.failed");
    heading->setAlignment(Qt::AlignCenter);
    applyTextStyle(heading, TextStyle::headline);
    layout->addWidget(heading);
    errorText = new QLabel(body);
    setAccessibilityIdentifier(errorText, "buildLogs.error");
    // An exception's text may hold angle brackets; as plain text they are shown and not read as
    // markup.
    errorText->setTextFormat(Qt::PlainText);
    errorText->setAlignment(Qt::AlignCenter);
    errorText->setWordWrap(true);
    applyTextStyle(errorText, TextStyle::body);
    applySecondaryTextColor(errorText);
    layout->addWidget(errorText);
    layout->addStretch(1);
    return body;
}

QWidget* makeNoContentBody(QWidget* parent) {
    auto* body = new QLabel("No content available", parent);
    setAccessibilityIdentifier(body, "buildLogs.noContent");
    body->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    body->setMargin(12);
    applyTextStyle(body, TextStyle::body, {.monospaced = true});
    // A label does not fill its background by default, so the Window colour set below would not
    // show without this.
    body->setAutoFillBackground(true);
    QPalette palette = body->palette();
    palette.setColor(QPalette::Window, textBackgroundColor(parent));
    palette.setColor(QPalette::WindowText, secondaryTextColor(parent));
    body->setPalette(palette);
    return body;
}

} // namespace

ImageBuildLogViewer::ImageBuildLogViewer(AppState& state, QWidget* parent)
    : Sheet(parent) {
    setAccessibilityIdentifier(this, "buildLogs");
    setMinimumSize(640, 480);
    resize(800, 600);
    // The image is read once, here, so a later change of the state's selection does not change
    // what this sheet loads. With no image the id stays empty and runtime_ unset, which
    // loadBuildLogs turns into the noLogsFound message.
    const std::optional<ImageRow> image = state.selectedImage();
    if (image) {
        imageID_ = image->id;
        runtime_ = image->creatorCommand;
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* header = new QHBoxLayout;
    title_ = new BuildTitleBlock("buildLogs", " build logs", this);
    title_->showImage(image ? image->name : std::string(), runtime_.value_or(ObjectCreatorCommand::container));
    header->addWidget(title_);
    header->addStretch(1);
    auto* close = makeCloseButton("buildLogs.close", this);
    header->addWidget(close);
    layout->addLayout(header);

    // The segments stand in the order of BuildLogContentType, dockerfile 0 and buildLogs 1,
    // because the index is cast straight to that type and back.
    content_ = new SegmentedPicker("Content", {"Dockerfile", "Build Logs"}, this);
    setAccessibilityIdentifier(content_, "buildLogs.content");
    layout->addWidget(content_);
    search_ = new PanelSearchRow("buildLogs", "Search...", "Clear search", this);
    layout->addWidget(search_);

    body_ = new QStackedWidget(this);
    body_->addWidget(new BusyLoadingView("Loading build logs...", body_));
    body_->addWidget(makeFailedBody(errorText_, body_));
    body_->addWidget(makeNoContentBody(body_));
    lines_ = new BuildLogLineModel(this);
    list_ = new QListView(body_);
    setAccessibilityIdentifier(list_, "buildLogs.lines");
    list_->setAccessibleName("Build log lines");
    // Lets the list measure one row for all of them, which keeps a long log quick to lay out; it
    // holds only while all rows have the same height.
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setFont(textStyleFont(TextStyle::body, {.monospaced = true}));
    list_->setModel(lines_);
    delegate_ = new BuildLogLineDelegate(*lines_, list_);
    list_->setItemDelegate(delegate_);
    body_->addWidget(list_);
    layout->addWidget(body_, 1);

    connect(close, &QPushButton::clicked, this, &ImageBuildLogViewer::reject);
    connect(content_, &SegmentedPicker::segmentChosen, this,
            [this](int index) { selectContent(static_cast<BuildLogContentType>(index)); });
    connect(search_, &PanelSearchRow::edited, this, &ImageBuildLogViewer::applyQuery);
    // The selection model is the one setModel made above, so this line has to come after it.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ImageBuildLogViewer::readSelection);
    updateMatchColors();
}

ImageBuildLogViewer::Body ImageBuildLogViewer::body() const {
    // The error is tested first, since a failed load leaves buildLogData_ empty too and would
    // otherwise read as loading.
    if (loadError_) {
        return Body::failed;
    }
    if (!buildLogData_) {
        return Body::loading;
    }
    return lines_->rowCount() == 0 ? Body::noContent : Body::lines;
}

void ImageBuildLogViewer::showEvent(QShowEvent* event) {
    Sheet::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored;
    // loading then would throw away the search and the selection.
    if (!event->spontaneous()) {
        loadBuildLogs();
    }
}

// Every showing starts afresh: the build output, no search, no selection, the log read again.
void ImageBuildLogViewer::loadBuildLogs() {
    selectedContent_ = BuildLogContentType::buildLogs;
    searchQuery_.clear();
    search_->showQuery(QString());
    selectedLineIDs_.clear();
    buildLogData_.reset();
    loadError_.reset();
    try {
        // Without a runtime nothing is read. An empty result becomes a message just below, so a
        // load that returns or throws a std::exception leaves exactly one of buildLogData_ and
        // loadError_ set.
        buildLogData_ = runtime_ ? imageBuildLogs_.loadBuildLog(imageID_, *runtime_) : std::nullopt;
        if (!buildLogData_) {
            loadError_ = noLogsFound;
        }
    } catch (const std::exception& error) {
        loadError_ = error.what();
    }
    errorText_->setText(toQString(loadError_.value_or(std::string())));
    lines_->setQuery(searchQuery_, QLocale().bcp47Name().toStdString());
    showSelectedText();
}

void ImageBuildLogViewer::selectContent(BuildLogContentType content) {
    // Choosing the shown content again keeps the selection. A real change drops it, as a line id
    // from one text would mark an unrelated line in the other.
    if (content == selectedContent_) {
        return;
    }
    selectedContent_ = content;
    selectedLineIDs_.clear();
    showSelectedText();
}

void ImageBuildLogViewer::showSelectedText() {
    content_->setSelectedIndex(static_cast<int>(selectedContent_));
    // Stays null when nothing is loaded; otherwise it points into buildLogData_ and is good only
    // until that is reset or assigned again.
    const std::string* text = nullptr;
    if (buildLogData_) {
        text = selectedContent_ == BuildLogContentType::dockerfile ? &buildLogData_->dockerfile
                                                                   : &buildLogData_->buildOutput;
    }
    lines_->setText(text);
    restoreSelection();
}

void ImageBuildLogViewer::applyQuery(const QString& query) {
    searchQuery_ = query.toStdString();
    lines_->setQuery(searchQuery_, QLocale().bcp47Name().toStdString());
    std::erase_if(selectedLineIDs_, [this](std::uint32_t id) { return !lines_->rowOfLine(id).has_value(); });
    restoreSelection();
}

// The model was reset, which empties the list's selection; the kept ids are selected again.
void ImageBuildLogViewer::restoreSelection() {
    // The selection signal is sent during select() below, so the flag has to be set around that
    // call. All rows go into one selection, so the list changes once and not row by row.
    restoringSelection_ = true;
    QItemSelection selection;
    for (const std::uint32_t id : selectedLineIDs_) {
        if (const std::optional<int> row = lines_->rowOfLine(id)) {
            const QModelIndex index = lines_->index(*row);
            selection.select(index, index);
        }
    }
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    restoringSelection_ = false;
    const Body shown = body();
    body_->setCurrentIndex(static_cast<int>(shown));
}

void ImageBuildLogViewer::readSelection() {
    if (restoringSelection_) {
        return;
    }
    // Reads the whole selection anew instead of applying the signal's difference, so the set
    // matches the list whatever changed.
    selectedLineIDs_.clear();
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        selectedLineIDs_.insert(lines_->lineID(index.row()));
    }
}

void ImageBuildLogViewer::updateMatchColors() {
    const AccessibleTheme theme = accessibleTheme(this);
    delegate_->setMatchColors(searchMatchColors(theme.increaseContrast, theme.colorScheme));
    list_->viewport()->update();
}

void ImageBuildLogViewer::changeEvent(QEvent* event) {
    Sheet::changeEvent(event);
    // delegate_ is null until late in the constructor, and a palette change can arrive before
    // then.
    if (event->type() == QEvent::PaletteChange && delegate_ != nullptr) {
        updateMatchColors();
    }
}

} // namespace pallinor
