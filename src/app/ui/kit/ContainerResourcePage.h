// ContainerResourcePage: the one page behind the container runtime's networks and volumes pages, configured by a
// descriptor (columns, texts, the list it reads, its filter and rows, the page timer, the deletion and the create
// sheet). A toolbar over a divider (Create; a red Delete, offered while the selected row is shown and the state
// is not loading; the search field, at most as wide as the descriptor says; an icon-only Refresh, disabled while
// loading), then either
// a dimmed message (nothing listed; nothing matching the search as typed) or the stack-drawn table of the rows the
// search keeps. The selection is the page's own identifier: it survives searches and reloads, and only the delete
// task clears it, when it still names the row deleted. Delete asks first; its confirmation closes at once and the
// deletion goes on after it. The page's timer runs from each show to the next hide (or the page's end); a page that
// fetches on show starts its refresh then too. Main thread only; the state outlives the page, which the main window
// makes anew per page switch.
//   auto* page = new ContainerResourcePage(state, descriptor, parent);
#pragma once

#include "app/state/AppState.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/StackTable.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pallinor {

class SheetBinding;

// One listed row as the page shows it: its name (for the confirmation) and its table row (id, cells, identifier,
// label).
struct ResourcePageRow {
    std::string name;
    StackTableRow table;
};

struct ContainerResourcePageDescriptor {
    // Before ".create", ".delete", ".search" and ".refresh" in the toolbar's identifiers.
    std::string identifierPrefix;
    std::vector<StackTableColumn> columns;
    StackTable::Style tableStyle = StackTable::Style::framed;
    AppStateField listField = AppStateField::networks;
    std::function<bool(const AppState&)> listIsEmpty;
    // The rows the search text (as typed) keeps, in list order.
    std::function<std::vector<ResourcePageRow>(const AppState&, std::string_view search)> filteredRows;
    std::string emptyText;
    std::string noMatchText; // followed by the search text as typed and "'"
    std::string searchPlaceholder;
    int searchFieldMaximumWidth = 200;
    std::string deleteTooltip{}; // none when empty
    std::string refreshLabel;
    // What Refresh starts; with fetchOnShow, each show starts it too, before the timer.
    std::function<QCoro::Task<>(AppState&)> refresh;
    bool fetchOnShow = false;
    std::string deleteTitle;
    void (AppState::*startAutoRefresh)() = nullptr;
    void (AppState::*stopAutoRefresh)() = nullptr;
    QCoro::Task<> (AppState::*deleteResource)(std::string id) = nullptr;
    // The create sheet; `close` clears the page's flag, and does nothing once the page is gone.
    std::function<Sheet*(AppState& state, std::function<void()> close, QWidget* window)> makeCreateSheet;
};

class ContainerResourcePage : public QWidget {
    Q_OBJECT

public:
    ContainerResourcePage(AppState& state, ContainerResourcePageDescriptor descriptor, QWidget* parent = nullptr);
    ~ContainerResourcePage() override;

    // Brings the toolbar, the content and the rows up to date; idempotent.
    void sync();

    const std::optional<std::string>& selectedID() const { return selectedID_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* deleteButton() const { return delete_; }
    QLineEdit* searchField() const { return search_; }
    QPushButton* refreshButton() const { return refresh_; }
    QLabel* messageLabel() const { return message_; }
    StackTable* table() const { return table_; }
    QWidget* currentContent() const;
    // The open sheets, or null.
    Sheet* createSheet() const;
    Sheet* deleteConfirmation() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<ResourcePageRow> selectedRow() const;
    void select(const std::string& id);
    void closeCreateSheet();
    Sheet* makeDeleteConfirmation(QWidget* window);
    static QCoro::Task<> deleteThenClearSelection(QPointer<AppState> state, QPointer<ContainerResourcePage> page,
                                                  QCoro::Task<> (AppState::*deleteResource)(std::string id),
                                                  std::string id);

    AppState& state_;
    ContainerResourcePageDescriptor descriptor_;
    QPushButton* create_;
    QPushButton* delete_;
    QLineEdit* search_;
    QPushButton* refresh_;
    QStackedWidget* content_;
    QWidget* messageView_;
    QLabel* message_;
    StackTable* table_;
    SheetBinding* createSheet_ = nullptr;
    SheetBinding* deleteSheet_ = nullptr;
    bool showCreate_ = false;
    bool showDeleteConfirmation_ = false;
    std::optional<std::string> selectedID_;
    // Between a show and the next hide: the timer is this page's to stop.
    bool onScreen_ = false;
};

} // namespace pallinor
