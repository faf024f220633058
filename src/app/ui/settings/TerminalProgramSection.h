// TerminalProgramSection: the settings' "Terminal Program" section: the terminal that interactive commands open
// in, each choice marked installed or not (asked anew at every redraw; one not installed can still be chosen),
// and the chosen one with a warning mark while it is not installed. Main thread only.
//   form->addWidget(new TerminalProgramSection(state, form));
#pragma once

#include "app/ui/kit/SectionBox.h"

class QComboBox;
class QLabel;

namespace pallinor {

class AppState;
class PreferenceStatusIcon;

class TerminalProgramSection : public SectionBox {
    Q_OBJECT

public:
    TerminalProgramSection(AppState& state, QWidget* parent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();

    AppState& state_;
    QComboBox* terminals_;
    QWidget* selectedRow_;
    QLabel* selectedName_;
    PreferenceStatusIcon* selectedMark_;
};

} // namespace pallinor
