#include "app/ui/containers/ContainerSystemStatusDotView.h"

#include "app/state/AppState.h"
#include "app/ui/containers/ContainerSystemPresentation.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace pallinor {

ContainerRuntimeStatus containerRuntimeStatus(ContainerBackendMode mode, const ContainerAPIServiceHealth& health,
                                              const std::optional<std::string>& version,
                                              const std::optional<SystemStatus>& systemStatus) {
    if (mode == ContainerBackendMode::api) {
        switch (health.kind()) {
        case ContainerAPIServiceHealth::Kind::ready:
            return {AccessibleStatus::running, "API Ready"};
        case ContainerAPIServiceHealth::Kind::unknown:
            return {AccessibleStatus::unknown, "API Unknown"};
        case ContainerAPIServiceHealth::Kind::unavailable:
            return {AccessibleStatus::unavailable, "API Unavailable"};
        }
    }
    if (!version) {
        return {AccessibleStatus::warning, "Not found"};
    }
    if (!systemStatus) {
        return {AccessibleStatus::unknown, "Unknown"};
    }
    // "running" and "unregistered" read "Running" and "Unregistered" this way too.
    return {systemStatusKind(systemStatus->status), capitalizedWords(systemStatus->status)};
}

std::string capitalizedWords(const std::string& text) {
    QString words = QString::fromStdString(text);
    bool wordStart = true;
    for (QChar& character : words) {
        if (character.isSpace()) {
            wordStart = true;
            continue;
        }
        character = wordStart ? character.toUpper() : character.toLower();
        wordStart = false;
    }
    return words.toStdString();
}

ContainerSystemStatusDotView::ContainerSystemStatusDotView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , symbol_(new QLabel(this))
    , text_(new QLabel(this)) {
    setAccessibleName(QStringLiteral("Container runtime status"));
    applyTextStyle(text_, TextStyle::caption2);
    QPalette secondary = text_->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColor(text_));
    text_->setPalette(secondary);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(symbol_);
    layout->addWidget(text_);
    setMinimumSize(dotSize, dotSize);
    observeState(state, this,
                 {AppStateField::containerBackendMode, AppStateField::containerAPIServiceHealth,
                  AppStateField::containerVersion, AppStateField::systemStatus},
                 [this] { sync(); });
    sync();
}

bool ContainerSystemStatusDotView::showsAccessibleForm() const {
    const AccessibleTheme theme = accessibleTheme(this);
    return theme.increaseContrast || theme.differentiateWithoutColor;
}

void ContainerSystemStatusDotView::sync() {
    shown_ = containerRuntimeStatus(state_.containerBackendMode(), state_.containerAPIServiceHealth(),
                                    state_.containerVersion(), state_.systemStatus());
    setAccessibleDescription(toQString(shown_.text));
    const bool accessible = showsAccessibleForm();
    symbol_->setVisible(accessible);
    text_->setVisible(accessible);
    if (accessible) {
        symbol_->setPixmap(tintedSymbolPixmap(statusSymbolName(shown_.status), 14, statusColor(this, shown_.status)));
        symbol_->setProperty(symbolNameProperty, toQString(statusSymbolName(shown_.status)));
        text_->setText(toQString(shown_.text));
    }
    update();
}

void ContainerSystemStatusDotView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (showsAccessibleForm()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(statusColor(this, shown_.status));
    painter.drawEllipse(QRectF(0, (height() - dotSize) / 2.0, dotSize, dotSize));
}

} // namespace pallinor
