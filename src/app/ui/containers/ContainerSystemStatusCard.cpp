/*
 * Shows the container system's status with Start and Stop, or a single line of text when AppState
 * holds no status. The constructor builds both alternatives once, and sync() switches between them
 * when the status field changes. Start launches its task on AppState directly, whereas a click on
 * Stop is only handed to stopRequested. Neither click alters the card itself: what it shows is
 * read from the state.
 */
#include "app/ui/containers/ContainerSystemStatusCard.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerSystemPresentation.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QLabel>
#include <QPushButton>

namespace pallinor {

namespace {

constexpr int statusRowSpacing = 8;
constexpr int statusSpacing = 4;
constexpr int buttonSymbolSize = 16;

// The status symbol grows when the display options ask for more than colour.
int statusSymbolSize(const QWidget* widget) {
    const AccessibleTheme theme = accessibleTheme(widget);
    // One of the two options is enough for the larger size, 14 instead of 8.
    return theme.increaseContrast || theme.differentiateWithoutColor ? 14 : 8;
}

QPushButton* systemButton(const QString& title, QWidget* parent, const char* identifier) {
    auto* button = new QPushButton(title, parent);
    // Auto-default is off so that Enter inside a dialog does not start or stop the system by way
    // of these buttons.
    button->setAutoDefault(false);
    applyTextStyle(button, TextStyle::body);
    setAccessibilityIdentifier(button, identifier);
    return button;
}

// Title and symbol both in the colour.
// The symbol in the status colour; the title keeps the button's own text colour, since no red keeps 4.5:1 (AA)
// on the face of a dark button.
void tintLabel(QPushButton* button, std::string_view symbol, AccessibleStatus status) {
    setSymbol(button, symbol, buttonSymbolSize, statusTint(status));
}

} // namespace

// statusRows_ is built from symbol_, title_, status_, start_ and stop_. Members are initialised in
// the order the class declares them, not in the order written here, so those five must be declared
// ahead of it.
ContainerSystemStatusCard::ContainerSystemStatusCard(AppState& state, QWidget* parent)
    : CardFrame(parent)
    , state_(state)
    , symbol_(new QLabel(this))
    , title_(plainTextLabel(QString(), TextStyle::body, this))
    , status_(plainTextLabel(QString(), TextStyle::caption, this, TextTone::secondary))
    , start_(systemButton(QStringLiteral("Start"), this, "system.start"))
    , stop_(systemButton(QStringLiteral("Stop"), this, "system.stop"))
    , statusRows_(
          leadingColumn({leadingRow({symbol_, leadingColumn({title_, status_}, statusSpacing)}, statusRowSpacing),
                         leadingRow({start_, stop_}, statusRowSpacing)},
                        statusRowSpacing))
    , unavailable_(
          plainTextLabel(QStringLiteral("Unable to load system status"), TextStyle::body, this, TextTone::secondary)) {
    setAccessibilityIdentifier(this, "system.status");
    addItem(plainTextLabel(QStringLiteral("System Status"), TextStyle::headline, this));
    addItem(statusRows_);
    addItem(unavailable_);
    connect(start_, &QPushButton::clicked, this, [this] { startScreenTask(state_.startSystem()); });
    connect(stop_, &QPushButton::clicked, this, &ContainerSystemStatusCard::stopRequested);
    observeState(state, this, {AppStateField::systemStatus}, [this] { sync(); });
    sync();
}

void ContainerSystemStatusCard::sync() {
    const std::optional<SystemStatus>& status = state_.systemStatus();
    statusRows_->setVisible(status.has_value());
    unavailable_->setVisible(!status);
    if (!status) {
        // The hidden rows keep their last contents, and the optional must not be read below when
        // it is empty.
        return;
    }
    const std::string& text = status->status;
    const AccessibleStatus kind = systemStatusKind(text);
    setSymbol(symbol_, statusSymbolName(kind), statusSymbolSize(this), statusTint(kind));
    title_->setText(toQString(systemStatusTitle(text)));
    status_->setText(toQString(text));
    tintLabel(start_, "play.fill", AccessibleStatus::running);
    tintLabel(stop_, "stop.fill", AccessibleStatus::unavailable);
    // For "stopped" the title is "Stopped", the symbol is that of an unknown status, Start is
    // enabled and Stop is not. The comparisons are exact, so a status that is neither word, such
    // as "unregistered", leaves both buttons enabled.
    start_->setEnabled(text != "running");
    stop_->setEnabled(text != "stopped");
}

} // namespace pallinor
