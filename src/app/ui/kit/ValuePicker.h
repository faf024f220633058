// ValuePicker: a pop-up choice of one value among entries that may show other texts (a saved environment's name
// for its id, "None" for no value). Each entry keeps its value as item data. A value that no entry holds chooses
// no entry, and the picker keeps showing none until the user chooses; the owner keeps the value itself. Entries
// are replaced only when they change, so an open pop-up survives a refresh. Main thread only.
//   picker->setEntries({{"Select network", ""}, {"default", "default"}});
//   picker->setValue(QString::fromStdString(options.networkValue));
//   connect(picker, &ValuePicker::valueChosen, form, [=](const QString& value) { ... });
#pragma once

#include <QComboBox>

#include <optional>
#include <vector>

namespace pallinor {

class ValuePicker : public QComboBox {
    Q_OBJECT

public:
    struct Entry {
        QString text;
        QString value;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    explicit ValuePicker(QWidget* parent = nullptr);

    // `separatorAfter`: the number of entries above a separator line, if one is drawn.
    void setEntries(std::vector<Entry> entries, std::optional<int> separatorAfter = std::nullopt);
    void setValue(const QString& value);
    // The chosen entry's value, or an empty text when none is chosen.
    QString value() const;

signals:
    // Only the user's choices.
    void valueChosen(const QString& value);

private:
    std::vector<Entry> entries_;
    std::optional<int> separatorAfter_;
};

} // namespace pallinor
