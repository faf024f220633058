/*
 * Builds the frame of a create sheet once in the constructor and leaves the form to the derived
 * sheet, whose groups stand in the order in which it adds them. The group methods put together
 * pieces from the static make functions; these return a widget that has a parent but is in no
 * layout yet, so the caller still has to place it. Qt's parent chain owns the widgets, and the
 * returned pointers are only borrowed. Checking the input and reacting to Create are left to the
 * user of the class.
 */
#include "app/ui/kit/ResourceCreateSheet.h"

#include "app/ui/kit/Divider.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pallinor {

namespace {

constexpr int frameSpacing = 16;
constexpr int sheetInset = 16;
constexpr int headingSymbolSize = 14;

} // namespace

ResourceCreateSheet::ResourceCreateSheet(const QString& windowTitle, QWidget* parent, Size size)
    : Sheet(parent)
    , size_(size)
    , heading_(new QLabel(this))
    , groups_(new QVBoxLayout)
    , cancel_(new QPushButton(QStringLiteral("Cancel"), this))
    , create_(new QPushButton(QStringLiteral("Create"), this)) {
    setWindowTitle(windowTitle);
    setMinimumSize(size_.minimumWidth, size_.minimumHeight);

    auto* scroll = new QScrollArea(this);
    // The content follows the viewport's width. With the horizontal bar off, anything that cannot
    // shrink to that width is cut at the edge, which is why long help texts should wrap.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(sheetInset, sheetInset, sheetInset, sheetInset);
    column->setSpacing(0);
    groups_->setSpacing(frameSpacing);
    // groups_ has no owner until this call. From here on its parentWidget() is the content widget,
    // which addGroup uses as the parent of each new group.
    column->addLayout(groups_);
    // The stretch takes the spare height, so a short form stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);

    setSymbol(cancel_, "xmark");
    setSymbol(create_, "plus.circle");
    setDefaultButton(create_);
    // Rejecting emits finished, the signal by which SheetBinding clears its flag. Create gets no
    // connection here; whoever fills the sheet attaches to createButton().
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(sheetInset, sheetInset, sheetInset, sheetInset);
    bar->addWidget(cancel_);
    bar->addStretch(1);
    bar->addWidget(create_);

    heading_->setTextFormat(Qt::PlainText);
    // No bottom margin: the layout's spacing of 16 and the content's own inset of 16 already put
    // 32 between the heading and the first group.
    heading_->setContentsMargins(sheetInset, sheetInset, sheetInset, 0);
    applyTextStyle(heading_, TextStyle::headline);
    heading_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(frameSpacing);
    layout->addWidget(heading_);
    layout->addWidget(scroll, 1);
    layout->addWidget(new Divider(this));
    layout->addLayout(bar);
}

QSize ResourceCreateSheet::sizeHint() const {
    QSize hint = Sheet::sizeHint();
    // Only the height is replaced, and the minimum size still holds: an idealHeight of 400 under a
    // minimum of 600 opens no lower than 600.
    if (size_.idealHeight > 0) {
        hint.setHeight(size_.idealHeight);
    }
    return hint;
}

void ResourceCreateSheet::setHeading(const QString& text) {
    heading_->setText(text);
    // The layout skips a hidden label together with its spacing, so an empty text leaves no gap
    // above the groups.
    heading_->setVisible(!text.isEmpty());
}

QWidget* ResourceCreateSheet::addGroup(int spacing) {
    auto* group = new QWidget(groups_->parentWidget());
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    groups_->addWidget(group);
    return group;
}

QWidget* ResourceCreateSheet::makeHeading(const QString& text, std::string_view symbol, QWidget* parent) {
    auto* heading = new QWidget(parent);
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* icon = new QLabel(heading);
    setSymbol(icon, symbol, headingSymbolSize);
    auto* title = new QLabel(text, heading);
    // Plain text keeps markup in a caller's string from being rendered.
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, TextStyle::subheadline, {.weight = QFont::Medium});
    layout->addWidget(icon);
    layout->addWidget(title);
    layout->addStretch(1);
    return heading;
}

QLineEdit* ResourceCreateSheet::makeTextField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    return field;
}

QLabel* ResourceCreateSheet::makeHelpText(const QString& text, QWidget* parent, bool wraps) {
    auto* help = new QLabel(text, parent);
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(wraps);
    applyTextStyle(help, TextStyle::caption);
    applySecondaryTextColor(help);
    return help;
}

QWidget* ResourceCreateSheet::makeLabeledPicker(const QString& label, QComboBox* picker, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    title->setBuddy(picker);
    // The row takes the picker over, so the picker is deleted with the row whatever parent it had
    // before.
    picker->setParent(row);
    picker->setAccessibleName(label);
    layout->addWidget(title);
    layout->addWidget(picker, 1);
    return row;
}

ResourceCreateSheet::TextFieldGroup
ResourceCreateSheet::addTextFieldGroup(const QString& heading, std::string_view symbol, const QString& placeholder) {
    QWidget* group = addGroup(4);
    auto* field = makeTextField(placeholder, group);
    auto* message = new InlineErrorLabel(group);
    group->layout()->addWidget(makeHeading(heading, symbol, group));
    group->layout()->addWidget(field);
    group->layout()->addWidget(message);
    return {group, field, message};
}

ListEditor* ResourceCreateSheet::addLabelsGroup(const QString& helpText) {
    QWidget* group = addGroup(8);
    group->layout()->addWidget(makeHeading(QStringLiteral("Labels"), "tag", group));
    group->layout()->addWidget(makeHelpText(QStringLiteral("(key=value)"), group));
    auto* labels = new ListEditor({.placeholder = QStringLiteral("key=value"),
                                   .addTitle = QStringLiteral("Add Label"),
                                   .removeLabel = QStringLiteral("Remove label"),
                                   .removeRule = ListEditor::RemoveRule::onlyWhileBlank},
                                  group);
    labels->setValues({""});
    applyTextStyle(labels->addButton(), TextStyle::caption);
    group->layout()->addWidget(labels);
    if (!helpText.isEmpty()) {
        group->layout()->addWidget(makeHelpText(helpText, group));
    }
    return labels;
}

} // namespace pallinor
