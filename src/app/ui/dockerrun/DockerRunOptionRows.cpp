/*
 * Builds the option rows whose values come from a picker or a file chooser. The single picker
 * writes to the option it holds by reference, while the two list rows give MultiValueOptionRow a
 * factory that makes their entry fields, and those fields pass user changes on through
 * ListEditorField::edited. In the other direction, sync() shows the stored values, with names
 * supplied beforehand through setChoices(). A file is not chosen here: the row only signals the
 * entry's position, and its owner finds the path.
 */
#include "app/ui/dockerrun/DockerRunOptionRows.h"

#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ShownText.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ValuePicker.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

constexpr int entrySpacing = 8;

// The first entry shows the placeholder but carries an empty value, so choosing it clears the
// option. With the placeholder Network and the names bridge and host, the entries are (Network,
// empty), (bridge, bridge) and (host, host).
std::vector<ValuePicker::Entry> pickerEntries(const QString& placeholder, const std::vector<std::string>& names) {
    std::vector<ValuePicker::Entry> entries{{placeholder, QString()}};
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        entries.push_back({text, text});
    }
    return entries;
}

// The picker starts with the placeholder as its sole entry until names arrive. The placeholder
// doubles as the accessible name, which SingleValuePickerOptionRow::setChoices() reads back to
// rebuild the first entry, so changing one changes the other.
ValuePicker* makePicker(const QString& placeholder, QWidget* parent) {
    auto* picker = new ValuePicker(parent);
    picker->setAccessibleName(placeholder);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker->setEntries(pickerEntries(placeholder, {}));
    return picker;
}

// Walks up the QObject parents, starting above the object itself, and returns the nearest one of
// the wanted type, or null at the end of the chain. qobject_cast relies on Q_OBJECT, so Ancestor
// must declare it.
template<class Ancestor>
Ancestor* ancestorOf(QObject* object) {
    for (QObject* up = object->parent(); up != nullptr; up = up->parent()) {
        if (auto* found = qobject_cast<Ancestor*>(up)) {
            return found;
        }
    }
    return nullptr;
}

