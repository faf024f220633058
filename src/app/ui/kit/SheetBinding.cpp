/*
 * Ties a flag to a sheet in both directions. sync() carries the flag to the sheet, and
 * sheetFinished() carries a close by the user back to the flag; sheet_ marks the current sheet,
 * and clearing it first keeps the two paths from setting each other off.
 */
#include "app/ui/kit/SheetBinding.h"

#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/StateObservation.h"

#include <utility>

namespace pallinor {

SheetBinding::SheetBinding(QWidget* window, std::function<bool()> isPresented, std::function<void()> dismiss,
                           Factory make)
    : QObject(window)
    , window_(window)
    , isPresented_(std::move(isPresented))
    , dismiss_(std::move(dismiss))
    , make_(std::move(make)) {}

void SheetBinding::sync() {
    const bool presented = isPresented_();
    if (presented && !sheet_) {
        Sheet* sheet = make_(window_);
        if (!sheet) {
            return;
        }
        sheet_ = sheet;
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(sheet, &QDialog::finished, this, [this, sheet] { sheetFinished(sheet); });
        sheet->open();
    } else if (!presented && sheet_) {
        Sheet* sheet = sheet_;
        sheet_ = nullptr;
        // Disconnected before the reject, so a close that came from the flag does not call
        // dismiss_ again.
        sheet->disconnect(this);
        sheet->reject();
    }
}

void SheetBinding::sheetFinished(Sheet* sheet) {
    if (sheet_ != sheet) {
        return;
    }
    // Cleared before dismiss_, whose change of the flag can lead straight back into sync().
    sheet_ = nullptr;
    if (isPresented_()) {
        dismiss_();
    }
}

SheetBinding* bindSheet(AppState& state, AppStateField field, const bool& (AppStateFields::*isPresented)() const,
                        void (AppStateFields::*setPresented)(bool), QWidget* window, SheetBinding::Factory make) {
    // The lambdas hold the state by reference, so it must outlive the binding.
    auto* binding = new SheetBinding(
        window, [&state, isPresented] { return (state.*isPresented)(); },
        [&state, setPresented] { (state.*setPresented)(false); }, std::move(make));
    observeState(state, binding, {field}, [binding] { binding->sync(); });
    binding->sync();
    return binding;
}

} // namespace pallinor
