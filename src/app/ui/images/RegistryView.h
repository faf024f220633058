// RegistryView: the Registries page: both runtimes' registry entries in one table (Runtime, Source, Registry,
// Auth), first ordered by runtime, host and source, with the buttons that open the login sheet of either runtime
// and reload the list. With no rows it shows "Loading registries..." while a load runs, else "No Registries"; rows
// stay shown during a reload under a small indicator in the table's corner. Coming into view with both lists
// empty and nothing loading starts one forced refresh. Selecting exactly one row of a runtime pre-fills that
// runtime's login server; the selection is the page's own and is not pruned when the lists reload. Main thread
// only; the page owns its login sheet through a SheetBinding.
//   auto* page = new RegistryView(state, centre);
#pragma once

#include "app/state/AppStateFieldTypes.h"
#include "app/ui/images/RegistryLoginRuntime.h"

#include <QWidget>

#include <optional>
#include <string>

class QPushButton;
class QStackedWidget;
class QTableView;

namespace pallinor {

class AppState;
class BusyLoadingView;
class BusyOverlay;
class EmptyStateView;
class RegistryLoginView;
class RegistrySortProxy;
class RegistryTableModel;
class SheetBinding;

class RegistryView : public QWidget {
    Q_OBJECT

public:
    explicit RegistryView(AppState& state, QWidget* parent = nullptr);

    // The one selected row, the first of that id in the table's order; none unless exactly one id is selected.
    std::optional<RegistryRow> selectedRegistry() const;
    // The selected row's host when it belongs to the runtime; none otherwise.
    std::optional<std::string> prefilledServer(RegistryLoginRuntime runtime) const;
    const IdentifierSet& selectedRegistryIDs() const { return selectedRegistryIDs_; }

    QPushButton* dockerLoginButton() const { return dockerLogin_; }
    QPushButton* containerLoginButton() const { return containerLogin_; }
    QPushButton* refreshButton() const { return refresh_; }
    QTableView* table() const { return table_; }
    BusyLoadingView* loadingView() const { return loadingView_; }
    EmptyStateView* emptyState() const { return emptyState_; }
    BusyOverlay* cornerIndicator() const { return cornerIndicator_; }
    QWidget* currentContent() const;
    // The open login sheet, or null.
    RegistryLoginView* loginSheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void configureColumns();
    void openLogin(RegistryLoginRuntime runtime);
    void syncRows();
    void syncSelection();
    void selectionChangedByUser();
    void sync();

    AppState& state_;
    QPushButton* dockerLogin_;
    QPushButton* containerLogin_;
    QPushButton* refresh_;
    QStackedWidget* content_;
    BusyLoadingView* loadingView_;
    EmptyStateView* emptyState_;
    QTableView* table_;
    BusyOverlay* cornerIndicator_;
    RegistryTableModel* model_;
    RegistrySortProxy* proxy_;
    SheetBinding* loginBinding_;
    IdentifierSet selectedRegistryIDs_;
    std::optional<RegistryLoginRuntime> activeLoginRuntime_;
    bool applyingSelection_ = false;
};

} // namespace pallinor
