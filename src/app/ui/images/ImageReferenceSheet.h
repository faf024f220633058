// ImageReferenceSheet: the frame the pull and tag sheets share: a block of lines (the caller's), a divider and a
// button row with flexible space, "Cancel" (Escape) and the action button (Return, prominent). The sheet takes one
// reference, trims it of white space and line ends and awaits the operation with it: true closes the sheet, false
// leaves it open with the typed text (AppState has shown the alert). While AppState runs a long action, Cancel,
// Escape and the action do nothing; the sheet follows that flag while it is open. Main thread only; the presenting
// page owns the sheet through its SheetBinding.
//   class ImagePullView final : public ImageReferenceSheet { ... };
#pragma once

#include "app/ui/kit/Sheet.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <string>

class QLineEdit;
class QVBoxLayout;

namespace pallinor {

class AppState;

class ImageReferenceSheet : public Sheet {
    Q_OBJECT

public:
    using Operation = std::function<QCoro::Task<bool>(std::string reference)>;

    static constexpr int minimumWidth = 460;
    static constexpr int minimumHeight = 190;
    // The inset of the block and of the button row.
    static constexpr int standardMargin = 16;

    // Space between the block's lines, and between the block, the divider and the button row.
    struct Spacing {
        int betweenLines = 0;
        int betweenParts = 0;
    };

    QLineEdit* referenceField() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* actionButton() const { return action_; }
    // The typed reference, trimmed.
    std::string trimmedReference() const;
    bool isRunning() const;

protected:
    ImageReferenceSheet(AppState& state, const QString& actionTitle, const char* actionSymbol, Operation operation,
                        Spacing spacing, QWidget* parent);

    QVBoxLayout* block() const { return block_; }
    // Whether the action may be pressed, over and above the state not running a long action.
    virtual bool canAct() const = 0;
    // Brings the enabled states up to date; subclasses add their own after calling it.
    virtual void sync();

    AppState& state_;

private:
    void act();

    Operation operation_;
    QVBoxLayout* block_;
    QLineEdit* field_;
    QPushButton* cancel_;
    QPushButton* action_;
};

} // namespace pallinor
