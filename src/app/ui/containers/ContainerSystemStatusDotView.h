// ContainerSystemStatusDotView: the container runtime's state in the main window's toolbar: a dot in the status
// colour, or, when the display options ask for more than colour (increased contrast, differentiate without
// colour), the status symbol in that colour followed by the status word. Follows AppState; no actions. Assistive
// technologies read it as "Container runtime status" with the status word as its description. Main thread only.
//   toolbarRow->addWidget(new ContainerSystemStatusDotView(state, this));
#pragma once

#include "app/container/ContainerBackendMode.h"
#include "app/model/AccessibleTheme.h"
#include "app/model/ContainerAPIServiceHealth.h"
#include "app/model/SystemStatus.h"

#include <QWidget>

#include <optional>
#include <string>

class QLabel;

namespace pallinor {

class AppState;

struct ContainerRuntimeStatus {
    AccessibleStatus status;
    std::string text;
};

// The first rule that holds: in API mode the health alone; else a missing version, a missing status, then the
// status ("running", "unregistered", any other capitalised word by word).
ContainerRuntimeStatus containerRuntimeStatus(ContainerBackendMode mode, const ContainerAPIServiceHealth& health,
                                              const std::optional<std::string>& version,
                                              const std::optional<SystemStatus>& systemStatus);

// Every word with its first letter in upper case and the rest in lower case.
std::string capitalizedWords(const std::string& text);

class ContainerSystemStatusDotView : public QWidget {
    Q_OBJECT

public:
    static constexpr int dotSize = 8;

    ContainerSystemStatusDotView(AppState& state, QWidget* parent = nullptr);

    void sync();
    const ContainerRuntimeStatus& shownStatus() const { return shown_; }
    bool showsAccessibleForm() const;
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* textLabel() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& state_;
    ContainerRuntimeStatus shown_{AccessibleStatus::unknown, {}};
    QLabel* symbol_;
    QLabel* text_;
};

} // namespace pallinor
