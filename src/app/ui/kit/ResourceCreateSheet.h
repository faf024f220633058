// ResourceCreateSheet: the frame the create sheets share, and the pieces their groups are made of. Top to bottom: a
// scroll area of groups (16 apart, inset 16), a divider and the button bar (Cancel at the leading end, Escape;
// Create at the trailing end, Return, only while enabled); no title line. Its size is the sheet's own: a minimum
// (500 by 600 unless given) and, when given, the height it opens at; a sheet may add a heading above the groups. A
// group is a leading-aligned column: a heading with its symbol, the field, its message and a help text. The label rows
// are the kit's list editor, whose blank rows offer a red remove button. Main thread only; the presenting page owns the
// sheet through its SheetBinding.
//   auto* name = addTextFieldGroup(QStringLiteral("Name"), "textformat", QStringLiteral("Volume name"));
#pragma once

#include "app/ui/kit/Sheet.h"

#include <QString>

#include <string_view>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace pallinor {

class InlineErrorLabel;
class ListEditor;

struct ResourceCreateSheetSize {
    int minimumWidth = 500;
    int minimumHeight = 600;
    // The height the sheet opens at; 0 leaves it to the layout.
    int idealHeight = 0;
};

class ResourceCreateSheet : public Sheet {
    Q_OBJECT

public:
    using Size = ResourceCreateSheetSize;
    static constexpr Size defaultSize{};

    ResourceCreateSheet(const QString& windowTitle, QWidget* parent, Size size = defaultSize);

    QSize sizeHint() const override;
    // A heading in the headline style above the groups, staying in place while they scroll.
    void setHeading(const QString& text);
    QLabel* heading() const { return heading_; }

    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* createButton() const { return create_; }

    // The pieces of the groups, also for forms embedded in a sheet: a heading with its symbol, a bordered field, a
    // help text in the caption font and secondary colour, and a pop-up picker with its label in front.
    static QWidget* makeHeading(const QString& text, std::string_view symbol, QWidget* parent);
    static QLineEdit* makeTextField(const QString& placeholder, QWidget* parent);
    // A long help text wraps at the form's width instead of widening it.
    static QLabel* makeHelpText(const QString& text, QWidget* parent, bool wraps = false);
    static QWidget* makeLabeledPicker(const QString& label, QComboBox* picker, QWidget* parent);

protected:
    // A new group, `spacing` apart inside, added to the scroll area's column; its layout is the widget's.
    QWidget* addGroup(int spacing);
    // A name, a subnet or a size: heading, field and message, 4 apart; the message is shown only while it holds
    // text.
    struct TextFieldGroup {
        QWidget* group = nullptr;
        QLineEdit* field = nullptr;
        InlineErrorLabel* message = nullptr;
    };
    TextFieldGroup addTextFieldGroup(const QString& heading, std::string_view symbol, const QString& placeholder);
    // The labels group: heading, "(key=value)", the rows (one blank row at first) and "Add Label", then the help
    // text when there is one.
    ListEditor* addLabelsGroup(const QString& helpText = {});

private:
    Size size_;
    QLabel* heading_;
    QVBoxLayout* groups_;
    QPushButton* cancel_;
    QPushButton* create_;
};

} // namespace pallinor
