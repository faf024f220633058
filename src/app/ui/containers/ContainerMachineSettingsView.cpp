/*
 * Builds the collapsible settings form and keeps its widgets and one stored value, settings_, in
 * step. A user's change runs through edit(), which alters the stored value, refreshes the widgets
 * through sync() and then emits the whole value. A value from the caller enters through
 * setSettings(), which takes the same refresh but emits nothing. The connections use signals that
 * Qt sends only for user input on the text fields and the check box, so a refresh cannot feed back
 * into edit().
 */
#include "app/ui/containers/ContainerMachineSettingsView.h"

#include "app/model/ResourceFormValidation.h"
#include "app/ui/kit/ResourceCreateSheet.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/ValuePicker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace pallinor {

namespace {

// This gap lies inside content_, while the outer layout's spacing is 0, so a collapsed form leaves
// no blank strip under its header.
constexpr int contentTopMargin = 10;
constexpr int contentSpacing = 12;
// Smaller than contentSpacing, so a note stands 4 pixels from its own control and 12 from the next
// block.
constexpr int blockSpacing = 4;
constexpr int noticeSymbolSize = 12;

// A field's column: its control, then the notes and messages under it.
QWidget* makeBlock(QWidget* parent, std::initializer_list<QWidget*> items) {
    // The items arrive with another parent and are moved into the block, which then owns them;
    // their order in the list is their order from top to bottom.
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(blockSpacing);
    for (QWidget* item : items) {
        item->setParent(block);
        layout->addWidget(item);
    }
    return block;
}

QWidget* makeRestartNotice(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(row);
    setSymbol(icon, "arrow.clockwise", noticeSymbolSize);
    layout->addWidget(icon);
    layout->addWidget(
        ResourceCreateSheet::makeHelpText(QStringLiteral("Settings will take effect after restart"), row));
    layout->addStretch(1);
    return row;
}

// Setting a line edit's text moves the cursor to the end and clears the undo history. When the
// user types "42", the stored text is "42" before this runs, so the field is left alone.
void showText(QLineEdit* field, const std::string& text) {
    const QString shown = toQString(text);
    if (field->text() != shown) {
        field->setText(shown);
    }
}

} // namespace

