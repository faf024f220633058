// PanelParts: the pieces the detail panels and the Browse Files sheet are built of: the top bar's Close button
// bound to Escape, the caption of the shown identifier, the small indeterminate spinner, the red error text of
// at most two lines. Main thread only.
//   auto* close = makeCloseButton("logs.close", this);
#pragma once

#include <QString>

#include <optional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace pallinor {

class InlineErrorLabel;

QPushButton* makeCloseButton(const char* identifier, QWidget* parent);
// Verbatim, in the caption font and the secondary colour.
QLabel* makeCaption(const char* identifier, QWidget* parent);
void showCaption(QLabel* caption, const std::optional<std::string>& text);
QProgressBar* makeSpinner(const char* identifier, QWidget* parent);
// Caption-sized and red inside the given inset, wrapped and selectable, the whole message however long (a failed
// copy's error is what the user has to go on); hidden while it has no message.
InlineErrorLabel* makeWrappedErrorLabel(const char* identifier, int inset, QWidget* parent);

} // namespace pallinor
