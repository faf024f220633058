/*
 * Builds a scrolling column of cards once and afterwards only changes their visibility, texts and
 * symbols. Data flows one way: showing the page starts the loads on AppState, the observed fields
 * change, and sync() copies them into the first three cards. The plug-in and events cards get the
 * state themselves; here only their visibility and the events card's alignment are set. A missing
 * version hides all but the command line card.
 */
#include "app/ui/docker/DockerSystemView.h"

#include "app/docker/DockerSocket.h"
#include "app/model/StandardColor.h"
#include "app/state/AppState.h"
#include "app/state/WebAddresses.h"
#include "app/ui/docker/DockerEventsCard.h"
#include "app/ui/docker/DockerPluginsCard.h"
#include "app/ui/docker/DockerSystemPresentation.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/CardFrame.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"
#include "app/ui/kit/Workspace.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <chrono>

namespace pallinor {

namespace {

constexpr int pageSpacing = 16;
constexpr int rowSpacing = 8;
constexpr int formSymbolSize = 16;
constexpr std::chrono::seconds sinceDefaultAge{3600};

// The loads run one after the other, each starting only when the one before has ended. The state
// is held weakly and tested after each wait that another load follows, so a state destroyed
// meanwhile ends the task quietly.
QCoro::Task<> loadStatusPluginsAndEvents(QPointer<AppState> state) {
    QCoro::Task<> status = state->loadDockerSystemStatus();
    co_await status;
    if (!state) {
        co_return;
    }
    QCoro::Task<> plugins = state->refreshDockerPlugins();
    co_await plugins;
    if (!state) {
        co_return;
    }
    QCoro::Task<> events = state->refreshDockerSystemEvents();
    co_await events;
}

// A titled row: the symbol beside a column of a body line over a secondary caption line.
QWidget* symbolRow(QLabel* symbol, QLabel* title, QLabel* detail) {
    return leadingRow({symbol, leadingColumn({title, detail}, 2)}, rowSpacing);
}

} // namespace

// The make functions run in the initialiser list and fill the label pointers. Those pointers have
// null initialisers, so they must stay declared before commandLine_, status_ and socket_; declared
// after them, they would be reset to null once filled.
DockerSystemView::DockerSystemView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , commandLine_(makeCommandLineCard())
    , status_(makeStatusCard())
    , socket_(makeSocketCard())
    , plugins_(new DockerPluginsCard(state, this))
    , events_(new DockerEventsCard(state, this))
    , layout_(new QVBoxLayout) {
    // The cards are taller together than the window's page at its opening size: the page scrolls rather than
    // squeeze their lines.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width, so a card without alignment can fill the page.
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    content->setLayout(layout_);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    layout_->setContentsMargins(pageSpacing, pageSpacing, pageSpacing, pageSpacing);
    layout_->setSpacing(pageSpacing);
    // These cards stay as wide as their content asks and keep to the left.
    for (CardFrame* card : {commandLine_, status_, socket_, static_cast<CardFrame*>(plugins_)}) {
        layout_->addWidget(card, 0, Qt::AlignLeft);
    }
    // Added without an alignment, because sync() sets it from the socket location.
    layout_->addWidget(events_);
    layout_->addStretch(1);
    observeState(state, this,
                 {AppStateField::dockerVersion, AppStateField::dockerSystemStatus, AppStateField::dockerSocketLocation},
                 [this] { sync(); });
    sync();
}

// Builds both the installed and the missing variant; syncCommandLine() shows one of them, so a
// version that comes or goes needs no new widgets.
CardFrame* DockerSystemView::makeCommandLineCard() {
    auto* card = new CardFrame(this);
    installedSymbol_ = new QLabel(card);
    version_ = plainTextLabel(QString(), TextStyle::caption, card, TextTone::secondary);
    installed_ = symbolRow(installedSymbol_,
                           plainTextLabel(QStringLiteral("Docker CLI is installed"), TextStyle::body, card), version_);
    missingSymbol_ = new QLabel(card);
    QWidget* missingRow =
        leadingRow({missingSymbol_, plainTextLabel(QStringLiteral("Docker not in path. It needs to be installed"),
                                                   TextStyle::body, card)},
                   rowSpacing);
    download_ = new QPushButton(QStringLiteral("Download Docker Desktop"), card);
    download_->setFlat(true);
    download_->setAutoDefault(false);
    download_->setCursor(Qt::PointingHandCursor);
    // syncCommandLine() gives the link its symbol only while there is no version; the name is on
    // the button from the start.
    download_->setProperty(symbolNameProperty, QStringLiteral("arrow.up.right.square"));
    applyTextStyle(download_, TextStyle::body);
    connect(download_, &QPushButton::clicked, this,
            [] { workspace().openURL(QUrl(QString::fromUtf8(dockerDesktopDownloadURL))); });
    missing_ = leadingColumn({missingRow, download_}, rowSpacing);
    card->addItem(installed_);
    card->addItem(missing_);
    return card;
}

// The status row and the "Unable to load" line are both made here, and syncStatus() shows one of
// them. The closing hint stays either way.
CardFrame* DockerSystemView::makeStatusCard() {
    auto* card = new CardFrame(this);
    card->addItem(plainTextLabel(QStringLiteral("Docker Status"), TextStyle::headline, card));
    statusIcon_ = new QLabel(card);
    statusTitle_ = plainTextLabel(QString(), TextStyle::body, card);
    statusText_ = plainTextLabel(QString(), TextStyle::caption, card, TextTone::secondary);
    statusRow_ = symbolRow(statusIcon_, statusTitle_, statusText_);
    card->addItem(statusRow_);
    statusMissing_ =
        plainTextLabel(QStringLiteral("Unable to load Docker status"), TextStyle::body, card, TextTone::secondary);
    card->addItem(statusMissing_);
    card->addItem(plainTextLabel(QStringLiteral("Docker daemon management is typically handled by Docker Desktop. "
                                                "You can start/stop Docker Desktop from your system menu."),
                                 TextStyle::caption, card, TextTone::secondary));
    return card;
}

CardFrame* DockerSystemView::makeSocketCard() {
    auto* card = new CardFrame(this);
    card->addItem(plainTextLabel(QStringLiteral("Docker Socket"), TextStyle::headline, card));
    socketSymbol_ = new QLabel(card);
    socketTitle_ = plainTextLabel(QString(), TextStyle::body, card);
    socketDetail_ = plainTextLabel(QString(), TextStyle::caption, card, TextTone::secondary);
    // A long location wraps onto a second line at most.
    socketDetail_->setWordWrap(true);
    socketDetail_->setMaximumHeight(2 * socketDetail_->fontMetrics().lineSpacing());
    card->addItem(symbolRow(socketSymbol_, socketTitle_, socketDetail_));
    return card;
}

// Can be called at any time and in any state, as it reads everything anew. The cards' contents are
// brought up to date even while hidden, so they are right when a version appears.
void DockerSystemView::sync() {
    const bool installed = state_.dockerVersion().has_value();
    for (QWidget* card : {static_cast<QWidget*>(status_), static_cast<QWidget*>(socket_),
                          static_cast<QWidget*>(plugins_), static_cast<QWidget*>(events_)}) {
        card->setVisible(installed);
    }
    // The events card takes the full width while it shows its output area.
    layout_->setAlignment(events_, state_.dockerSocketLocation() ? Qt::Alignment{} : Qt::AlignLeft);
    syncCommandLine();
    syncStatus();
    syncSocket();
}

void DockerSystemView::syncCommandLine() {
    const std::optional<std::string>& version = state_.dockerVersion();
    installed_->setVisible(version.has_value());
    missing_->setVisible(!version);
    if (version) {
        setSymbol(installedSymbol_, "checkmark.circle.fill", formSymbolSize, statusTint(AccessibleStatus::success));
        version_->setText(toQString(*version));
        // The missing variant is hidden now, so its symbols and link colour are left until it is
        // needed.
        return;
    }
    setSymbol(missingSymbol_, "exclamationmark.circle.fill", formSymbolSize, statusTint(AccessibleStatus::unavailable));
    setSymbol(download_, "arrow.up.right.square", formSymbolSize, &linkColor);
    // The text colour comes from the palette, apart from the symbol's tint, so both are given the
    // link colour.
    QPalette linkPalette = download_->palette();
    linkPalette.setColor(QPalette::ButtonText, linkColor(this));
    download_->setPalette(linkPalette);
}

// Without a status the row is hidden and keeps its old texts, which the next status overwrites
// before they matter.
void DockerSystemView::syncStatus() {
    const std::optional<SystemStatus>& status = state_.dockerSystemStatus();
    statusRow_->setVisible(status.has_value());
    statusMissing_->setVisible(!status);
    if (!status) {
        return;
    }
    const AccessibleTheme theme = accessibleTheme(this);
    // Either setting alone is enough for the larger symbol, 14 instead of 8, so that its shape can
    // be told and not just its colour.
    const bool accessible = theme.increaseContrast || theme.differentiateWithoutColor;
    const AccessibleStatus kind = dockerStatusKind(status->status);
    setSymbol(statusIcon_, statusSymbolName(kind), accessible ? accessibleStatusIconSize : statusIconSize,
              statusTint(kind));
    // The title is the capitalised word and the caption the raw one: "running" gives "Running"
    // over "running".
    statusTitle_->setText(toQString(formatStatus(status->status)));
    statusText_->setText(toQString(status->status));
}

// A missing location is only a warning, unlike the missing command line, and the detail line then
// says where to set it.
void DockerSystemView::syncSocket() {
    const std::optional<std::string>& location = state_.dockerSocketLocation();
    setSymbol(socketSymbol_, location ? "checkmark.circle.fill" : "exclamationmark.circle.fill", formSymbolSize,
              statusTint(location ? AccessibleStatus::success : AccessibleStatus::warning));
    socketTitle_->setText(location ? QStringLiteral("Socket location detected")
                                   : QStringLiteral("Socket location not configured"));
    socketDetail_->setText(location ? toQString(*location)
                                    : QStringLiteral("Set it in Preferences > Docker Socket Location"));
}

void DockerSystemView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as a window restored after being
    // minimised; they must not start the loads again.
    if (event->spontaneous()) {
        return;
    }
    // Blanks are the user's own text and stay.
    if (state_.dockerSystemEventsSince().empty()) {
        // At 15:00 on the state's clock this gives 14:00. It is in the state before the task
        // starts, since the events refresh is given no start time of its own.
        state_.setDockerSystemEventsSince(
            DockerSocket::formatEventsTimestamp(state_.scheduler().now().timePoint() - sinceDefaultAge));
    }
    // Without a version nothing is loaded on this show, and a version found later does not start
    // the task by itself; the next show does.
    if (state_.dockerVersion()) {
        startScreenTask(loadStatusPluginsAndEvents(QPointer<AppState>(&state_)));
    }
}

} // namespace pallinor
