/*
 * Wraps a ListEditor with a heading and a fixed look, and filters what it yields. The constructor
 * sets up the editor once; after that the editor holds the rows, and sentValues reads them afresh
 * and passes them through nonBlankValues.
 */
#include "app/ui/docker/DockerOptionRows.h"

#include "app/base/UnicodeText.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/TextStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

// Drops a single lower-case "s" at the end, so "Labels" gives "Add Label"; a title with another
// ending is used whole.
QString addTitle(const QString& title) {
    return QStringLiteral("Add ") + (title.endsWith(QLatin1Char('s')) ? title.chopped(1) : title);
}

} // namespace

DockerOptionRows::DockerOptionRows(const QString& title, const QString& placeholder, QWidget* parent)
    : QWidget(parent)
    , editor_(new ListEditor({.placeholder = placeholder,
                              .addTitle = addTitle(title),
                              .removeLabel = QStringLiteral("Remove ") + title,
                              .removeRule = ListEditor::RemoveRule::always,
                              .makeField =
                                  [placeholder](QWidget* owner) {
                                      // This runs whenever the editor needs a field, possibly long
                                      // after the constructor has returned, so the lambda holds
                                      // the placeholder by value; a captured reference could
                                      // dangle.
                                      auto* field = new LineEditListField(placeholder, owner);
                                      applyTextStyle(field->lineEdit(), TextStyle::body, {.monospaced = true});
                                      return field;
                                  }},
                             this)) {
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    applyTextStyle(heading, TextStyle::subheadline, {.weight = QFont::Medium});
    applyTextStyle(editor_->addButton(), TextStyle::caption);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(6);
    layout->addWidget(heading);
    layout->addWidget(editor_);
}

std::vector<std::string> DockerOptionRows::sentValues() const {
    return nonBlankValues(editor_->values());
}

// Order and duplicates are kept, and trimming serves the test only: "a=1", "  ", " b " gives
// "a=1", " b ".
std::vector<std::string> nonBlankValues(const std::vector<std::string>& values) {
    std::vector<std::string> kept;
    for (const std::string& value : values) {
        if (!trimmingWhitespaceAndNewlines(value).empty()) {
            kept.push_back(value);
        }
    }
    return kept;
}

} // namespace pallinor
