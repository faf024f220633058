// OptionRows: the rows of the run forms, one per option: a checkbox with the flag and its description, and,
// while the option is on, its field block indented beneath (a switched-off option's block hides and keeps its
// values). Each row edits the form's options directly through the references it is given and emits edited();
// the form works out every message and hands each row its own in sync(), which brings the fields up to the
// options and never makes or destroys a widget. The form syncs every row after each keystroke, so a row touches
// only the widgets whose value, message or state changed. Repeatable rows are list editors whose fields are made
// only when the user adds an entry. Main thread only; the options outlive the rows.
//   auto* row = new SingleValueOptionRow(options.userEnabled, options.userValue,
//                                        {"--user", "Set the user ...", "1000:1000", "containerRun.toggle.user"}, box);
//   connect(row, &OptionRow::edited, form, &ContainerRunView::sync);
#pragma once

#include "app/model/FormValidation.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/runforms/model/ContainerRunOptions.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pallinor {

class InlineErrorLabel;
class ValuePicker;

struct OptionRowText {
    const char* flag;
    const char* description;
    const char* placeholder = "";
    // The checkbox's accessibility identifier; empty for none.
    const char* identifier = "";
};

class OptionRow : public QWidget {
    Q_OBJECT

public:
    OptionRow(bool& enabled, const OptionRowText& text, QWidget* parent);

    // Shows the option's state and the messages the form worked out for it (one per field or entry).
    virtual void sync(const ValidationMessages& messages);

    QCheckBox* toggle() const { return toggle_; }
    // Null for a bare flag.
    QWidget* fieldBlock() const { return block_; }

signals:
    void edited();

protected:
    // The block's layout, made on first use: a bare flag never asks for one.
    QVBoxLayout* fieldLayout();
    // True when `messages` differ from those last handed to this call; they are kept for the next one.
    bool messagesChanged(const ValidationMessages& messages);

private:
    bool& enabled_;
    std::optional<ValidationMessages> shownMessages_;
    QCheckBox* toggle_;
    QWidget* block_ = nullptr;
    QVBoxLayout* layout_;
};

class FlagOptionRow : public OptionRow {
    Q_OBJECT

public:
    using OptionRow::OptionRow;
};

class SingleValueOptionRow : public OptionRow {
    Q_OBJECT

public:
    // Gives the tidy form of a typed text, or nothing to keep it as typed.
    using Normalizer = std::function<std::optional<std::string>(std::string_view)>;

    SingleValueOptionRow(bool& enabled, std::string& value, const OptionRowText& text, QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    QLineEdit* field() const { return field_; }
    // Applied to every edit, and on Return: a differing result replaces the text, the cursor kept in place.
    void setNormalizer(Normalizer normalizer);

private:
    void store(const std::string& typed);

    std::string& value_;
    std::string shown_; // what the field holds
    Normalizer normalizer_;
    QLineEdit* field_;
    InlineErrorLabel* error_;
};

// `--network`: the network picker with the MAC and MTU fields; its messages are name, MAC and MTU in that order.
class NetworkOptionRow : public OptionRow {
    Q_OBJECT

public:
    NetworkOptionRow(ContainerRunOptions& options, const OptionRowText& text, QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    void setChoices(const std::vector<std::string>& names);
    ValuePicker* picker() const { return picker_; }
    QLineEdit* macField() const { return mac_; }
    QLineEdit* mtuField() const { return mtu_; }

private:
    ContainerRunOptions& options_;
    ValuePicker* picker_;
    QLineEdit* mac_;
    QLineEdit* mtu_;
    std::vector<InlineErrorLabel*> errors_;
};

class MultiValueOptionRow : public OptionRow {
    Q_OBJECT

public:
    // The editor's placeholder is the text's; `configuration` gives the rest (another field, remove label).
    MultiValueOptionRow(bool& enabled, std::vector<std::string>& values, const OptionRowText& text, QWidget* parent,
                        ListEditor::Configuration configuration = {});

    void sync(const ValidationMessages& messages) override;
    ListEditor* editor() const { return editor_; }

private:
    std::vector<std::string>& values_;
    ListEditor* editor_;
};

// `--volume`: each entry a volume picker (its name part) and a suffix field (the rest, from the first colon).
class MultiValueVolumeOptionRow : public MultiValueOptionRow {
    Q_OBJECT

public:
    MultiValueVolumeOptionRow(ContainerRunOptions& options, const OptionRowText& text, QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    void setChoices(const std::vector<std::string>& names);

private:
    QString placeholder_;
    std::vector<std::string> choices_;
};

} // namespace pallinor
