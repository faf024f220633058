// SavedEnvironmentLine: the run forms' choice of a saved environment: a picker of "None", a divider and the
// state's environments by name, then the text "Select Saved Environment", with the note beneath that the choice
// joins the form's --env entries. The form keeps the chosen identifier and shows it again with showChoices().
// Main thread only.
//   auto* line = new SavedEnvironmentLine(section);
//   connect(line, &SavedEnvironmentLine::chosen, form, [=](std::optional<UUID> id) { environmentID_ = id; });
#pragma once

#include "app/base/UUID.h"
#include "app/model/Environment.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace pallinor {

class ValuePicker;

class SavedEnvironmentLine : public QWidget {
    Q_OBJECT

public:
    explicit SavedEnvironmentLine(QWidget* parent = nullptr);

    void showChoices(const std::vector<Environment>& environments, const std::optional<UUID>& chosen);
    ValuePicker* picker() const { return picker_; }

signals:
    void chosen(std::optional<pallinor::UUID> id);

private:
    struct ShownEnvironment {
        UUID id;
        std::string name;
    };

    bool showsEntriesOf(const std::vector<Environment>& environments) const;

    ValuePicker* picker_;
    std::vector<ShownEnvironment> shown_; // the sets the picker's entries stand for, in order
};

// Caption text in the secondary colour, as the forms' notes and hints are.
void makeSecondaryCaption(QLabel* label);

} // namespace pallinor
