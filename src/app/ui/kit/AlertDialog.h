// AlertDialog: the application's alert, a sheet with a bold title, a message and one default "OK" button that
// closes it (Return and Escape close it too). Shown with open() like every sheet. Main thread only.
//   auto* alert = new AlertDialog("Delete Failed", "Delete failed: no such container", window);
//   alert->open();
#pragma once

#include "app/ui/kit/Sheet.h"

#include <string>

class QLabel;

namespace pallinor {

class AlertDialog : public Sheet {
    Q_OBJECT

public:
    AlertDialog(const std::string& title, const std::string& message, QWidget* parent);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* okButton() const { return ok_; }

private:
    QLabel* title_;
    QLabel* message_;
    QPushButton* ok_;
};

} // namespace pallinor
