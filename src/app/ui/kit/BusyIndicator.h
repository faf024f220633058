// BusyIndicator: the indeterminate progress bar a screen shows while it waits for a result, without a text; the
// caller sizes it. Main thread only.
//   auto* busy = new BusyIndicator(view);
//   busy->setFixedWidth(160);
#pragma once

#include <QProgressBar>

namespace pallinor {

class BusyIndicator : public QProgressBar {
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget* parent = nullptr);
};

} // namespace pallinor
