/*
 * Shows one directory of a container as breadcrumbs, a table and an error area, and lists it off
 * the main thread. Navigation from a breadcrumb, the up button or a double click goes through
 * setCurrentDirectory(), and listWhenChanged() then starts reload() once the view has been shown
 * and the directory or token is new. reload() is a coroutine; a generation counter lets the latest
 * listing alone fill the table. The selected entry is kept here as well as in the table: user
 * selections flow in through tableSelectionChanged(), and reconcileTableSelection() writes the
 * stored entry back out.
 */
#include "app/ui/panels/SharedContainerFileView.h"

#include "app/state/FailureDescription.h"
#include "app/state/OffMain.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/panels/ContainerFileTableModel.h"
#include "app/ui/panels/PanelParts.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <utility>

namespace pallinor {

namespace {

constexpr int nameColumnMinimumWidth = 120;

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QPushButton* iconButton(const char* identifier, std::string_view symbol, const char* label, const char* help,
                        QWidget* parent) {
    auto* button = new QPushButton(parent);
    setAccessibilityIdentifier(button, identifier);
    setSymbol(button, symbol);
    button->setAccessibleName(QString::fromUtf8(label));
    button->setToolTip(QString::fromUtf8(help));
    return button;
}

} // namespace

// Splits a path into breadcrumbs, each with the full path to go to, always starting with the root.
// Empty pieces from leading, doubled or trailing slashes are skipped: "/var//log/" gives "/",
// "/var" and "/var/log", and an empty string gives the root alone.
std::vector<SharedContainerFileView::PathSegment> SharedContainerFileView::pathSegments(const std::string& directory) {
    std::vector<PathSegment> segments{{"/", "/"}};
    std::string accumulated;
    std::size_t start = 0;
    while (start <= directory.size()) {
        // When no slash is left, find() returns npos and the minimum turns it into the string's
        // size, so the last piece is cut there and the next start ends the loop.
        const std::size_t end = std::min(directory.find('/', start), directory.size());
        if (end > start) {
            const std::string piece = directory.substr(start, end - start);
            accumulated += "/" + piece;
            segments.push_back({piece, accumulated});
        }
        start = end + 1;
    }
    return segments;
}

// Works on the text alone. Trailing slashes go first, so "/var/log/" becomes "/var/log" and yields
// "/var"; without that step the result would be the same directory again. "/var", "/", an empty
// string and a name without a slash all yield "/".
std::string SharedContainerFileView::parentDirectory(const std::string& directory) {
    std::string path = directory;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

SharedContainerFileView::SharedContainerFileView(WorkerPool& pool, std::string containerID, bool isDockerContainer,
                                                 QWidget* parent)
    : QWidget(parent)
    , pool_(pool)
    , containerID_(std::move(containerID))
    , commands_{.isDockerContainer = isDockerContainer} {
    setAccessibilityIdentifier(this, "containerFiles");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makePathBar());
    layout->addWidget(divider(this));
    layout->addWidget(makeTableArea(), 1);

    errorArea_ = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(errorArea_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(0);
    errorLayout->addWidget(divider(errorArea_));
    error_ = makeWrappedErrorLabel("containerFiles.error", 8, errorArea_);
    errorLayout->addWidget(error_);
    errorArea_->hide();
    layout->addWidget(errorArea_);
    // This needs the up button and the breadcrumb layout, so it runs after makePathBar(). No
    // listing starts here; that waits for the first showEvent().
    showBreadcrumbs();
}

QWidget* SharedContainerFileView::makePathBar() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    upButton_ = iconButton("containerFiles.up", "chevron.up", "Up one directory", "Up one directory", bar);
    connect(upButton_, &QPushButton::clicked, this, &SharedContainerFileView::navigateUp);
    layout->addWidget(upButton_);

    auto* scroller = new QScrollArea(bar);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    auto* crumbs = new QWidget(scroller);
    setAccessibilityIdentifier(crumbs, "containerFiles.breadcrumbs");
    breadcrumbs_ = new QHBoxLayout(crumbs);
    breadcrumbs_->setContentsMargins(0, 0, 0, 0);
    breadcrumbs_->setSpacing(4);
    scroller->setWidget(crumbs);
    scroller->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With both scroll bars off and the height tied to the up button, a deep path cannot make the
    // bar taller. The button must therefore exist before this line.
    scroller->setFixedHeight(upButton_->sizeHint().height());
    layout->addWidget(scroller, 1);

    auto* refresh = iconButton("containerFiles.refresh", "arrow.clockwise", "Refresh directory", "Refresh", bar);
    // Calls reload() directly, because listWhenChanged() would see the same directory and token
    // and do nothing.
    connect(refresh, &QPushButton::clicked, this, [this] { startScreenTask(reload()); });
    layout->addWidget(refresh);
    return bar;
}

QWidget* SharedContainerFileView::makeTableArea() {
    auto* area = new QWidget(this);
    // One cell for both: the spinner lies over the table's centre.
    auto* layout = new QGridLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    model_ = new ContainerFileTableModel(this);
    table_ = new QTableView(area);
    setAccessibilityIdentifier(table_, "containerFiles.table");
    table_->setModel(model_);
    table_->setAlternatingRowColors(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSortingEnabled(false);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideRight);
    table_->verticalHeader()->hide();
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = table_->horizontalHeader();
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    header->resizeSection(ContainerFileTableModel::nameColumn, 260);
    header->resizeSection(ContainerFileTableModel::typeColumn, 60);
    header->resizeSection(ContainerFileTableModel::sizeColumn, 100);
    // QHeaderView's own minimum size covers all sections, so the name column's limit is enforced
    // here. Resizing inside the handler emits the signal once more, now with 120, which is not
    // below the limit, and so it stops.
    connect(header, &QHeaderView::sectionResized, this, [header](int section, int, int size) {
        if (section == ContainerFileTableModel::nameColumn && size < nameColumnMinimumWidth) {
            header->resizeSection(section, nameColumnMinimumWidth);
        }
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SharedContainerFileView::tableSelectionChanged);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const ContainerFileEntry& entry = model_->entries().at(static_cast<std::size_t>(index.row()));
        if (entry.kind == ContainerFileEntry::EntryKind::directory) {
            setCurrentDirectory(entry.fullPath);
        }
    });
    layout->addWidget(table_, 0, 0);
    spinner_ = makeSpinner("containerFiles.loading", area);
    spinner_->hide();
    layout->addWidget(spinner_, 0, 0, Qt::AlignCenter);
    return area;
}

