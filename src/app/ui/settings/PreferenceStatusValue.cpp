/*
 * Turns a three-valued state into a symbol, a colour and a spoken word, and shows them beside a
 * text. The icon holds the state, and PreferenceStatusValue reads it back from there, so the two
 * cannot disagree. setStatus updates the icon first, then the text and the accessible name, and
 * last the text colour, which depends on the icon's new state. A palette change repeats just the
 * colouring.
 */
#include "app/ui/settings/PreferenceStatusValue.h"

#include "app/ui/kit/ElidingLabel.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"

#include <QEvent>
#include <QHBoxLayout>

namespace pallinor {

namespace {

constexpr int iconSize = 16;
constexpr int iconTextSpacing = 6;

// Maps to the kit's status kinds. The icon's tint and the text's colour both come through here, so
// a state added to the enum needs a case here as well as in symbolOf and accessibilityWordOf.
AccessibleStatus statusKindOf(PreferenceStatusState state) {
    switch (state) {
    case PreferenceStatusState::configured:
        return AccessibleStatus::success;
    case PreferenceStatusState::missing:
        return AccessibleStatus::unavailable;
    case PreferenceStatusState::warning:
        return AccessibleStatus::warning;
    }
    // Reached just for a value outside the enum. Leaving out a default case lets the compiler warn
    // when an enumerator is not handled.
    return AccessibleStatus::unknown;
}

} // namespace

std::string_view symbolOf(PreferenceStatusState state) {
    switch (state) {
    case PreferenceStatusState::configured:
        return "checkmark.circle.fill";
    case PreferenceStatusState::missing:
        return "xmark.octagon.fill";
    case PreferenceStatusState::warning:
        return "exclamationmark.triangle.fill";
    }
    return "questionmark.circle";
}

std::string_view accessibilityWordOf(PreferenceStatusState state) {
    switch (state) {
    case PreferenceStatusState::configured:
        return "Configured";
    case PreferenceStatusState::missing:
        return "Missing";
    case PreferenceStatusState::warning:
        return "Warning";
    }
    return {};
}

PreferenceStatusIcon::PreferenceStatusIcon(QWidget* parent)
    : QLabel(parent) {
    setFixedSize(iconSize, iconSize);
    // The text beside it, or the row's label, says the same.
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    // setState ignores a state equal to the current one, and the initial state is `missing`, so
    // without this first paint an icon set to `missing` would stay blank.
    paintSymbol();
}

void PreferenceStatusIcon::setState(PreferenceStatusState state) {
    if (state != state_) {
        state_ = state;
        paintSymbol();
    }
}

void PreferenceStatusIcon::paintSymbol() {
    setSymbol(this, symbolOf(state_), iconSize, statusTint(statusKindOf(state_)));
}

PreferenceStatusValue::PreferenceStatusValue(QWidget* parent)
    : QWidget(parent)
    , icon_(new PreferenceStatusIcon(this))
    , text_(new ElidingLabel(QString(), Qt::ElideMiddle, this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(iconTextSpacing);
    // The icon stays beside the text at the trailing edge; a long text shrinks (and elides) only once the space
    // before it is gone.
    layout->addStretch(1);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addWidget(text_, 0, Qt::AlignVCenter);
    text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    applyTextStyle(text_, TextStyle::body, {.weight = QFont::DemiBold});
    text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Asks the surrounding row for all spare width; the stretch inside takes it up and pushes the
    // icon and text to the trailing edge.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    paintText();
}

void PreferenceStatusValue::setStatus(PreferenceStatusState state, const QString& text, int lineLimit) {
    icon_->setState(state);
    text_->setLineLimit(lineLimit);
    text_->setFullText(text);
    // fromUtf8 reads up to a terminating null, so accessibilityWordOf has to return views of whole
    // string literals, not parts of longer strings. For `configured` and "/opt/tool" the name
    // becomes "Configured: /opt/tool".
    setAccessibleName(QString::fromUtf8(accessibilityWordOf(state).data()) + QStringLiteral(": ") + text);
    paintText();
}

QString PreferenceStatusValue::text() const {
    return text_->fullText();
}

int PreferenceStatusValue::lineLimit() const {
    return text_->lineLimit();
}

// The text's colour is set explicitly in its own palette and so would not follow a theme change by
// itself. Repainting sets the palette of the child, not of this widget, so it does not bring the
// event back here.
void PreferenceStatusValue::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintText();
    }
}

void PreferenceStatusValue::paintText() {
    QPalette palette = text_->palette();
    // Without a colour group, setColor changes the active, inactive and disabled colours alike;
    // the other roles keep what the label already had.
    palette.setColor(QPalette::WindowText, statusTextColor(this, statusKindOf(icon_->state())));
    text_->setPalette(palette);
}

} // namespace pallinor
