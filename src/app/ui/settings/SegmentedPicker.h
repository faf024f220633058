// SegmentedPicker: a labelled row of exclusive segments, one of which is selected. The owner sets the selection
// from the state; a segment the user presses is announced by segmentChosen, also when it is already selected
// (the owner's setter decides whether anything changes). Main thread only.
//   auto* backend = new SegmentedPicker("Backend", {"Use External Binary", "Use API"}, this);
//   connect(backend, &SegmentedPicker::segmentChosen, this, [this](int index) { ... });
#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace pallinor {

class SegmentedPicker : public QWidget {
    Q_OBJECT

public:
    SegmentedPicker(const QString& label, const QStringList& segments, QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const;

signals:
    void segmentChosen(int index);

private:
    QButtonGroup* group_;
};

} // namespace pallinor
