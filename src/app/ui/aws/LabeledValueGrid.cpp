/*
 * Builds a grid of plain-text caption and value labels, one row per caption, and lets callers fill
 * the values by row number. The constructor makes all the rows, and the other methods reach a
 * value through valueLabel, whose at() throws std::out_of_range for a row that was never made.
 */
#include "app/ui/aws/LabeledValueGrid.h"

#include "app/ui/kit/ThemeColors.h"

#include <QGridLayout>
#include <QLabel>

namespace pallinor {

LabeledValueGrid::LabeledValueGrid(std::initializer_list<const char*> labels, Look look, QWidget* parent)
    : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(look.rowSpacing);
    int row = 0;
    for (const char* text : labels) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        auto* value = new QLabel(this);
        for (QLabel* cell : {label, value}) {
            cell->setTextFormat(Qt::PlainText);
            applyTextStyle(cell, look.style);
        }
        applySecondaryTextColor(label);
        grid->addWidget(label, row, 0, Qt::AlignLeading | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignLeading | Qt::AlignTop);
        values_.push_back(value);
        ++row;
    }
    // Column 1 takes the spare width, so the captions stay narrow and the values start close
    // beside them.
    grid->setColumnStretch(1, 1);
}

void LabeledValueGrid::setValue(int row, const QString& text) {
    QLabel* value = valueLabel(row);
    // An unchanged text is not set again, so repeated refreshes with the same value leave the
    // label alone.
    if (value->text() != text) {
        value->setText(text);
    }
}

QString LabeledValueGrid::value(int row) const {
    return valueLabel(row)->text();
}

void LabeledValueGrid::makeSelectable(int row) {
    valueLabel(row)->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

} // namespace pallinor