ContainerMachineSettingsView::ContainerMachineSettingsView(bool showsRestartNotice, QWidget* parent)
    : QWidget(parent)
    , disclosure_(new QToolButton(this))
    , content_(new QWidget(this))
    , cpus_(ResourceCreateSheet::makeTextField(QStringLiteral("Virtual CPUs"), this))
    , cpusMessage_(new InlineErrorLabel(this))
    , memory_(ResourceCreateSheet::makeTextField(QStringLiteral("Memory (e.g., 2G, 1G)"), this))
    , memoryMessage_(new InlineErrorLabel(this))
    , homeMount_(new ValuePicker(this))
    , virtualization_(new QCheckBox(QStringLiteral("Enable nested virtualization"), this))
    , kernel_(ResourceCreateSheet::makeTextField(QStringLiteral("Custom kernel path"), this)) {
    disclosure_->setCheckable(true);
    disclosure_->setAutoRaise(true);
    disclosure_->setArrowType(Qt::RightArrow);
    disclosure_->setAccessibleName(QStringLiteral("Machine Settings"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(2);
    header->addWidget(disclosure_);
    header->addWidget(ResourceCreateSheet::makeHeading(QStringLiteral("Machine Settings"), "desktopcomputer", this), 1);

    auto* items = new QVBoxLayout(content_);
    items->setContentsMargins(0, contentTopMargin, 0, 0);
    items->setSpacing(contentSpacing);
    if (showsRestartNotice) {
        restartNotice_ = makeRestartNotice(content_);
        items->addWidget(restartNotice_);
    }
    items->addWidget(
        makeBlock(content_, {cpus_, ResourceCreateSheet::makeHelpText(QStringLiteral("Number of virtual CPUs"), this),
                             cpusMessage_}));
    items->addWidget(makeBlock(
        content_,
        {memory_,
         ResourceCreateSheet::makeHelpText(
             QStringLiteral("Defaults to half of system memory when left blank during creation."), this, true),
         memoryMessage_}));
    // With the restart notice the first two entries both store "rw", so the stored value does not
    // tell which of them was picked.
    homeMount_->setEntries({{QStringLiteral("Use default (rw)"), showsRestartNotice ? QStringLiteral("rw") : QString()},
                            {QStringLiteral("Read and write (rw)"), QStringLiteral("rw")},
                            {QStringLiteral("Read only (ro)"), QStringLiteral("ro")},
                            {QStringLiteral("Do not mount (none)"), QStringLiteral("none")}});
    items->addWidget(ResourceCreateSheet::makeLabeledPicker(QStringLiteral("Home Mount"), homeMount_, content_));
    items->addWidget(makeBlock(
        content_,
        {virtualization_,
         ResourceCreateSheet::makeHelpText(
             QStringLiteral("Requires Zivod Silicon M3+, macOS 15+, and a kernel with CONFIG_KVM=y."), this, true)}));
    kernel_->setToolTip(QStringLiteral("empty value is buggy right now"));
    items->addWidget(makeBlock(
        content_,
        {kernel_, ResourceCreateSheet::makeHelpText(QStringLiteral("Leave blank to keep the current kernel."), this)}));
    // Matches the unchecked button and its right arrow: the form starts collapsed until
    // setExpanded(true) or a click.
    content_->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(content_);

    // Qt has already flipped the button when clicked arrives, so setExpanded only brings the arrow
    // and the content into line with it. The signal goes out last, when isExpanded() and the
    // content agree.
    connect(disclosure_, &QToolButton::clicked, this, [this](bool open) {
        setExpanded(open);
        emit expandedChanged(open);
    });
    // textEdited, unlike textChanged, is not sent for setText(), so the refresh in sync() does not
    // come back here as an edit.
    connect(cpus_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](ContainerMachineSettings& s) { s.cpus = text.toStdString(); }); });
    connect(memory_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](ContainerMachineSettings& s) { s.memory = text.toStdString(); }); });
    connect(homeMount_, &ValuePicker::valueChosen, this, [this](const QString& value) {
        edit([&](ContainerMachineSettings& s) { s.homeMount = value.toStdString(); });
    });
    // clicked is not sent for setChecked(), whereas toggled would be and would turn each refresh
    // into an edit.
    connect(virtualization_, &QCheckBox::clicked, this,
            [this](bool on) { edit([&](ContainerMachineSettings& s) { s.virtualization = on; }); });
    connect(kernel_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&](ContainerMachineSettings& s) { s.kernel = text.toStdString(); }); });
    sync();
}

void ContainerMachineSettingsView::setSettings(const ContainerMachineSettings& settings) {
    settings_ = settings;
    sync();
}

void ContainerMachineSettingsView::setExpanded(bool expanded) {
    // setChecked() sends toggled when the state changes; blocked, a change made by the caller
    // reaches no listener of the button.
    const QSignalBlocker quiet(disclosure_);
    disclosure_->setChecked(expanded);
    disclosure_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
}

// The button's checked state is the only record of the open flag. The content's visibility would
// not do, as it is also false while an ancestor is hidden.
bool ContainerMachineSettingsView::isExpanded() const {
    return disclosure_->isChecked();
}

// The order matters: the messages and settings() already reflect the change when listeners run.
// The change is called before this returns, so the callers' lambdas may capture by reference. The
// signal carries a reference to settings_, so a listener that keeps the value must copy it.
void ContainerMachineSettingsView::edit(const std::function<void(ContainerMachineSettings&)>& change) {
    change(settings_);
    sync();
    emit settingsEdited(settings_);
}

// Reads settings_ alone, never the widgets, so the stored value must be changed before this is
// called.
void ContainerMachineSettingsView::sync() {
    showText(cpus_, settings_.cpus);
    showText(memory_, settings_.memory);
    homeMount_->setValue(toQString(settings_.homeMount));
    virtualization_->setChecked(settings_.virtualization);
    showText(kernel_, settings_.kernel);
    cpusMessage_->setMessage(
        MachineCreateValidation::validateWholeNumber(settings_.cpus, "CPUs must be a whole number"));
    memoryMessage_->setMessage(MachineCreateValidation::validateMemory(settings_.memory));
}

} // namespace pallinor
