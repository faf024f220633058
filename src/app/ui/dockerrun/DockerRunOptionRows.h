// DockerRunOptionRows: the row kinds the Docker run form adds to the run forms' rows (OptionRows): a single value
// chosen from the engine's names, a list of file paths each with its "Choose file" button, and a list whose
// entries are chosen from the engine's names. A picker's first entry, labelled with the placeholder, stands for
// the empty value; it takes no free text and never changes a value by itself. Main thread only; the options
// outlive the rows.
//   auto* network = new SingleValuePickerOptionRow(options.networkEnabled, options.networkValue, text, section);
//   network->setChoices({"bridge", "host"});
#pragma once

#include "app/ui/runforms/OptionRows.h"

#include <string>
#include <vector>

namespace pallinor {

class InlineErrorLabel;
class ValuePicker;

class SingleValuePickerOptionRow : public OptionRow {
    Q_OBJECT

public:
    SingleValuePickerOptionRow(bool& enabled, std::string& value, const OptionRowText& text, QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    void setChoices(const std::vector<std::string>& names);
    ValuePicker* picker() const { return picker_; }

private:
    std::string& value_;
    ValuePicker* picker_;
    InlineErrorLabel* error_;
};

class MultiValueFileOptionRow : public MultiValueOptionRow {
    Q_OBJECT

public:
    MultiValueFileOptionRow(bool& enabled, std::vector<std::string>& values, const OptionRowText& text,
                            QWidget* parent);

signals:
    // The "Choose file" button of the entry at `position` was pressed.
    void chooseFileRequested(int position);
};

class MultiValuePickerOptionRow : public MultiValueOptionRow {
    Q_OBJECT

public:
    MultiValuePickerOptionRow(bool& enabled, std::vector<std::string>& values, const OptionRowText& text,
                              QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    void setChoices(const std::vector<std::string>& names);

private:
    QString placeholder_;
    std::vector<std::string> choices_;
};

} // namespace pallinor
