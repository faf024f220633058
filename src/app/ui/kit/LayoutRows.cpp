#include "app/ui/kit/LayoutRows.h"

#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace pallinor {

QWidget* leadingRow(std::initializer_list<QWidget*> items, int spacing) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        layout->addWidget(item, 0, Qt::AlignVCenter);
    }
    layout->addStretch();
    return row;
}

QWidget* leadingColumn(std::initializer_list<QWidget*> items, int spacing) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) {
        // An item whose height depends on its width (a wrapping label) fills the column: aligned, it would keep
        // its narrower size hint and be cut to the height the column measured at the full width.
        if (item->hasHeightForWidth()) {
            layout->addWidget(item);
        } else {
            layout->addWidget(item, 0, Qt::AlignLeft);
        }
    }
    return column;
}

QLabel* plainTextLabel(const QString& text, TextStyle style, QWidget* parent, TextTone tone) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, style);
    if (tone == TextTone::secondary) {
        applySecondaryTextColor(label);
    }
    return label;
}

} // namespace pallinor
