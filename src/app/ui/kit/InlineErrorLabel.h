// InlineErrorLabel: the validation message under a form field, in the caption font and the error red; hidden while
// there is no message, so the form closes up. Main thread only.
//   auto* nameError = new InlineErrorLabel(this);
//   nameError->setMessage(validateName(text));   // std::nullopt hides it
#pragma once

#include <QLabel>

#include <optional>
#include <string>

namespace pallinor {

class InlineErrorLabel : public QLabel {
    Q_OBJECT

public:
    explicit InlineErrorLabel(QWidget* parent = nullptr);

    void setMessage(const std::optional<std::string>& message);
    bool hasMessage() const { return !text().isEmpty(); }
};

} // namespace pallinor