// A path entry: its field, then the folder button, which asks the row for a file for this entry's position.
class FileEntryField : public ListEditorField {
public:
    FileEntryField(const QString& placeholder, QWidget* parent)
        : ListEditorField(parent)
        , edit_(new QLineEdit(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(entrySpacing);
        edit_->setPlaceholderText(placeholder);
        layout->addWidget(edit_, 1);
        auto* choose = new QToolButton(this);
        choose->setAutoRaise(true);
        setSymbol(choose, "folder");
        choose->setAccessibleName(QStringLiteral("Choose file"));
        choose->setToolTip(QStringLiteral("Choose file"));
        layout->addWidget(choose, 0, Qt::AlignTop);
        // textEdited reports typing but not text set by code, so showing a stored value does not
        // come back as an edit.
        connect(edit_, &QLineEdit::textEdited, this, &ListEditorField::edited);
        connect(choose, &QToolButton::clicked, this, [this] {
            auto* editor = ancestorOf<ListEditor>(this);
            auto* row = ancestorOf<MultiValueFileOptionRow>(this);
            if (editor == nullptr || row == nullptr) {
                return;
            }
            // The position is worked out at the click because adding or removing entries shifts
            // it. A field that now stands third in the editor emits 2.
            const std::vector<ListEditorField*> fields = editor->fields();
            const auto found = std::find(fields.begin(), fields.end(), this);
            if (found != fields.end()) {
                emit row->chooseFileRequested(static_cast<int>(found - fields.begin()));
            }
        });
    }

    void showText(const std::string& text) override { showFieldText(edit_, text); }

private:
    QLineEdit* edit_;
};

class PickerEntryField : public ListEditorField {
public:
    PickerEntryField(const QString& placeholder, QWidget* parent)
        : ListEditorField(parent)
        , picker_(makePicker(placeholder, this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(picker_, 1);
        connect(picker_, &ValuePicker::valueChosen, this, &ListEditorField::edited);
    }

    void showText(const std::string& text) override {
        // The shown value is kept beside the picker so that setChoices() can select it again after
        // replacing the entries.
        entry_ = QString::fromStdString(text);
        picker_->setValue(entry_);
    }

    // The row hands these over after each keystroke of the form; the entries are made again only for new names.
    void setChoices(const QString& placeholder, const std::vector<std::string>& names) {
        // A new field has no names, which matches its placeholder-only picker, so an empty list
        // rightly returns here too.
        if (names == choices_) {
            return;
        }
        choices_ = names;
        picker_->setEntries(pickerEntries(placeholder, names));
        picker_->setValue(entry_);
    }

private:
    QString entry_;
    std::vector<std::string> choices_; // the names the picker offers after its placeholder
    ValuePicker* picker_;
};

} // namespace

SingleValuePickerOptionRow::SingleValuePickerOptionRow(bool& enabled, std::string& value, const OptionRowText& text,
                                                       QWidget* parent)
    : OptionRow(enabled, text, parent)
    , value_(value)
    , picker_(makePicker(QString::fromUtf8(text.placeholder), this))
    , error_(new InlineErrorLabel(this)) {
    fieldLayout()->addWidget(picker_);
    fieldLayout()->addWidget(error_);
    // The value is stored before edited is emitted, because the form's sync() reads the options as
    // soon as it hears the signal.
    connect(picker_, &ValuePicker::valueChosen, this, [this](const QString& chosen) {
        value_ = chosen.toStdString();
        emit edited();
    });
}

void SingleValuePickerOptionRow::sync(const ValidationMessages& messages) {
    OptionRow::sync(messages);
    picker_->setValue(QString::fromStdString(value_));
    // Only the first message has room under the picker; an empty list clears the label.
    if (messagesChanged(messages)) {
        error_->setMessage(messages.empty() ? std::nullopt : messages.front());
    }
}

void SingleValuePickerOptionRow::setChoices(const std::vector<std::string>& names) {
    picker_->setEntries(pickerEntries(picker_->accessibleName(), names));
    picker_->setValue(QString::fromStdString(value_));
}

// The factory keeps its own QString copy of the placeholder, since it can be called when an entry
// is added, long after the caller's text object has gone.
MultiValueFileOptionRow::MultiValueFileOptionRow(bool& enabled, std::vector<std::string>& values,
                                                 const OptionRowText& text, QWidget* parent)
    : MultiValueOptionRow(enabled, values, text, parent,
                          {.removeLabel = QStringLiteral("Remove file"),
                           .makeField = [placeholder = QString::fromUtf8(text.placeholder)](QWidget* owner) {
                               return new FileEntryField(placeholder, owner);
                           }}) {}

// The factory must go on making PickerEntryField objects, because sync() casts the editor's fields
// to that type without a check.
MultiValuePickerOptionRow::MultiValuePickerOptionRow(bool& enabled, std::vector<std::string>& values,
                                                     const OptionRowText& text, QWidget* parent)
    : MultiValueOptionRow(enabled, values, text, parent,
                          {.makeField =
                               [placeholder = QString::fromUtf8(text.placeholder)](QWidget* owner) {
                                   return new PickerEntryField(placeholder, owner);
                               }})
    , placeholder_(QString::fromUtf8(text.placeholder)) {}

// Hands the stored names to the fields that exist now, so an entry added later gets them at the
// next sync.
void MultiValuePickerOptionRow::sync(const ValidationMessages& messages) {
    MultiValueOptionRow::sync(messages);
    for (ListEditorField* field : editor()->fields()) {
        static_cast<PickerEntryField*>(field)->setChoices(placeholder_, choices_);
    }
}

// Only stores the names; the entry pickers show them after a following sync(), so callers set the
// choices first.
void MultiValuePickerOptionRow::setChoices(const std::vector<std::string>& names) {
    choices_ = names;
}

} // namespace pallinor
