// NewEnvironmentSheet: the sheet that makes a new environment set from a name and, optionally, the variables
// found in pasted `export` output. Both texts live in the presenting page, so they come back when the sheet opens
// again; Cancel, Escape and a Create clear them. Create makes the set (which becomes the current one) and then,
// when the pasted text gives variables, fills it; it is enabled only while the name holds more than blanks.
// Main thread only; the page owns the sheet through its SheetBinding.
//   auto* sheet = new NewEnvironmentSheet(state, page->newEnvName, page->exportText, window);
#pragma once

#include "app/ui/kit/Sheet.h"

#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace pallinor {

class AppState;

class NewEnvironmentSheet : public Sheet {
    Q_OBJECT

public:
    static constexpr int width = 600;
    static constexpr int height = 400;

    NewEnvironmentSheet(AppState& state, std::string& newEnvName, std::string& exportText, QWidget* parent);

    void createEnvironment();
    // Cancel and Escape: both texts cleared, no set made.
    void reject() override;

    QLineEdit* nameField() const { return name_; }
    QPlainTextEdit* exportField() const { return export_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

private:
    void syncCreateEnabled();

    AppState& state_;
    std::string& newEnvName_;
    std::string& exportText_;
    QLineEdit* name_;
    QPlainTextEdit* export_;
    QPushButton* cancel_;
    QPushButton* create_;
};

} // namespace pallinor
