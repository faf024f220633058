/*
 * Provides the rows of the run form: a checkbox with a description and, for options that take
 * values, an indented block of fields shown while the box is checked. Edits go straight into the
 * option values, which the rows hold by reference, and are then announced with edited(). The owner
 * answers with sync(), which brings the widgets in line and shows the messages. Text fields listen
 * to textEdited, which Qt sends for typing but not for setText(), so a sync does not set off
 * another edit. Unchecking a box hides the block and keeps its values.
 */
#include "app/ui/runforms/OptionRows.h"

#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/ShownText.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"
#include "app/ui/runforms/model/VolumeEntry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

constexpr int rowSpacing = 8;
constexpr int fieldSpacing = 4;
// Used for both the description and the field block, so that their left edges line up.
constexpr int blockIndent = 22;
constexpr int pickerMinimumWidth = 160;
constexpr int macFieldWidth = 170;
constexpr int mtuFieldWidth = 80;

// The first entry pairs the placeholder with an empty value, so choosing it clears the name.
// "Select volume" with the one name "data" gives two entries: "Select volume" with an empty value,
// then "data" with the value "data".
std::vector<ValuePicker::Entry> pickerEntries(const QString& placeholder, const std::vector<std::string>& names) {
    std::vector<ValuePicker::Entry> entries{{placeholder, QString()}};
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        entries.push_back({text, text});
    }
    return entries;
}

// The placeholder is also kept as the accessible name, and NetworkOptionRow::setChoices() reads it
// back from there to rebuild the first entry. Changing one changes the other.
ValuePicker* makePicker(const QString& placeholder, QWidget* parent) {
    auto* picker = new ValuePicker(parent);
    picker->setAccessibleName(placeholder);
    picker->setMinimumWidth(pickerMinimumWidth);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    picker->setEntries(pickerEntries(placeholder, {}));
    return picker;
}

// One `--volume` entry: the picker shows its name part, the field its suffix; every edit writes the whole entry,
// and showing the stored entry again puts back a leading colon the user deleted.
class VolumeEntryField : public ListEditorField {
public:
    VolumeEntryField(const QString& placeholder, QWidget* parent)
        : ListEditorField(parent)
        , picker_(makePicker(placeholder, this))
        , suffix_(new QLineEdit(this)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(rowSpacing);
        layout->addWidget(picker_, 1);
        layout->addWidget(suffix_, 1);
        suffix_->setPlaceholderText(QStringLiteral(":/container/path[:ro|rw]"));
        // Only announces the new entry: picking "logs" for "data:/data" sends "logs:/data". entry_
        // itself changes in showText() alone, so the next edit builds on whatever was last shown.
        connect(picker_, &ValuePicker::valueChosen, this, [this](const QString& name) {
            emit edited(QString::fromStdString(withVolumeName(entry_, name.toStdString())));
        });
        connect(suffix_, &QLineEdit::textEdited, this, [this](const QString& text) {
            emit edited(QString::fromStdString(withVolumeSuffix(entry_, text.toStdString())));
        });
    }

    void showText(const std::string& text) override {
        entry_ = text;
        const VolumeParts parts = splitVolume(text);
        picker_->setValue(QString::fromStdString(parts.name));
        const QString suffix = QString::fromStdString(parts.suffix);
        // Setting equal text again would still move the cursor to the end, so the field is left
        // alone when nothing differs.
        if (suffix_->text() != suffix) {
            // Keeps the cursor where it stood relative to the end, as the colon goes back in front of it.
            const int fromEnd = suffix_->text().size() - suffix_->cursorPosition();
            suffix_->setText(suffix);
            // Deleting the colon of ":/data" leaves five characters with the cursor at 0, five
            // from the end. The restored text has six, so the cursor goes to 6 - 5 = 1, just
            // behind the colon. The lower bound of 0 covers a new text shorter than that distance.
            suffix_->setCursorPosition(std::max(0, static_cast<int>(suffix.size()) - fromEnd));
        }
    }

    // The row hands these over after each keystroke of the form; the entries are made again only for new names.
    void setChoices(const QString& placeholder, const std::vector<std::string>& names) {
        // A new field starts with no names and with the placeholder already in its picker, so an
        // empty list needs no work here either.
        if (names == choices_) {
            return;
        }
        choices_ = names;
        picker_->setEntries(pickerEntries(placeholder, names));
        // The name is selected again once the new entries are in place.
        picker_->setValue(QString::fromStdString(splitVolume(entry_).name));
    }

private:
    std::string entry_;
    std::vector<std::string> choices_; // the names the picker offers after its placeholder
    ValuePicker* picker_;
    QLineEdit* suffix_;
};

} // namespace

