// ClearBuildLogsSheet: asks before removing every saved image build log and Dockerfile copy, then shows the
// outcome: cleared, or the failure with "Try Again". The removal runs synchronously on the default build-log
// folder. Each sheet starts by asking. Main thread only.
//   auto* sheet = new ClearBuildLogsSheet(window);
//   sheet->open();
#pragma once

#include "app/ui/kit/Sheet.h"

#include <optional>
#include <string>
#include <variant>

class QLabel;
class QPushButton;

namespace pallinor {

class ClearBuildLogsSheet : public Sheet {
    Q_OBJECT

public:
    struct Cleared {
        bool operator==(const Cleared&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using ResultState = std::variant<Failed, Cleared>;

    explicit ClearBuildLogsSheet(QWidget* parent);

    const std::optional<ResultState>& result() const { return result_; }
    void clearBuildLogs();

    QLabel* messageLabel() const { return message_; }

private:
    void sync();

    std::optional<ResultState> result_;
    QLabel* symbol_;
    QLabel* message_;
    QPushButton* cancel_;
    QPushButton* clear_;
    QPushButton* done_;
    QPushButton* close_;
    QPushButton* tryAgain_;
};

} // namespace pallinor
