// ContainerMachineCommandBar: the machines page's command bar: the command field, "TTY" (which turns Interactive on
// and disables it), "Interactive" and "Run Command", never disabled. Run Command sends the trimmed text to the
// selected machine, with a terminal when TTY is checked, captured into the command panel otherwise; the field
// keeps what was typed. A blank command is never sent: the field shows its error instead. The bar asks the page
// which machine is selected at the moment it runs. Main thread only; the state outlives the bar.
//   auto* bar = new ContainerMachineCommandBar(state, [page] { return page->selectedMachineID(); }, page);
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QPushButton;

namespace pallinor {

class AppState;
class CommandField;

class ContainerMachineCommandBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumBarHeight = 32;

    // `selectedMachine` gives the id of the selected machine among the rows shown, or none.
    ContainerMachineCommandBar(AppState& state, std::function<std::optional<std::string>()> selectedMachine,
                               QWidget* parent = nullptr);

    void runCommand();

    CommandField* commandField() const { return field_; }
    QCheckBox* ttyCheckBox() const { return tty_; }
    QCheckBox* interactiveCheckBox() const { return interactive_; }
    QPushButton* runCommandButton() const { return run_; }

private:
    AppState& state_;
    std::function<std::optional<std::string>()> selectedMachine_;
    CommandField* field_;
    QCheckBox* tty_;
    QCheckBox* interactive_;
    QPushButton* run_;
};

} // namespace pallinor
