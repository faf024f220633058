/*
 * Offers the known terminals in a combo box and shows the chosen one in a row below it. A choice
 * goes to AppState and is saved there; the observer on the selected id then runs sync(), which
 * draws both rows from the state. sync() also asks each terminal whether it is installed, and runs
 * again on every show to renew those answers.
 */
#include "app/ui/settings/TerminalProgramSection.h"

#include "app/terminal/TerminalConfig.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ThemeTintedSymbol.h"
#include "app/ui/settings/PreferenceRows.h"
#include "app/ui/settings/PreferenceStatusValue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace pallinor {

namespace {

constexpr int markSize = 16;

} // namespace

// selectedName_ and selectedMark_ take selectedRow_ as their parent, so selectedRow_ must stay
// declared before them in the class: members are initialised in declaration order.
TerminalProgramSection::TerminalProgramSection(AppState& state, QWidget* parent)
    : SectionBox(QStringLiteral("Terminal Program"), parent)
    , state_(state)
    , terminals_(new QComboBox(this))
    , selectedRow_(new QWidget(this))
    , selectedName_(new QLabel(selectedRow_))
    , selectedMark_(new PreferenceStatusIcon(selectedRow_)) {
    // Items are added in the order of allTerminals(), and sync() relies on the same order to match
    // an item to its terminal by index. The bundle id travels as item data, so the displayed name
    // is never used to identify a choice.
    for (const TerminalConfig& terminal : allTerminals()) {
        terminals_->addItem(QString::fromStdString(terminal.name), QString::fromStdString(terminal.bundleID));
    }
    auto* selectedLayout = new QHBoxLayout(selectedRow_);
    selectedLayout->setContentsMargins(0, 0, 0, 0);
    auto* selectedTitle = new QLabel(QStringLiteral("Selected:"), selectedRow_);
    selectedName_->setTextFormat(Qt::PlainText);
    selectedLayout->addWidget(selectedTitle);
    selectedLayout->addStretch();
    selectedLayout->addWidget(selectedName_);
    selectedLayout->addWidget(selectedMark_);
    for (QLabel* label : {selectedTitle, selectedName_}) {
        applySecondaryTextColor(label);
    }
    applyTextStyle(selectedTitle, TextStyle::subheadline);
    applyTextStyle(selectedName_, TextStyle::subheadline, {.weight = QFont::DemiBold});

    addRow(labelledRow(QStringLiteral("Default Terminal"), terminals_, this));
    addRow(selectedRow_);

    // activated comes from the user's choice and not from setCurrentIndex(), so a selection made
    // by sync() is not written back or saved.
    connect(terminals_, &QComboBox::activated, this, [this](int index) {
        state_.setSelectedTerminalBundleID(terminals_->itemData(index).toString().toStdString());
        state_.saveTerminalPreference();
    });
    observeState(state, this, {AppStateField::selectedTerminalBundleID}, [this] { sync(); });
    sync();
}

// Installing or removing a terminal changes no field observed here, so the marks are brought up to
// date when the section appears.
void TerminalProgramSection::showEvent(QShowEvent* event) {
    SectionBox::showEvent(event);
    sync();
}

void TerminalProgramSection::sync() {
    const std::vector<TerminalConfig>& terminals = allTerminals();
    for (std::size_t index = 0; index < terminals.size(); ++index) {
        const bool installed = terminals[index].isInstalled();
        const int item = static_cast<int>(index);
        terminals_->setItemIcon(
            item, installed ? themeTintedSymbolIcon("checkmark.circle.fill", markSize, terminals_,
                                                    statusTint(AccessibleStatus::success))
                            : themeTintedSymbolIcon("xmark.circle", markSize, terminals_, &secondaryTextColor));
        // Gives assistive technology in words what the icon shows by shape and colour.
        terminals_->setItemData(item, installed ? QStringLiteral("Installed") : QStringLiteral("Not installed"),
                                Qt::AccessibleDescriptionRole);
    }
    {
        const QSignalBlocker blocker(terminals_);
        // An id that matches no item makes findData() return -1, which leaves the box with nothing
        // selected.
        terminals_->setCurrentIndex(terminals_->findData(QString::fromStdString(state_.selectedTerminalBundleID())));
    }
    const std::optional<TerminalConfig> selected = state_.selectedTerminalConfig();
    // Without a matching terminal the whole row goes, title included, so the name and mark need no
    // empty state.
    selectedRow_->setVisible(selected.has_value());
    if (selected) {
        selectedName_->setText(QString::fromStdString(selected->name));
        selectedMark_->setState(selected->isInstalled() ? PreferenceStatusState::configured
                                                        : PreferenceStatusState::warning);
    }
}

} // namespace pallinor
