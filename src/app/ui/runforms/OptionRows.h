// OptionRows: the rows of the run form, one per `container run` option: a checkbox with the flag and its
// description, and, while the option is on, its field block indented beneath (a switched-off option's block
// hides and keeps its values). Each row edits the form's ContainerRunOptions directly through the member pointers
// it is given and emits edited(); the form works out every message and hands each row its own in sync(), which
// brings the fields up to the options and never makes or destroys a widget. Repeatable rows are list editors
// whose fields are made only when the user adds an entry. Main thread only; the options outlive the rows.
//   auto* row = new SingleValueOptionRow(options, &ContainerRunOptions::userEnabled, &ContainerRunOptions::userValue,
//                                        {"--user", "Set the user ...", "1000:1000", "containerRun.toggle.user"}, box);
//   connect(row, &OptionRow::edited, form, &ContainerRunView::sync);
#pragma once

#include "app/ui/runforms/model/ContainerRunOptions.h"
#include "app/ui/runforms/model/ValidationMessage.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace pallinor {

class InlineErrorLabel;
class ListEditor;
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
    OptionRow(ContainerRunOptions& options, bool ContainerRunOptions::*enabled, const OptionRowText& text,
              QWidget* parent);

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

    ContainerRunOptions& options_;

private:
    bool ContainerRunOptions::*enabled_;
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
    SingleValueOptionRow(ContainerRunOptions& options, bool ContainerRunOptions::*enabled,
                         std::string ContainerRunOptions::*value, const OptionRowText& text, QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    QLineEdit* field() const { return field_; }

private:
    std::string ContainerRunOptions::*value_;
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
    ValuePicker* picker_;
    QLineEdit* mac_;
    QLineEdit* mtu_;
    std::vector<InlineErrorLabel*> errors_;
};

class MultiValueOptionRow : public OptionRow {
    Q_OBJECT

public:
    MultiValueOptionRow(ContainerRunOptions& options, bool ContainerRunOptions::*enabled,
                        std::vector<std::string> ContainerRunOptions::*values, const OptionRowText& text,
                        QWidget* parent);

    void sync(const ValidationMessages& messages) override;
    ListEditor* editor() const { return editor_; }

protected:
    // For the volume row, whose entries are edited with a picker and a suffix field.
    MultiValueOptionRow(ContainerRunOptions& options, bool ContainerRunOptions::*enabled,
                        std::vector<std::string> ContainerRunOptions::*values, const OptionRowText& text,
                        QWidget* parent, bool volumeEntries);

private:
    std::vector<std::string> ContainerRunOptions::*values_;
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
