// AccessibilityIdentifier: the dotted identifiers ("containers.delete", "sidebar.images") by which tests and
// assistive technologies find a control. A widget carries its identifier as its objectName and accessible name;
// a row of an item view carries it in accessibilityIdentifierRole. Main thread only, like every widget.
//   setAccessibilityIdentifier(deleteButton, "containers.delete");
//   item->setData(QString::fromStdString("container.row." + id), accessibilityIdentifierRole);
#pragma once

#include <QString>
#include <Qt>

#include <string_view>

class QWidget;

namespace pallinor {

// The data role of an item-view row that holds the row's identifier.
inline constexpr int accessibilityIdentifierRole = Qt::UserRole + 0x100;

void setAccessibilityIdentifier(QWidget* widget, std::string_view identifier);

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace pallinor
