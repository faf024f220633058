// ConfirmationDialog: the sheet that asks before something is destroyed: a message block (a headline title, a body
// text and whatever the caller adds under them), a divider, and a button bar with "Cancel" first and the
// destructive confirm button after it at the trailing edge. Cancel and Escape reject the sheet; the confirm button
// and Return emit confirmed() and leave the sheet open, so the caller closes it once its work has returned (for a
// sheet bound to a flag: by clearing the flag). Main thread only.
//   auto* dialog = new ConfirmationDialog("Delete Containers", "Are you sure ...?", "Delete", "trash", window);
//   connect(dialog, &ConfirmationDialog::confirmed, ...);
#pragma once

#include "app/ui/kit/Sheet.h"

#include <string>

class QLabel;
class QVBoxLayout;

namespace pallinor {

class ConfirmationDialog : public Sheet {
    Q_OBJECT

public:
    ConfirmationDialog(const std::string& title, const std::string& message, const std::string& confirmTitle,
                       const std::string& confirmSymbol, QWidget* parent);

    // Where the caller adds more of the message (a list of what goes), under the body text.
    QVBoxLayout* messageLayout() const { return messageLayout_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* confirmButton() const { return confirm_; }

signals:
    void confirmed();

private:
    QVBoxLayout* messageLayout_;
    QLabel* title_;
    QLabel* message_;
    QPushButton* cancel_;
    QPushButton* confirm_;
};

} // namespace pallinor
