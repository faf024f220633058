// EmptyStateView: the placeholder of an empty list or panel: a symbol, a title and a message of one or two
// sentences, centred in all the space it is given, the message wrapped to at most 320 points. The texts are shown
// as given. Main thread only.
//   auto* empty = new EmptyStateView("No Containers", "shippingbox", "Create a container to see it here.", this);
#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace pallinor {

class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    static constexpr int messageMaximumWidth = 320;
    static constexpr int symbolPixelSize = 28;

    EmptyStateView(const std::string& title, const std::string& systemImage, const std::string& message,
                   QWidget* parent = nullptr);

    QLabel* symbolLabel() const { return symbol_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

private:
    QLabel* symbol_;
    QLabel* title_;
    QLabel* message_;
};

} // namespace pallinor
