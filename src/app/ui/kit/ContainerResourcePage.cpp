/*
 * Shows one kind of container resource as a toolbar over either a message or a table, with
 * everything specific to that kind taken from the descriptor. Changes to the state, the search
 * text and the selection all end in sync(), which derives the content and the buttons anew. The
 * two sheets hang on flags: code sets or clears a flag and then syncs its binding. Showing and
 * hiding the page starts and stops the automatic refresh, and onScreen_ remembers whether a stop
 * is still owed.
 */
#include "app/ui/kit/ContainerResourcePage.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/DestructiveButton.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

namespace {

constexpr int pageSpacing = 12;

} // namespace

ContainerResourcePage::ContainerResourcePage(AppState& state, ContainerResourcePageDescriptor descriptor,
                                             QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , descriptor_(std::move(descriptor))
    , create_(new QPushButton(QStringLiteral("Create")))
    , delete_(new QPushButton(QStringLiteral("Delete")))
    , search_(new QLineEdit)
    , refresh_(new QPushButton)
    , content_(new QStackedWidget(this))
    , messageView_(new QWidget(content_))
    , message_(new QLabel(messageView_))
    , table_(new StackTable(descriptor_.columns, descriptor_.tableStyle, content_)) {
    const std::string& prefix = descriptor_.identifierPrefix;
    auto* toolbar = new QWidget(this);
    auto* tools = new QHBoxLayout(toolbar);
    tools->setSpacing(pageSpacing);
    setSymbol(create_, "plus.circle");
    setAccessibilityIdentifier(create_, prefix + ".create");
    setSymbol(delete_, "trash");
    styleAsDestructive(delete_);
    delete_->setToolTip(toQString(descriptor_.deleteTooltip));
    setAccessibilityIdentifier(delete_, prefix + ".delete");
    search_->setPlaceholderText(toQString(descriptor_.searchPlaceholder));
    search_->setMaximumWidth(descriptor_.searchFieldMaximumWidth);
    setAccessibilityIdentifier(search_, prefix + ".search");
    setSymbol(refresh_, "arrow.clockwise");
    refresh_->setToolTip(toQString(descriptor_.refreshLabel));
    setAccessibilityIdentifier(refresh_, prefix + ".refresh");
    // The button has only a symbol and no text, so a screen reader needs the name given here.
    refresh_->setAccessibleName(toQString(descriptor_.refreshLabel));
    // The buttons and the search field were made without a parent; adding them to the toolbar's
    // layout makes the toolbar their owner.
    tools->addWidget(create_, 0, Qt::AlignVCenter);
    tools->addWidget(delete_, 0, Qt::AlignVCenter);
    tools->addStretch(1);
    tools->addWidget(search_, 0, Qt::AlignVCenter);
    tools->addWidget(refresh_, 0, Qt::AlignVCenter);

    message_->setTextFormat(Qt::PlainText);
    applySecondaryTextColor(message_);
    setAccessibilityIdentifier(messageView_, prefix + ".message");
    auto* messageLayout = new QVBoxLayout(messageView_);
    messageLayout->setSpacing(pageSpacing);
    messageLayout->addWidget(message_, 0, Qt::AlignLeft | Qt::AlignTop);
    messageLayout->addStretch(1);
    content_->addWidget(messageView_);
    content_->addWidget(table_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(pageSpacing);
    layout->addWidget(borderBottom(toolbar));
    layout->addWidget(content_, 1);

    // The binding gets a reader of the flag, a way to clear it and a maker of the sheet. The maker
    // runs with the page alive, but the close callback it hands on may be called later.
    createSheet_ = new SheetBinding(
        this, [this] { return showCreate_; }, [this] { showCreate_ = false; },
        [this](QWidget* window) {
            // A create task can outlast the page and still call close at its end, so the callback
            // holds a guarded pointer and does nothing once the page is gone.
            QPointer<ContainerResourcePage> page(this);
            return descriptor_.makeCreateSheet(
                state_,
                [page] {
                    if (page) {
                        page->closeCreateSheet();
                    }
                },
                window);
        });
    deleteSheet_ = new SheetBinding(
        this, [this] { return showDeleteConfirmation_; }, [this] { showDeleteConfirmation_ = false; },
        [this](QWidget* window) { return makeDeleteConfirmation(window); });

    // The flag goes first, because the binding decides from it when it is synced; the other order
    // would leave the sheet closed.
    connect(create_, &QPushButton::clicked, this, [this] {
        showCreate_ = true;
        createSheet_->sync();
    });
    connect(delete_, &QPushButton::clicked, this, [this] {
        showDeleteConfirmation_ = true;
        deleteSheet_->sync();
    });
    connect(refresh_, &QPushButton::clicked, this, [this] { startScreenTask(descriptor_.refresh(state_)); });
    // Filtering happens on each keystroke against the list already held in the state, with no new
    // fetch.
    connect(search_, &QLineEdit::textChanged, this, &ContainerResourcePage::sync);
    connect(table_, &StackTable::rowPressed, this, [this](const QString& id) { select(id.toStdString()); });
    // Only these two fields of the state can alter what sync() shows; search and selection call it
    // themselves.
    observeState(state_, this, {descriptor_.listField, AppStateField::isLoading}, [this] { sync(); });
    sync();
}

ContainerResourcePage::~ContainerResourcePage() {
    // A page deleted while shown gets no hide of its own; one hidden first has stopped its timer already, and one
    // made since may have started it anew.
    if (onScreen_) {
        (state_.*descriptor_.stopAutoRefresh)();
    }
}

// Rebuilds the visible content from the state, the search text and the selection. It starts no
// work and changes neither the list nor the selection, so it can be called at any time and as
// often as needed.
void ContainerResourcePage::sync() {
    const std::string search = search_->text().toStdString();
    std::vector<ResourcePageRow> rows = descriptor_.filteredRows(state_, search);
    bool selectionShown = false;
    for (const ResourcePageRow& row : rows) {
        // Has to run before the rows are moved into the table's list below, which may leave their
        // ids empty.
        selectionShown = selectionShown || (selectedID_ && row.table.id == *selectedID_);
    }
    // An empty list is told apart from a search without a match, and comes first: with nothing to
    // search, the text in the field does not matter.
    if (descriptor_.listIsEmpty(state_)) {
        message_->setText(toQString(descriptor_.emptyText));
        content_->setCurrentWidget(messageView_);
    } else if (rows.empty()) {
        // Only the closing quote is added here, so noMatchText has to end with the opening one:
        // "... matching '" and the search "db" give "... matching 'db'".
        message_->setText(toQString(descriptor_.noMatchText + search + "'"));
        content_->setCurrentWidget(messageView_);
    } else {
        std::vector<StackTableRow> tableRows;
        tableRows.reserve(rows.size());
        for (ResourcePageRow& row : rows) {
            tableRows.push_back(std::move(row.table));
        }
        table_->setRows(tableRows);
        table_->setSelectedID(selectedID_);
        content_->setCurrentWidget(table_);
    }
    // A selected row hidden by the search keeps its selection but cannot be deleted: with "web"
    // selected and only "db" left by the filter, Delete is off, and it comes back when the search
    // is cleared.
    delete_->setEnabled(selectionShown && !state_.isLoading());
    refresh_->setEnabled(!state_.isLoading());
}

QWidget* ContainerResourcePage::currentContent() const {
    return content_->currentWidget();
}

Sheet* ContainerResourcePage::createSheet() const {
    return createSheet_->sheet();
}

Sheet* ContainerResourcePage::deleteConfirmation() const {
    return deleteSheet_->sheet();
}

void ContainerResourcePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // From here on a stop is owed, which hideEvent or else the destructor pays.
    onScreen_ = true;
    if (descriptor_.fetchOnShow) {
        startScreenTask(descriptor_.refresh(state_));
    }
    (state_.*descriptor_.startAutoRefresh)();
}

void ContainerResourcePage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Stops only what this page started: a hide without a show before it must not stop a timer
    // another page may be using.
    if (onScreen_) {
        onScreen_ = false;
        (state_.*descriptor_.stopAutoRefresh)();
    }
}

