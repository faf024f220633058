// StatusDotView: a runtime's state in the main window's toolbar: a dot in the status colour, or, when the display
// options ask for more than colour (increased contrast, differentiate without colour), the status symbol in that
// colour followed by the status word in the caption-2 font. Assistive technologies read it as one element, its
// accessible name given by the runtime's indicator and the word as its description. Each runtime's indicator
// derives from it and hands it the (status, word) pair its own rules give. Main thread only.
//   setStatus({AccessibleStatus::running, "Running"});
#pragma once

#include "app/model/AccessibleTheme.h"

#include <QWidget>

#include <string>

class QLabel;

namespace pallinor {

struct RuntimeStatus {
    AccessibleStatus status;
    std::string text;
};

class StatusDotView : public QWidget {
    Q_OBJECT

public:
    static constexpr int dotSize = 8;

    StatusDotView(const QString& accessibleName, QWidget* parent);

    void setStatus(RuntimeStatus shown);
    const RuntimeStatus& shownStatus() const { return shown_; }
    bool showsAccessibleForm() const;
    QLabel* symbolLabel() const { return symbol_; }
    QLabel* textLabel() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RuntimeStatus shown_{AccessibleStatus::unknown, {}};
    QLabel* symbol_;
    QLabel* text_;
};

} // namespace pallinor
