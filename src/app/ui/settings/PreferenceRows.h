// PreferenceRows: the rows the settings' sections are made of: a status row (a label and its status value at
// the trailing edge), a labelled plain value (a version), a bordered button with a symbol, a caption note and a
// toggle with its accessibility identifier; rows of buttons are the kit's leadingRow. Main thread only.
//   auto* location = new PreferenceStatusRow("Location:", this);
//   location->showLocation(state.containerRuntimeLocation(), 1);
//   section->addRow(leadingRow({symbolButton("Auto-detect", "magnifyingglass", this), browse}));
#pragma once

#include "app/ui/kit/LayoutRows.h"
#include "app/ui/settings/PreferenceStatusValue.h"

#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pallinor {

class PreferenceStatusRow : public QWidget {
    Q_OBJECT

public:
    PreferenceStatusRow(const QString& label, QWidget* parent);

    // A set location is `configured` in up to `lineLimit` lines; none is `missing`, "Not configured", one line.
    void showLocation(const std::optional<std::string>& location, int lineLimit);
    PreferenceStatusValue* value() const { return value_; }

private:
    PreferenceStatusValue* value_;
};

// "Version:" and the like: the label, then the value in the caption style, secondary, at the trailing edge.
class PreferenceValueRow : public QWidget {
    Q_OBJECT

public:
    PreferenceValueRow(const QString& label, QWidget* parent);

    void setValue(const QString& value);
    QString value() const;

private:
    QLabel* value_;
};

// The label, then the control at the trailing edge (a pop-up picker).
QWidget* labelledRow(const QString& label, QWidget* control, QWidget* parent);
QPushButton* symbolButton(const QString& title, std::string_view symbol, QWidget* parent);
// Plain text, or rich text for a note with inline code.
QLabel* captionNote(const QString& text, QWidget* parent, Qt::TextFormat format = Qt::PlainText);
QCheckBox* toggle(const QString& title, std::string_view identifier, QWidget* parent);
// Shows the state's text in a field that saves per keystroke, unless the user is typing in it: the field
// already shows what it saved, and writing it back would move the cursor.
void showUnlessFocused(QLineEdit* field, const std::string& text);

} // namespace pallinor