// Looks the selection up through the same filter as sync(), so a row the search hides, or one gone
// from the list since, gives nothing even though selectedID_ still names it.
std::optional<ResourcePageRow> ContainerResourcePage::selectedRow() const {
    if (!selectedID_) {
        return std::nullopt;
    }
    for (ResourcePageRow& row : descriptor_.filteredRows(state_, search_->text().toStdString())) {
        if (row.table.id == *selectedID_) {
            return std::move(row);
        }
    }
    return std::nullopt;
}

void ContainerResourcePage::select(const std::string& id) {
    selectedID_ = id;
    sync();
}

// Closes the create sheet from code, the way its close callback does; with the flag already clear
// it changes nothing in the page.
void ContainerResourcePage::closeCreateSheet() {
    showCreate_ = false;
    createSheet_->sync();
}

Sheet* ContainerResourcePage::makeDeleteConfirmation(QWidget* window) {
    const std::optional<ResourcePageRow> row = selectedRow();
    // The row may have gone between enabling the button and the click; without one there is no
    // name to ask about and no sheet.
    if (!row) {
        return nullptr;
    }
    auto* dialog = new ConfirmationDialog(
        descriptor_.deleteTitle, "Are you sure you want to delete '" + row->name + "'?", "Delete", "trash", window);
    setAccessibilityIdentifier(dialog, descriptor_.identifierPrefix + ".deleteConfirmation");
    // The id is copied when the sheet is made, so the object deleted is the one named in the
    // question even if the selection changes while it is open.
    connect(dialog, &ConfirmationDialog::confirmed, this, [this, id = row->table.id] {
        // The confirmation closes on either button; the deletion goes on after it.
        showDeleteConfirmation_ = false;
        deleteSheet_->sync();
        startScreenTask(deleteThenClearSelection(QPointer<AppState>(&state_), QPointer<ContainerResourcePage>(this),
                                                 descriptor_.deleteResource, id));
    });
    return dialog;
}

// Touches the page only through a guarded pointer, since the page may be deleted while the backend
// works.
QCoro::Task<> ContainerResourcePage::deleteThenClearSelection(QPointer<AppState> state,
                                                              QPointer<ContainerResourcePage> page,
                                                              QCoro::Task<> (AppState::*deleteResource)(std::string),
                                                              std::string id) {
    // The id is passed as a copy, because it is compared with the selection after the wait.
    QCoro::Task<> deleting = ((*state).*deleteResource)(id);
    co_await deleting;
    // Whether it succeeded or not; a selection the user changed meanwhile stays.
    if (page && page->selectedID_ == id) {
        // Without this reset the page would go on remembering an id that no longer has a row, and
        // would select a new object that came to carry the same one. If "a" is being deleted and
        // the user picks "b" meanwhile, the test above fails and "b" stays selected.
        page->selectedID_.reset();
        page->sync();
    }
}

} // namespace pallinor
