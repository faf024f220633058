// SheetBinding: keeps a sheet and its presentation flag in step. While the flag is set, one sheet made by the
// factory is open; when the flag clears, the sheet closes; when the user closes the sheet (Escape, a button that
// rejects or accepts), the flag is cleared. The flag is read and cleared through the two functions, so any
// Boolean serves (an AppState field, a screen's own flag); bindSheet wires an AppState field and its change
// signal. Main thread only; the binding is a child of the window and owns nothing but the sheet it opened.
//   bindSheet(state, AppStateField::showDeleteConfirmation, &AppStateFields::showDeleteConfirmation,
//             &AppStateFields::setShowDeleteConfirmation, window, [&](QWidget* w) { return new DeleteDialog(w); });
#pragma once

#include "app/state/AppState.h"
#include "app/ui/kit/Sheet.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace pallinor {

class SheetBinding : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<Sheet*(QWidget* window)>;

    SheetBinding(QWidget* window, std::function<bool()> isPresented, std::function<void()> dismiss, Factory make);

    // Opens or closes the sheet after the flag; idempotent. Call it after every change of the flag.
    void sync();
    // The open sheet, or null.
    Sheet* sheet() const { return sheet_; }

private:
    void sheetFinished(Sheet* sheet);

    QWidget* window_;
    std::function<bool()> isPresented_;
    std::function<void()> dismiss_;
    Factory make_;
    QPointer<Sheet> sheet_;
};

SheetBinding* bindSheet(AppState& state, AppStateField field, const bool& (AppStateFields::*isPresented)() const,
                        void (AppStateFields::*setPresented)(bool), QWidget* window, SheetBinding::Factory make);

} // namespace pallinor