// The checkbox starts unchecked whatever enabled holds; the first sync() sets it. The referenced
// bool must outlive the row's use.
OptionRow::OptionRow(bool& enabled, const OptionRowText& text, QWidget* parent)
    : QWidget(parent)
    , enabled_(enabled)
    , toggle_(new QCheckBox(QString::fromUtf8(text.flag), this))
    , layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    applyTextStyle(toggle_, TextStyle::body, {.monospaced = true});
    // The identifier is optional, and an empty string means none.
    if (*text.identifier != '\0') {
        setAccessibilityIdentifier(toggle_, text.identifier);
    }
    layout_->addWidget(toggle_);
    auto* description = new QLabel(QString::fromUtf8(text.description), this);
    // Some descriptions contain angle brackets, such as the --ulimit format, which QLabel's
    // automatic detection could take for rich text.
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    applyTextStyle(description, TextStyle::caption);
    applySecondaryTextColor(description);
    description->setContentsMargins(blockIndent, 0, 0, 0);
    layout_->addWidget(description);
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        enabled_ = on;
        // block_ is looked up at the time of the click because subclasses create it after this
        // constructor; it stays null in a row that never asks for fieldLayout().
        if (block_) {
            block_->setVisible(on);
        }
        emit edited();
    });
}

// Creates the field block on the first call and returns the same layout afterwards, so subclasses
// can call it for each widget they add.
QVBoxLayout* OptionRow::fieldLayout() {
    if (!block_) {
        // The layout already puts 2 between its items, so adding 8 - 2 = 6 makes the gap above the
        // block 8.
        layout_->addSpacing(rowSpacing - 2);
        block_ = new QWidget(this);
        auto* layout = new QVBoxLayout(block_);
        layout->setContentsMargins(blockIndent, 0, 0, 0);
        layout->setSpacing(fieldSpacing);
        layout_->addWidget(block_);
        // Taken from the option and not from the checkbox, which has not been synced yet.
        block_->setVisible(enabled_);
    }
    return static_cast<QVBoxLayout*>(block_->layout());
}

// Also records the list as shown, so a caller that gets true must display it: the next call with
// the same list returns false.
bool OptionRow::messagesChanged(const ValidationMessages& messages) {
    if (shownMessages_ == messages) {
        return false;
    }
    shownMessages_ = messages;
    return true;
}

void OptionRow::sync(const ValidationMessages&) {
    const bool on = enabled_;
    if (toggle_->isChecked() != on) {
        // Without the blocker, toggled would emit edited() and lead the form into another sync()
        // from within this one.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(on);
    }
    // The blocked signal did not update the block, so it is done here. isHidden() tells the
    // block's own setting, whereas isVisible() would also be false while a parent is hidden.
    if (block_ && block_->isHidden() == on) {
        block_->setVisible(on);
    }
}

SingleValueOptionRow::SingleValueOptionRow(bool& enabled, std::string& value, const OptionRowText& text,
                                           QWidget* parent)
    : OptionRow(enabled, text, parent)
    , value_(value)
    , field_(new QLineEdit(this))
    , error_(new InlineErrorLabel(this)) {
    field_->setPlaceholderText(QString::fromUtf8(text.placeholder));
    field_->setAccessibleName(QString::fromUtf8(text.flag));
    fieldLayout()->addWidget(field_);
    fieldLayout()->addWidget(error_);
    showFieldText(field_, value_);
    shown_ = value_;
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& typed) { store(typed.toStdString()); });
    // Return stores the present value again, which runs the normaliser once more and emits
    // edited() even though the text is the same.
    connect(field_, &QLineEdit::returnPressed, this, [this] { store(value_); });
}

// Takes effect with the next store(); text already in the field is not touched. A normaliser that
// returns no value leaves the text as typed.
void SingleValueOptionRow::setNormalizer(Normalizer normalizer) {
    normalizer_ = std::move(normalizer);
}

// typed may refer to value_ itself, as it does for Return, so it must not be read after the tidied
// text has been moved into value_.
void SingleValueOptionRow::store(const std::string& typed) {
    value_ = typed;
    shown_ = typed;
    if (normalizer_) {
        if (std::optional<std::string> tidy = normalizer_(typed); tidy && *tidy != typed) {
            value_ = std::move(*tidy);
            // Not an edit of the user's; the cursor keeps its distance from the end, where typing goes on.
            const QSignalBlocker quiet(field_);
            const int fromEnd = static_cast<int>(field_->text().size()) - field_->cursorPosition();
            field_->setText(QString::fromStdString(value_));
            // With a normaliser that trims, " 512M" with the cursor at 2 is 3 from the end; "512M"
            // has four characters, so the cursor lands at 1, still behind the 5.
            field_->setCursorPosition(std::max(0, static_cast<int>(field_->text().size()) - fromEnd));
            shown_ = value_;
        }
    }
    // Sent once and last, so that listeners find the tidied value.
    emit edited();
}

void SingleValueOptionRow::sync(const ValidationMessages& messages) {
    OptionRow::sync(messages);
    // shown_ is the text this row last put in or took from the field, so a difference means that
    // the value was changed elsewhere.
    if (value_ != shown_) {
        showFieldText(field_, value_);
        shown_ = value_;
    }
    if (messagesChanged(messages)) {
        // There is one label, so only the first message is shown; an empty list clears it.
        error_->setMessage(messages.empty() ? std::nullopt : messages.front());
    }
}