const std::vector<ContainerFileEntry>& SharedContainerFileView::entries() const {
    return model_->entries();
}

// The directory is taken by value, since callers pass a path held by a table entry or a
// breadcrumb, and both may be replaced while the change is carried out.
void SharedContainerFileView::setCurrentDirectory(std::string directory) {
    if (directory == currentDirectory_) {
        return;
    }
    currentDirectory_ = std::move(directory);
    showBreadcrumbs();
    emit currentDirectoryChanged(currentDirectory_);
    // Listing comes after the signal and works from the current members: if a listener moves on to
    // another directory, the inner call lists that one, and this call then finds it already
    // listed.
    listWhenChanged();
}

void SharedContainerFileView::setSelectedEntry(std::optional<ContainerFileEntry> entry) {
    if (entry == selectedEntry_) {
        return;
    }
    selectedEntry_ = std::move(entry);
    // The table is brought in line before the signal, so a listener that looks at the table sees
    // the new selection.
    reconcileTableSelection();
    emit selectedEntryChanged(selectedEntry_);
}

void SharedContainerFileView::setRefreshToken(int token) {
    if (token == refreshToken_) {
        return;
    }
    refreshToken_ = token;
    listWhenChanged();
}

void SharedContainerFileView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    wasShown_ = true;
    listWhenChanged();
}

// Starts a listing at most once for a pair of directory and token, written for example as
// "/var#3". Before the first show it returns without recording the pair, so the changes made until
// then end in a single listing when the view appears. Showing the view again with the same pair
// lists nothing.
void SharedContainerFileView::listWhenChanged() {
    const std::string identity = currentDirectory_ + "#" + std::to_string(refreshToken_);
    if (!wasShown_ || identity == listedIdentity_) {
        return;
    }
    listedIdentity_ = identity;
    startScreenTask(reload());
}

QCoro::Task<> SharedContainerFileView::reload() {
    // Each run keeps its own number. If run 4 is still waiting when run 5 starts, run 4 finds 5 in
    // the member on waking and leaves without touching the view, and run 5 ends the loading state.
    const int generation = ++generation_;
    setLoading(true);
    // The old selection is dropped at once, so nobody acts on an entry of the previous listing
    // while the new one is on its way.
    setSelectedEntry(std::nullopt);
    QPointer<SharedContainerFileView> self(this);
    // The job captures copies of the commands, the identifier and the path, so it does not read
    // members that may change, or go away with the view, while it runs.
    auto listing = offMain(pool_, [commands = commands_, id = containerID_, path = currentDirectory_] {
        return commands.listDirectory(id, path);
    });
    std::vector<ContainerFileEntry> entries;
    std::optional<std::string> failure;
    try {
        entries = co_await listing;
    } catch (...) {
        // A failure becomes text here, so it does not leave the coroutine before the loading state
        // is ended. The entries stay empty, and the table is emptied along with showing the error.
        failure = describeFailure(std::current_exception());
    }
    // A newer listing owns the table, the error and the loading flag.
    if (!self || generation != generation_) {
        co_return;
    }
    model_->setEntries(std::move(entries));
    errorMessage_ = std::move(failure);
    error_->setMessage(errorMessage_);
    errorArea_->setVisible(errorMessage_.has_value());
    // An entry selected while the listing was under way may have a row only now, after the new
    // entries are in.
    reconcileTableSelection();
    setLoading(false);
    // Sent last, when the entries, the error and the loading flag already agree.
    emit listingShown();
}

