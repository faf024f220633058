/*
 * Keeps one widget per legend entry and brings the list in line with the entries of each call.
 * show() first drops surplus items from the end, then recolours the survivors, makes new items and
 * fills in the texts; the grid positions are redone last, and only if the number of items or
 * columns changed. Each item remembers the entry it last showed, which is what the next call
 * compares against.
 */
#include "app/ui/panels/StatsLegendGrid.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ThemeColors.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace pallinor {

namespace {

QPixmap swatchPixmap(const QColor& color) {
    QPixmap pixmap(12, 12);
    // A new pixmap has undefined contents, so the corners outside the rounded square must be
    // cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(0, 0, 12, 12), 3, 3);
    return pixmap;
}

QLabel* legendText(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Plain text keeps Qt from guessing that a string is markup and rendering it as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

StatsLegendGrid::StatsLegendGrid(QWidget* parent)
    : QWidget(parent)
    , grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(8);
}

void StatsLegendGrid::show(const std::vector<StatsLegendEntry>& entries, const QColor& textColor, int columns) {
    // Decided before the loops below change the item count. `columns_` starts at 0, so the first
    // call with a positive column count lays the grid out.
    const bool relayout = entries.size() != items_.size() || columns != columns_;
    while (items_.size() > entries.size()) {
        // Deleting the item's widget deletes its three labels too, as they are its children.
        delete items_.back().widget;
        items_.pop_back();
    }
    // The new colour is stored before items are added, because makeItem() applies `textColor_` to
    // the labels it creates.
    if (textColor != textColor_) {
        textColor_ = textColor;
        for (Item& item : items_) {
            applyTextColor(item);
        }
    }
    while (items_.size() < entries.size()) {
        items_.push_back(makeItem(items_.size()));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        showEntry(items_[i], entries[i]);
    }
    if (relayout) {
        columns_ = columns;
        for (std::size_t i = 0; i < items_.size(); ++i) {
            grid_->removeWidget(items_[i].widget);
            // With 3 columns, item 4 lands in row 1, column 1. `columns` must be at least 1, as it
            // is the divisor.
            grid_->addWidget(items_[i].widget, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        }
    }
}

StatsLegendGrid::Item StatsLegendGrid::makeItem(std::size_t position) {
    auto* widget = new QWidget(this);
    // Labels follow positions ("C1" is always the first item), so an item keeps its identifier for good.
    setAccessibilityIdentifier(widget, "stats.legend.C" + std::to_string(position + 1));
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont semibold = mono;
    semibold.setWeight(QFont::DemiBold);
    Item item{widget, new QLabel(widget), legendText(semibold, widget), legendText(mono, widget), {}};
    layout->addWidget(item.swatch);
    layout->addWidget(item.label);
    layout->addWidget(item.id);
    layout->addStretch(1);
    applyTextColor(item);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    widget->show();
    return item;
}

void StatsLegendGrid::showEntry(Item& item, const StatsLegendEntry& entry) {
    // A new item has no `shown` entry, so its swatch and both texts are all set the first time.
    if (!item.shown || entry.color != item.shown->color) {
        item.swatch->setPixmap(swatchPixmap(toQColor(entry.color)));
    }
    if (!item.shown || entry.label != item.shown->label) {
        item.label->setText(toQString(entry.label));
    }
    if (!item.shown || entry.containerID != item.shown->containerID) {
        // An id shorter than 12 characters is shown whole, since substr stops at the end.
        item.id->setText(toQString(std::string_view(entry.containerID).substr(0, 12)));
    }
    item.shown = entry;
}

void StatsLegendGrid::applyTextColor(Item& item) {
    for (QLabel* label : {item.label, item.id}) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, textColor_);
        label->setPalette(palette);
    }
}

} // namespace pallinor
