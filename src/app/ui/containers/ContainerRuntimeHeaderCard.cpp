/*
 * Builds three alternative forms inside one card and shows the one that fits how the container
 * runtime is reached. The constructor creates them all up front; sync() then reads the backend
 * mode and the version from AppState, picks the form and fills in only that one. Refresh merely
 * starts a task on the state, and the card is redrawn when the mode, the API health or the version
 * changes there.
 */
#include "app/ui/containers/ContainerRuntimeHeaderCard.h"

#include "app/model/StandardColor.h"
#include "app/state/AppState.h"
#include "app/state/WebAddresses.h"
#include "app/ui/containers/ContainerSystemPresentation.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/LayoutRows.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"
#include "app/ui/kit/Workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int headerRowSpacing = 8;
constexpr int headerSpacing = 4;
constexpr int formSymbolSize = 16;

// The health symbol grows when the display options ask for more than colour.
int healthSymbolSize(const QWidget* widget) {
    // Either option alone is enough: the size is 16 with increased contrast or with
    // differentiation without colour, and 10 with neither. It is read anew whenever sync() fills
    // the API form.
    const AccessibleTheme theme = accessibleTheme(widget);
    return theme.increaseContrast || theme.differentiateWithoutColor ? 16 : 10;
}

// leadingColumn() is given no parent, so the finished column is put under the parent afterwards.
QWidget* stacked(std::initializer_list<QWidget*> items, int spacing, QWidget* parent) {
    QWidget* column = leadingColumn(items, spacing);
    column->setParent(parent);
    return column;
}

} // namespace

// The form builders run inside the initialiser list and assign the label and button pointers.
// Those pointers must stay declared before the three forms in the class: members are initialised
// in declaration order, so a pointer declared later would be reset by its nullptr initialiser
// after the builder had set it.
ContainerRuntimeHeaderCard::ContainerRuntimeHeaderCard(AppState& state, QWidget* parent)
    : CardFrame(parent)
    , state_(state)
    , apiForm_(makeAPIForm())
    , missingForm_(makeMissingForm())
    , installedForm_(makeInstalledForm()) {
    setAccessibilityIdentifier(this, "system.header");
    // All three forms are added to the card once; sync() only switches their visibility.
    for (QWidget* form : {apiForm_, missingForm_, installedForm_}) {
        addItem(form);
    }
    observeState(state, this,
                 {AppStateField::containerBackendMode, AppStateField::containerAPIServiceHealth,
                  AppStateField::containerVersion},
                 [this] { sync(); });
    sync();
}

QWidget* ContainerRuntimeHeaderCard::makeAPIForm() {
    healthSymbol_ = new QLabel(this);
    healthTitle_ = plainTextLabel(QString(), TextStyle::body, this);
    healthDetail_ = plainTextLabel(QString(), TextStyle::caption, this, TextTone::secondary);
    // The detail can carry the reason of a failure, so it wraps and its text can be copied.
    healthDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    healthDetail_->setWordWrap(true);
    refresh_ = new QPushButton(QStringLiteral("Refresh"), this);
    setSymbol(refresh_, "arrow.clockwise");
    refresh_->setAutoDefault(false);
    setAccessibilityIdentifier(refresh_, "system.refresh");
    connect(refresh_, &QPushButton::clicked, this,
            [this] { startScreenTask(state_.refreshContainerAPIServiceHealth()); });
    QWidget* row = leadingRow({healthSymbol_, stacked({healthTitle_, healthDetail_}, 2, this)}, headerRowSpacing);
    // Refresh joins the row after its two items. This needs leadingRow() to have laid the row out
    // with a QHBoxLayout; for another kind of layout the cast gives null.
    qobject_cast<QHBoxLayout*>(row->layout())->addWidget(refresh_, 0, Qt::AlignVCenter);

    // The command's name is set as inline code, its backticks not shown.
    apiNote_ = new QLabel(QStringLiteral("API mode uses ContainerAPIClient and the installed zivod/container services. "
                                         "Pallinor does not probe <code>container --version</code> while this "
                                         "backend is selected."),
                          this);
    apiNote_->setTextFormat(Qt::RichText);
    apiNote_->setWordWrap(true);
    applyTextStyle(apiNote_, TextStyle::caption);
    applySecondaryTextColor(apiNote_);
    return stacked({row, apiNote_}, 12, this);
}

QWidget* ContainerRuntimeHeaderCard::makeMissingForm() {
    missingSymbol_ = new QLabel(this);
    QWidget* row =
        leadingRow({missingSymbol_, plainTextLabel(QStringLiteral("container not in path. It needs to be installed"),
                                                   TextStyle::body, this)},
                   headerRowSpacing);

    releasesLink_ = new QPushButton(QStringLiteral("View GitHub Releases"), this);
    releasesLink_->setFlat(true);
    releasesLink_->setAutoDefault(false);
    releasesLink_->setCursor(Qt::PointingHandCursor);
    setAccessibilityIdentifier(releasesLink_, "system.releases");
    // The symbol's name is recorded at once, while the icon itself is set by sync(), and only when
    // this form is the one shown.
    releasesLink_->setProperty(symbolNameProperty, QStringLiteral("arrow.up.right.square"));
    applyTextStyle(releasesLink_, TextStyle::body);
    connect(releasesLink_, &QPushButton::clicked, this,
            [] { workspace().openURL(QUrl(QString::fromUtf8(containerRuntimeReleasesURL))); });
    return stacked({row, releasesLink_}, headerRowSpacing, this);
}

QWidget* ContainerRuntimeHeaderCard::makeInstalledForm() {
    installedSymbol_ = new QLabel(this);
    version_ = plainTextLabel(QString(), TextStyle::caption, this, TextTone::secondary);
    auto* installed = plainTextLabel(QStringLiteral("Container CLI is installed"), TextStyle::body, this);
    return leadingRow({installedSymbol_, stacked({installed, version_}, headerSpacing, this)}, headerRowSpacing);
}

// Exactly one form is visible: API mode wins whatever version is held, and otherwise the version
// decides. In command-line mode a version of "1.0" shows the installed form, and no version shows
// the missing form. A hidden form keeps its old contents until it is chosen again.
void ContainerRuntimeHeaderCard::sync() {
    const bool api = state_.containerBackendMode() == ContainerBackendMode::api;
    const std::optional<std::string>& version = state_.containerVersion();
    apiForm_->setVisible(api);
    missingForm_->setVisible(!api && !version);
    installedForm_->setVisible(!api && version);
    if (api) {
        const APIServiceHealthPresentation health = apiServiceHealthPresentation(state_.containerAPIServiceHealth());
        setSymbol(healthSymbol_, statusSymbolName(health.status), healthSymbolSize(this), statusTint(health.status));
        healthTitle_->setText(toQString(health.title));
        healthDetail_->setText(toQString(health.detail));
    } else if (version) {
        setSymbol(installedSymbol_, "checkmark.circle.fill", formSymbolSize, statusTint(AccessibleStatus::success));
        version_->setText(toQString(*version));
    } else {
        setSymbol(missingSymbol_, "exclamationmark.circle.fill", formSymbolSize,
                  statusTint(AccessibleStatus::unavailable));
        setSymbol(releasesLink_, "arrow.up.right.square", formSymbolSize, &linkColor);
        // A push button paints its text with the ButtonText role, so the link colour goes there;
        // editing a copy of the palette keeps the other roles as they are.
        QPalette linkPalette = releasesLink_->palette();
        linkPalette.setColor(QPalette::ButtonText, linkColor(this));
        releasesLink_->setPalette(linkPalette);
    }
}

} // namespace pallinor
