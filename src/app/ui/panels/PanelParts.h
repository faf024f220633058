// PanelParts: the pieces both detail panels are built of: the top bar's Close button bound to Escape, the
// caption of the shown identifier, the small indeterminate spinner. Main thread only.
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

QPushButton* makeCloseButton(const char* identifier, QWidget* parent);
// Verbatim, in the caption font and the secondary colour.
QLabel* makeCaption(const char* identifier, QWidget* parent);
void showCaption(QLabel* caption, const std::optional<std::string>& text);
QProgressBar* makeSpinner(const char* identifier, QWidget* parent);

} // namespace pallinor
