/*
 * Lays out the card once and then redraws it from AppState in sync, which runs at the end of the
 * constructor and again when one of the observed fields changes. The refresh button only starts
 * the state's task; its outcome comes back through those fields, not through a return value. The
 * blocks table drives both the layout and the redraw, with one index shared between it and lists_.
 */
#include "app/ui/docker/DockerPluginsCard.h"

#include "app/state/AppState.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace pallinor {

namespace {

// The title serves twice: as the caption above the list and, in lower case, within the text for an
// empty list.
struct PluginBlock {
    DockerPluginType type;
    const char* title;
};

// The order here is the order on screen and the one pluginLists promises. The length must match
// lists_ in the header, because both loops use a block's index for lists_ too.
constexpr std::array<PluginBlock, 3> blocks{
    {{DockerPluginType::network, "Network"}, {DockerPluginType::volume, "Volume"}, {DockerPluginType::log, "Log"}}};

// Wraps, unlike the plug-in lists, because these lines carry whole sentences and error texts.
QLabel* captionLine(QWidget* parent) {
    QLabel* line = plainTextLabel(QString(), TextStyle::caption, parent, TextTone::secondary);
    line->setWordWrap(true);
    return line;
}

} // namespace

DockerPluginsCard::DockerPluginsCard(AppState& state, QWidget* parent)
    : CardFrame(parent)
    , state_(state)
    , refresh_(new QPushButton(QStringLiteral("Refresh Plugins"), this))
    , busy_(new BusyIndicator(this))
    , statusLine_(captionLine(this))
    , refreshFailure_(captionLine(this)) {
    column()->setSpacing(12);
    // Its lines are never squeezed when the page is short of height: the events card under it gives way.
    setSizePolicy(sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    setSymbol(refresh_, "arrow.clockwise");
    // In a dialog, an auto-default button can be pressed by Return while the focus is elsewhere;
    // this one should react only to its own activation.
    refresh_->setAutoDefault(false);
    busy_->setFixedSize(busy_->sizeHint() * 0.7);
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(plainTextLabel(QStringLiteral("Docker Plugins"), TextStyle::headline, header));
    headerRow->addStretch(1);
    headerRow->addWidget(busy_);
    headerRow->addWidget(refresh_);
    addItem(header);
    addItem(statusLine_);
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        QLabel* title =
            plainTextLabel(QString::fromUtf8(blocks[index].title), TextStyle::caption, this, TextTone::secondary);
        lists_[index] = plainTextLabel(QString(), TextStyle::body, this);
        // One line each: a wrapped label in a card as wide as its content was given one line's height and
        // clipped the rest.
        applyTextStyle(lists_[index], TextStyle::body, {.monospaced = true});
        // The list is empty when the card is laid out first; it keeps a whole line's height for the names to come.
        lists_[index]->setMinimumHeight(lists_[index]->fontMetrics().height());
        addItem(leadingColumn({title, lists_[index]}, 4));
    }
    // Added after the lists, so the failure stands below the names it leaves in place, while the
    // status line stands above them.
    addItem(refreshFailure_);
    connect(refresh_, &QPushButton::clicked, this, [this] { startScreenTask(state_.refreshDockerPlugins()); });
    // These fields cover what sync reads from the state. If sync comes to read another one, it
    // must be added here, or the card will not follow its changes.
    observeState(state, this,
                 {AppStateField::dockerSocketLocation, AppStateField::dockerPlugins,
                  AppStateField::dockerPluginLoadError, AppStateField::isLoadingDockerPlugins},
                 [this] { sync(); });
    sync();
}

// Sets each text, colour and visibility again on every call, so the result depends on the state
// alone and not on what was shown before.
void DockerPluginsCard::sync() {
    const bool socket = state_.dockerSocketLocation().has_value();
    const bool loaded = state_.dockerPlugins().has_value();
    const std::optional<std::string>& error = state_.dockerPluginLoadError();
    busy_->setVisible(state_.isLoadingDockerPlugins());
    refresh_->setEnabled(socket && !state_.isLoadingDockerPlugins());

    QString line;
    // The first case that applies wins: without a socket the hint hides even an error. An error
    // counts here only while nothing has loaded; with an earlier snapshot the line stays empty and
    // the error goes to refreshFailure_ below.
    if (!socket) {
        line = QStringLiteral("Configure a Docker socket location in Preferences to load plugin information.");
    } else if (error && !loaded) {
        line = toQString(*error);
    } else if (!loaded) {
        line = QStringLiteral("Loading plugin information...");
    }
    statusLine_->setText(line);
    // Hidden when empty, so that the layout leaves no gap for it.
    statusLine_->setVisible(!line.isEmpty());

    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const std::vector<std::string> names = state_.dockerPluginValues(blocks[index].type);
        QLabel* list = lists_[index];
        if (names.empty()) {
            // For the first block "Network" becomes "No network plugins reported".
            list->setText(QStringLiteral("No ") + QString::fromUtf8(blocks[index].title).toLower() +
                          QStringLiteral(" plugins reported"));
            applySecondaryTextColor(list);
            list->setTextInteractionFlags(Qt::NoTextInteraction);
        } else {
            QStringList shown;
            for (const std::string& name : names) {
                shown << toQString(name);
            }
            list->setText(shown.join(QStringLiteral(", ")));
            // Undoes the secondary colour of the empty case. The colour is taken from the parent
            // because the label's own palette may still hold the secondary one.
            followTextColor(list, [](const QWidget* label) {
                return label->parentWidget()->palette().color(QPalette::WindowText);
            });
            // Only real names can be selected; the text for an empty list cannot.
            list->setTextInteractionFlags(Qt::TextSelectableByMouse);
        }
    }

    // The counterpart of the status line's error case: the same error shows here when a snapshot
    // exists and above when none does, never in both places.
    refreshFailure_->setVisible(error && loaded);
    refreshFailure_->setText(error && loaded ? QStringLiteral("Refresh failed: ") + toQString(*error) : QString());
}

} // namespace pallinor
