// PreferenceStatusValue: how the settings show a value that is configured, missing or doubtful: the state's
// symbol and the text beside it, semibold in the state's status colour, kept to a number of lines and shortened
// in the middle so both ends of a long path stay visible. Assistive technology reads it as one element, the
// state's word, a colon and the text ("Missing: Not configured"). PreferenceStatusIcon is the symbol alone,
// hidden from assistive technology. Colours follow the widget's accessible theme. Main thread only.
//   auto* value = new PreferenceStatusValue(this);
//   value->setStatus(PreferenceStatusState::missing, "Not configured", 1);
#pragma once

#include <QLabel>
#include <QWidget>

#include <string_view>

namespace pallinor {

class ElidingLabel;

enum class PreferenceStatusState { configured, missing, warning };

std::string_view symbolOf(PreferenceStatusState state);
// The word that assistive technology reads before the text.
std::string_view accessibilityWordOf(PreferenceStatusState state);

class PreferenceStatusIcon : public QLabel {
    Q_OBJECT

public:
    explicit PreferenceStatusIcon(QWidget* parent = nullptr);

    PreferenceStatusState state() const { return state_; }
    void setState(PreferenceStatusState state);

private:
    void paintSymbol();

    PreferenceStatusState state_ = PreferenceStatusState::missing;
};

class PreferenceStatusValue : public QWidget {
    Q_OBJECT

public:
    explicit PreferenceStatusValue(QWidget* parent = nullptr);

    void setStatus(PreferenceStatusState state, const QString& text, int lineLimit);
    PreferenceStatusState state() const { return icon_->state(); }
    QString text() const;
    int lineLimit() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintText();

    PreferenceStatusIcon* icon_;
    ElidingLabel* text_;
};

} // namespace pallinor
