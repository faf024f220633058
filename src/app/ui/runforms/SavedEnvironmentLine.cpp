/*
 * Shows the saved environments in a picker and reports the user's choice as an identifier, without
 * keeping that choice itself. showChoices() compares the given environments with shown_, the
 * record of what the picker holds, and rebuilds both only on a difference; the chosen value is set
 * on every call. A pick by the user goes the other way, from the picker's text to chosen().
 */
#include "app/ui/runforms/SavedEnvironmentLine.h"

#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

void makeSecondaryCaption(QLabel* label) {
    applyTextStyle(label, TextStyle::caption);
    applySecondaryTextColor(label);
}

SavedEnvironmentLine::SavedEnvironmentLine(QWidget* parent)
    : QWidget(parent)
    , picker_(new ValuePicker(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* line = new QHBoxLayout;
    picker_->setAccessibleName(QStringLiteral("Select Saved Environment"));
    line->addWidget(picker_, 0, Qt::AlignVCenter);
    line->addWidget(new QLabel(QStringLiteral("Select Saved Environment"), this), 0, Qt::AlignVCenter);
    line->addStretch(1);
    layout->addLayout(line);
    auto* note = new QLabel(QStringLiteral("This will be combined with any manual --env entries below."), this);
    makeSecondaryCaption(note);
    // Wrapped, the note takes no more width than the form beside the list has.
    note->setWordWrap(true);
    layout->addWidget(note);
    // Each entry carries its identifier as text, so a pick has to be parsed back into a UUID.
    connect(picker_, &ValuePicker::valueChosen, this,
            [this](const QString& id) { emit chosen(UUID::parse(id.toStdString())); });
}

bool SavedEnvironmentLine::showsEntriesOf(const std::vector<Environment>& environments) const {
    // With both ends given, std::equal compares the lengths too, so an added or removed
    // environment counts as a change, as do a rename and a new order.
    return std::equal(environments.begin(), environments.end(), shown_.begin(), shown_.end(),
                      [](const Environment& environment, const ShownEnvironment& shown) {
                          return environment.id == shown.id && environment.name == shown.name;
                      });
}

void SavedEnvironmentLine::showChoices(const std::vector<Environment>& environments,
                                       const std::optional<UUID>& chosen) {
    // The forms show their choices again after each keystroke; the entries are made anew only when the sets changed.
    if (!showsEntriesOf(environments)) {
        // Refilled in the same loop as the entries, so that the next comparison is with what the
        // picker now holds. "None" is left out of the record because it is there whatever the
        // environments are.
        shown_.clear();
        std::vector<ValuePicker::Entry> entries{{QStringLiteral("None"), QString()}};
        for (const Environment& environment : environments) {
            shown_.push_back({environment.id, environment.name});
            entries.push_back(
                {QString::fromStdString(environment.name), QString::fromStdString(environment.id.text())});
        }
        picker_->setEntries(std::move(entries), 1);
    }
    // Done even when the entries stayed, as the choice can change on its own. No choice becomes
    // the empty text, which is the value of "None".
    picker_->setValue(chosen ? QString::fromStdString(chosen->text()) : QString());
}

} // namespace pallinor
