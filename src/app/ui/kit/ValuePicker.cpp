#include "app/ui/kit/ValuePicker.h"

namespace pallinor {

ValuePicker::ValuePicker(QWidget* parent)
    : QComboBox(parent) {
    // Entries mostly arrive after the first show: the picker follows them, so no entry's text is clipped.
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(this, &QComboBox::activated, this, [this](int index) { emit valueChosen(itemData(index).toString()); });
}

void ValuePicker::setEntries(std::vector<Entry> entries, std::optional<int> separatorAfter) {
    if (entries == entries_ && separatorAfter == separatorAfter_) {
        return;
    }
    const QString chosen = value();
    const bool anyChosen = currentIndex() >= 0;
    entries_ = std::move(entries);
    separatorAfter_ = separatorAfter;
    const QSignalBlocker quiet(this);
    clear();
    for (const Entry& entry : entries_) {
        addItem(entry.text, entry.value);
    }
    if (separatorAfter_) {
        insertSeparator(*separatorAfter_);
    }
    setCurrentIndex(anyChosen ? findData(chosen) : -1);
}

void ValuePicker::setValue(const QString& value) {
    // The forms set every picker again after each keystroke: the chosen entry is looked at before all of them.
    if (currentIndex() >= 0 && itemData(currentIndex()).toString() == value) {
        return;
    }
    const int index = findData(value);
    if (index != currentIndex()) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
}

QString ValuePicker::value() const {
    return currentIndex() >= 0 ? currentData().toString() : QString();
}

} // namespace pallinor
