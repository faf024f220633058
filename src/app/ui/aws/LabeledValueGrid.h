// LabeledValueGrid: the two-column grids of the AWS screens: fixed labels in the secondary colour on the left,
// values in the normal colour on the right, leading-aligned, 12 points between the columns. The summary and
// identity grids of the profiles page and the launch options' identity grid are each one. Main thread only.
//   auto* grid = new LabeledValueGrid({"Account", "ARN"}, {.style = TextStyle::caption, .rowSpacing = 6}, this);
//   grid->setValue(1, arn);
//   grid->makeSelectable(1);
#pragma once

#include "app/ui/kit/TextStyles.h"

#include <QWidget>

#include <initializer_list>
#include <vector>

class QLabel;

namespace pallinor {

class LabeledValueGrid : public QWidget {
    Q_OBJECT

public:
    struct Look {
        TextStyle style = TextStyle::body;
        int rowSpacing = 8;
    };

    LabeledValueGrid(std::initializer_list<const char*> labels, Look look, QWidget* parent = nullptr);

    void setValue(int row, const QString& text);
    QString value(int row) const;
    QLabel* valueLabel(int row) const { return values_.at(static_cast<std::size_t>(row)); }
    // The user can select and copy this value.
    void makeSelectable(int row);

private:
    std::vector<QLabel*> values_;
};

} // namespace pallinor
