// BusyLoadingView: what a screen shows in place of its content while the first load runs: a busy indicator
// above its label, both centred in the space offered. Main thread only.
//   auto* loading = new BusyLoadingView(QStringLiteral("Loading images..."), page);
#pragma once

#include <QWidget>

class QLabel;

namespace pallinor {

class BusyLoadingView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int indicatorWidth = 160;

    BusyLoadingView(const QString& label, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }

private:
    QLabel* label_;
};

} // namespace pallinor
