// BuildLogLineDelegate: paints a build log row as its line in the list's monospaced font, one line high, with
// the query's matches in the match colours over the selection. Main thread only.
//   auto* delegate = new BuildLogLineDelegate(lines, list);
//   delegate->setMatchColors(searchMatchColors(theme.increaseContrast, theme.colorScheme));
//   list->setItemDelegate(delegate);
#pragma once

#include "app/ui/panels/SearchMatchColors.h"

#include <QStyledItemDelegate>

namespace pallinor {

class BuildLogLineModel;

class BuildLogLineDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    BuildLogLineDelegate(const BuildLogLineModel& lines, QObject* parent);

    void setMatchColors(SearchMatchColors colors) { colors_ = colors; }
    const SearchMatchColors& matchColors() const { return colors_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const BuildLogLineModel& lines_;
    SearchMatchColors colors_;
};

} // namespace pallinor
