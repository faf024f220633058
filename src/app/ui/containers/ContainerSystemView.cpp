/*
 * Creates its cards once, in the constructor; afterwards sync changes just their visibility and
 * the layout's stretch. Loading is separate: showEvent starts it through AppState, and the cards
 * are given the same state. The stop question runs over a flag of the page: the status card's
 * signal sets it, the SheetBinding reads it and makes the dialog, and the dialog's confirmation
 * starts the stop.
 */
#include "app/ui/containers/ContainerSystemView.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerRuntimeHeaderCard.h"
#include "app/ui/containers/ContainerSystemLogsPanel.h"
#include "app/ui/containers/ContainerSystemStatusCard.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CardFrame.h"
#include "app/ui/kit/ConfirmationDialog.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QLabel>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>

namespace pallinor {

namespace {

constexpr int systemPageSpacing = 16;
constexpr std::chrono::seconds statusRetryDelay{2};

QWidget* makeServiceManagementCard(QWidget* parent) {
    auto* card = new CardFrame(parent);
    setAccessibilityIdentifier(card, "system.serviceManagement");
    auto* info = new QLabel(card);
    setSymbol(info, "info.circle", 16, statusTint(AccessibleStatus::unknown));
    QLabel* cannot = plainTextLabel(
        QStringLiteral("Pallinor cannot start or stop the Container services through the API backend yet."),
        TextStyle::body, card);
    cannot->setWordWrap(true);
    QLabel* hint = plainTextLabel(
        QStringLiteral(
            "Start the installed zivod/container system outside Pallinor, then refresh service health here."),
        TextStyle::caption, card, TextTone::secondary);
    hint->setWordWrap(true);
    card->addItem(plainTextLabel(QStringLiteral("Service Management"), TextStyle::headline, card));
    card->addItem(leadingRow({info, cannot}, 8));
    card->addItem(hint);
    return card;
}

// Needs a live state on entry. QPointer turns null when the AppState is destroyed, which can
// happen during a co_await, so the pointer is tested again before each later use. The pointer is
// taken by value, so the coroutine keeps its own copy after the caller has returned.
QCoro::Task<> loadStatusThenLogs(QPointer<AppState> state) {
    QCoro::Task<> first = state->loadSystemStatus();
    co_await first;
    if (!state) {
        co_return;
    }
    // A status after the first load skips the pause and goes straight to the logs. Otherwise the
    // sequence is load, 2 s pause, load, logs: there is one retry, and the logs are asked for even
    // if it brings no status either.
    if (!state->systemStatus()) {
        auto pause = state->scheduler().sleep(statusRetryDelay);
        co_await pause;
        if (!state) {
            co_return;
        }
        QCoro::Task<> second = state->loadSystemStatus();
        co_await second;
        if (!state) {
            co_return;
        }
    }
    QCoro::Task<> logs = state->refreshSystemLogs();
    co_await logs;
}

} // namespace

ContainerSystemView::ContainerSystemView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , header_(new ContainerRuntimeHeaderCard(state, this))
    , serviceManagement_(makeServiceManagementCard(this))
    , status_(new ContainerSystemStatusCard(state, this))
    , logs_(new ContainerSystemLogsPanel(state, this))
    , layout_(new QVBoxLayout(this)) {
    setAccessibilityIdentifier(this, "system.page");
    layout_->setContentsMargins(systemPageSpacing, systemPageSpacing, systemPageSpacing, systemPageSpacing);
    layout_->setSpacing(systemPageSpacing);
    layout_->addWidget(header_);
    layout_->addWidget(serviceManagement_);
    layout_->addWidget(status_);
    layout_->addWidget(logs_, 1);
    // This stretch has to stay the last item of the layout, because sync finds it as count() - 1.
    // A widget added after it would get the stretch meant for the empty space.
    layout_->addStretch(1);

    stopSheet_ = new SheetBinding(
        this, [this] { return showStopConfirmation_; }, [this] { showStopConfirmation_ = false; },
        [&state](QWidget* window) {
            auto* dialog =
                new ConfirmationDialog("Stop Container System?", "Are you sure you want to stop the container system?",
                                       "Stop", "stop.fill", window);
            setAccessibilityIdentifier(dialog, "system.stopConfirmation");
            // The dialog is accepted before the stop is started, so it does not wait for the
            // result. The handler captures the state and not the page, so the state has to outlive
            // the dialog.
            QObject::connect(dialog, &ConfirmationDialog::confirmed, dialog, [dialog, &state] {
                dialog->accept();
                startScreenTask(state.stopSystem());
            });
            return dialog;
        });
    connect(status_, &ContainerSystemStatusCard::stopRequested, this, [this] {
        // The order matters: the flag is a plain bool that announces nothing, so it is set first
        // and the binding is then told to look at it.
        showStopConfirmation_ = true;
        stopSheet_->sync();
    });
    observeState(state, this, {AppStateField::containerBackendMode, AppStateField::containerVersion},
                 [this] { sync(); });
    sync();
}

// Three outcomes: API mode shows Service Management, command-line mode with a version shows status
// and logs, and command-line mode without one leaves the header alone. A version known in API mode
// does not bring the status and logs back. Nothing is loaded here, so a change of mode while the
// page is visible starts no task from this method.
void ContainerSystemView::sync() {
    const bool api = state_.containerBackendMode() == ContainerBackendMode::api;
    const bool installed = !api && state_.containerVersion().has_value();
    serviceManagement_->setVisible(api);
    status_->setVisible(installed);
    logs_->setVisible(installed);
    // The logs take the height the cards above leave; without them the space stays empty below the cards.
    layout_->setStretch(layout_->count() - 1, installed ? 0 : 1);
}

void ContainerSystemView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Without this test that would start the loading again although the page was never
    // switched.
    if (event->spontaneous()) {
        return;
    }
    if (state_.containerBackendMode() == ContainerBackendMode::api) {
        startScreenTask(state_.refreshContainerAPIServiceHealth());
    } else if (state_.containerVersion()) {
        startScreenTask(loadStatusThenLogs(QPointer<AppState>(&state_)));
    }
}

} // namespace pallinor
