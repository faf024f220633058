/*
 * Shows one runtime's state and offers a link and two buttons. The constructor builds the fixed
 * parts, such as layout, styles, symbols and connections, while setContent supplies the texts and
 * status and can be called again whenever they change. The link is handled here, through the
 * workspace; the other two buttons just emit signals, so the owner decides what they do.
 */
#include "app/ui/settings/RuntimeCard.h"

#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"
#include "app/ui/kit/Workspace.h"
#include "app/ui/settings/PreferenceRows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace pallinor {

namespace {

constexpr int rowSpacing = 10;
constexpr int runtimeSymbolSize = 18;

} // namespace

RuntimeCard::RuntimeCard(QUrl supportURL, QWidget* parent)
    : RoundedPanel(Kind::card, parent)
    , supportURL_(std::move(supportURL))
    , symbol_(new QLabel(this))
    , title_(new QLabel(this))
    , detail_(new QLabel(this))
    , link_(new QPushButton(this))
    , primary_(new QPushButton(this))
    , preferences_(new QPushButton(QStringLiteral("Preferences"), this)) {
    // Replaces the panel's top-left alignment. With no horizontal alignment the column fills the
    // card's width, which gives the wrapping detail text the full line.
    column()->setAlignment(Qt::AlignTop);
    // Maximum makes the size hint the upper limit for the height, so a card does not grow to fill
    // spare vertical space.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    title_->setTextFormat(Qt::PlainText);
    applyTextStyle(title_, TextStyle::headline);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setWordWrap(true);
    applySecondaryTextColor(detail_);
    link_->setFlat(true);
    link_->setCursor(Qt::PointingHandCursor);
    setSymbol(link_, "arrow.up.right.square");
    applyTextStyle(link_, TextStyle::caption);
    setSymbol(primary_, "wrench.and.screwdriver");
    setProminent(primary_, true);
    setSymbol(preferences_, "gearshape");
    for (QPushButton* button : {link_, primary_, preferences_}) {
        // These buttons are not made by symbolButton, so auto-default has to be turned off here
        // too.
        button->setAutoDefault(false);
    }
    addItem(leadingRow({symbol_, title_}, rowSpacing));
    addItem(detail_);
    addItem(leadingRow({link_}, rowSpacing));
    addItem(leadingRow({primary_, preferences_}, rowSpacing));

    connect(link_, &QPushButton::clicked, this, [this] { workspace().openURL(supportURL_); });
    // Reads the action when the button is clicked, not when it is connected, so the signal carries
    // the action of the latest setContent.
    connect(primary_, &QPushButton::clicked, this, [this] { emit primaryPressed(content_.primary); });
    connect(preferences_, &QPushButton::clicked, this, &RuntimeCard::preferencesPressed);
}

void RuntimeCard::setContent(const RuntimeCardContent& content) {
    // Keeps a copy because the primary button's handler and content() read it after this call has
    // returned.
    content_ = content;
    setSymbol(symbol_, statusSymbolName(content.status), runtimeSymbolSize, statusTint(content.status));
    title_->setText(QString::fromStdString(content.title));
    detail_->setText(QString::fromStdString(content.detail));
    link_->setText(QString::fromStdString(content.linkTitle));
    // A link title of "Release page" gives the tooltip "Open Release page in your browser".
    link_->setToolTip(QStringLiteral("Open %1 in your browser").arg(QString::fromStdString(content.linkTitle)));
    primary_->setText(QString::fromStdString(content.primaryTitle));
}

} // namespace pallinor