void SharedContainerFileView::navigateUp() {
    if (currentDirectory_ != "/") {
        setCurrentDirectory(parentDirectory(currentDirectory_));
    }
}

void SharedContainerFileView::showBreadcrumbs() {
    upButton_->setEnabled(currentDirectory_ != "/");
    // takeAt() hands the item to the caller, so it is deleted below; that does not delete its
    // widget, which is dealt with separately. The closing stretch is an item without a widget.
    while (QLayoutItem* item = breadcrumbs_->takeAt(0)) {
        // The pressed breadcrumb is still in its click when the directory changes.
        if (QWidget* old = item->widget()) {
            // deleteLater() waits for the event loop, so hiding and detaching take the old widget
            // out of the bar until then.
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    QWidget* holder = breadcrumbs_->parentWidget();
    const std::vector<PathSegment> segments = pathSegments(currentDirectory_);
    for (std::size_t at = 0; at < segments.size(); ++at) {
        const PathSegment& segment = segments[at];
        if (at > 0) {
            auto* slash = new QLabel(QStringLiteral("/"), holder);
            applySecondaryTextColor(slash);
            breadcrumbs_->addWidget(slash);
        }
        auto* crumb = new QToolButton(holder);
        crumb->setText(toQString(segment.name));
        // The identifier counts path segments and not slashes: in "/var/log" the root is 0, "var"
        // is 1 and "log" is 2.
        setAccessibilityIdentifier(crumb, "containerFiles.breadcrumb." + std::to_string(at));
        setSymbol(crumb, "folder");
        crumb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        crumb->setAutoRaise(true);
        QPalette palette = crumb->palette();
        palette.setColor(QPalette::ButtonText, segment.path == currentDirectory_ ? palette.color(QPalette::WindowText)
                                                                                 : palette.color(QPalette::Highlight));
        crumb->setPalette(palette);
        // The path is captured by copy because the segments are local to this call and the click
        // comes later.
        connect(crumb, &QToolButton::clicked, this, [this, path = segment.path] { setCurrentDirectory(path); });
        breadcrumbs_->addWidget(crumb);
    }
    breadcrumbs_->addStretch(1);
}

// Carries the user's selection from the table into the stored entry. Changes made by
// reconcileTableSelection() are ignored, as the stored entry is their source and its setter does
// the announcing.
void SharedContainerFileView::tableSelectionChanged() {
    if (isReconcilingSelection_) {
        return;
    }
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    std::optional<ContainerFileEntry> entry;
    // The row is checked against the entries before it is used as an index; a row beyond them
    // counts as no selection.
    if (!rows.isEmpty() && rows.front().row() < static_cast<int>(model_->entries().size())) {
        entry = model_->entries()[static_cast<std::size_t>(rows.front().row())];
    }
    if (entry == selectedEntry_) {
        return;
    }
    selectedEntry_ = std::move(entry);
    emit selectedEntryChanged(selectedEntry_);
}

// Makes the table show the stored entry, never the other way round. An entry that has no row
// clears the table's selection but stays stored, and no signal is sent from here.
void SharedContainerFileView::reconcileTableSelection() {
    isReconcilingSelection_ = true;
    QItemSelectionModel* selection = table_->selectionModel();
    const std::optional<int> row = selectedEntry_ ? model_->rowOf(*selectedEntry_) : std::nullopt;
    const QModelIndexList selected = selection->selectedRows();
    if (row) {
        // A row that is already selected is left alone; otherwise the old selection is cleared and
        // the whole row selected in one step.
        if (selected.isEmpty() || selected.front().row() != *row) {
            selection->select(model_->index(*row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    } else if (!selected.isEmpty()) {
        selection->clearSelection();
    }
    isReconcilingSelection_ = false;
}

void SharedContainerFileView::setLoading(bool loading) {
    isLoading_ = loading;
    spinner_->setVisible(loading);
}

} // namespace pallinor
