// Sheet: a window-modal dialog over its window, opened with open() (never exec(): a nested event loop would stall
// the coroutines and the tests). Escape cancels (reject), or presses the cancel button if one is set, and then only
// while it is enabled, so a sheet that must not close mid-task disables it; Return and Enter press the default
// button, and only while it is enabled; nothing else in the sheet answers Return. A sheet bound to a presentation flag
// is opened and closed by SheetBinding. It takes its window's palette and font, and follows their changes (a switch
// of the appearance). Main thread only; the parent window owns the sheet.
//   auto* sheet = new Sheet(window);
//   sheet->setDefaultButton(createButton);
//   sheet->open();
#pragma once

#include <QDialog>
#include <QPointer>
#include <QPushButton>

namespace pallinor {

class Sheet : public QDialog {
    Q_OBJECT

public:
    explicit Sheet(QWidget* parent);

    // The button that Return presses; no button takes Return on its own (autoDefault is turned off for it).
    void setDefaultButton(QPushButton* button);
    QPushButton* defaultButton() const { return defaultButton_; }

    // The button that Escape presses; while it is disabled Escape does nothing.
    void setCancelButton(QPushButton* button);
    QPushButton* cancelButton() const { return cancelButton_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Buttons added later would take Return as QDialog's autoDefault buttons do; the sheet keeps it to itself.
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QPushButton> defaultButton_;
    QPointer<QPushButton> cancelButton_;
};

} // namespace pallinor