NetworkOptionRow::NetworkOptionRow(ContainerRunOptions& options, const OptionRowText& text, QWidget* parent)
    : OptionRow(options.networkEnabled, text, parent)
    , options_(options)
    , picker_(makePicker(QString::fromUtf8(text.placeholder), this))
    , mac_(new QLineEdit(this))
    , mtu_(new QLineEdit(this)) {
    auto* line = new QHBoxLayout;
    line->setSpacing(rowSpacing);
    line->addWidget(picker_, 1, Qt::AlignTop);
    line->addWidget(mac_, 0, Qt::AlignTop);
    line->addWidget(mtu_, 0, Qt::AlignTop);
    fieldLayout()->addLayout(line);
    mac_->setPlaceholderText(QStringLiteral("MAC"));
    mac_->setAccessibleName(QStringLiteral("MAC"));
    mac_->setFixedWidth(macFieldWidth);
    mtu_->setPlaceholderText(QStringLiteral("MTU"));
    mtu_->setAccessibleName(QStringLiteral("MTU"));
    mtu_->setFixedWidth(mtuFieldWidth);
    // One label for each of up to three messages, matched by position.
    for (int position = 0; position < 3; ++position) {
        errors_.push_back(new InlineErrorLabel(this));
        fieldLayout()->addWidget(errors_.back());
    }
    connect(picker_, &ValuePicker::valueChosen, this, [this](const QString& name) {
        options_.networkValue = name.toStdString();
        emit edited();
    });
    connect(mac_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        options_.networkMacValue = typed.toStdString();
        emit edited();
    });
    connect(mtu_, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // The MTU is kept as typed text, even when it is no number; what is wrong with it comes
        // back as a message in sync().
        options_.networkMTUValue = typed.toStdString();
        emit edited();
    });
}

void NetworkOptionRow::sync(const ValidationMessages& messages) {
    OptionRow::sync(messages);
    picker_->setValue(QString::fromStdString(options_.networkValue));
    showFieldText(mac_, options_.networkMacValue);
    showFieldText(mtu_, options_.networkMTUValue);
    if (messagesChanged(messages)) {
        for (std::size_t position = 0; position < errors_.size(); ++position) {
            // Positions past the end of the list are cleared: with one message, the first label
            // shows it and the other two are emptied.
            errors_[position]->setMessage(position < messages.size() ? messages[position] : std::nullopt);
        }
    }
}

void NetworkOptionRow::setChoices(const std::vector<std::string>& names) {
    picker_->setEntries(pickerEntries(picker_->accessibleName(), names));
    // Replacing the entries must not change the option, so the stored network is selected again.
    picker_->setValue(QString::fromStdString(options_.networkValue));
}

MultiValueOptionRow::MultiValueOptionRow(bool& enabled, std::vector<std::string>& values, const OptionRowText& text,
                                         QWidget* parent, ListEditor::Configuration configuration)
    : OptionRow(enabled, text, parent)
    , values_(values) {
    configuration.placeholder = QString::fromUtf8(text.placeholder);
    editor_ = new ListEditor(std::move(configuration), this);
    // The editor is filled from the option once, here. From then on values flow from the editor to
    // the option, and sync() hands the editor only messages.
    editor_->setValues(values_);
    fieldLayout()->addWidget(editor_);
    connect(editor_, &ListEditor::edited, this, [this] {
        values_ = editor_->values();
        emit edited();
    });
}

void MultiValueOptionRow::sync(const ValidationMessages& messages) {
    OptionRow::sync(messages);
    editor_->setMessages(messages);
}

MultiValueVolumeOptionRow::MultiValueVolumeOptionRow(ContainerRunOptions& options, const OptionRowText& text,
                                                     QWidget* parent)
    : MultiValueOptionRow(options.volumeEnabled, options.volumeValues, text, parent,
                          {.removeLabel = QStringLiteral("Remove volume"),
                           .makeField =
                               [placeholder = QString::fromUtf8(text.placeholder)](QWidget* owner) {
                                   return new VolumeEntryField(placeholder, owner);
                               }})
    , placeholder_(QString::fromUtf8(text.placeholder)) {}

void MultiValueVolumeOptionRow::sync(const ValidationMessages& messages) {
    MultiValueOptionRow::sync(messages);
    // Runs on each sync so that a field added since the last one gets its names too. The cast
    // holds because makeField creates nothing but VolumeEntryField.
    for (ListEditorField* field : editor()->fields()) {
        static_cast<VolumeEntryField*>(field)->setChoices(placeholder_, choices_);
    }
}

// Only stores the names; the fields receive them in the next sync(), so call this before it.
void MultiValueVolumeOptionRow::setChoices(const std::vector<std::string>& names) {
    choices_ = names;
}

} // namespace pallinor
