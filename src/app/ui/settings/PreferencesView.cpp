/*
 * Lays out the settings form and connects its two own controls, the appearance picker and the Get
 * Started switch, to AppState; the other sections are handed the state and look after themselves.
 * A user's change goes to AppState first, and the observers then call sync, which copies the
 * published values back into the controls. A change made elsewhere takes the same way back, so the
 * controls need no separate update path.
 */
#include "app/ui/settings/PreferencesView.h"

#include "app/ui/kit/SectionBox.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/settings/AWSCredentialProxySection.h"
#include "app/ui/settings/ContainerRuntimeSection.h"
#include "app/ui/settings/DockerSection.h"
#include "app/ui/settings/PreferenceRows.h"
#include "app/ui/settings/SegmentedPicker.h"
#include "app/ui/settings/TerminalProgramSection.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace pallinor {

namespace {

constexpr int preferencesSectionSpacing = 16;
constexpr int margin = 20;

} // namespace

PreferencesView::PreferencesView(AppState& state, QWidget* parent)
    : QScrollArea(parent)
    , state_(state) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(preferencesSectionSpacing);
    // The two section builders also set color_ and showGetStarted_, so both must have run before
    // the first sync, which uses the pointers unchecked.
    layout->addWidget(appearanceSection());
    layout->addWidget(new ContainerRuntimeSection(state, column));
    layout->addWidget(new DockerSection(state, column));
    layout->addWidget(new AWSCredentialProxySection(state, column));
    layout->addWidget(new TerminalProgramSection(state, column));
    layout->addWidget(getStartedSection());
    // Takes up the spare height in a tall window, so the sections stay at the top instead of
    // spreading out.
    layout->addStretch();
    setWidget(column);

    // Each form saves the appearance after every change it sees, but not when it first shows it.
    observeState(state, this, {AppStateField::appAppearance}, [this] {
        sync();
        state_.saveAppAppearance();
    });
    observeState(state, this, {AppStateField::firstRunPreviewEnabled}, [this] { sync(); });
    sync();
}

QWidget* PreferencesView::appearanceSection() {
    auto* section = new SectionBox(QStringLiteral("Appearance"), this);
    color_ = new SegmentedPicker(QStringLiteral("Color"), {"System", "Light", "Dark"}, section);
    section->addRow(color_);
    // The segment's index is used directly as an index into allAppAppearances, so the titles above
    // must keep that list's order: choosing "Light" passes 1 and sets the second entry.
    connect(color_, &SegmentedPicker::segmentChosen, this,
            [this](int index) { state_.setAppAppearance(allAppAppearances.at(index)); });
    return section;
}

QWidget* PreferencesView::getStartedSection() {
    auto* section = new SectionBox(QStringLiteral("Get Started"), this);
    showGetStarted_ = toggle(QStringLiteral("Show Get Started preview"), "preferences.showGetStartedPreview", section);
    section->addRow(showGetStarted_);
    section->addRow(captionNote(QStringLiteral("When enabled, Pallinor opens to the Get Started screen and keeps it "
                                               "available in the sidebar so users can refer back to the guided next "
                                               "steps."),
                                section));
    // `clicked` comes from the user's action and not from setChecked, so sync cannot send a value
    // back to AppState as if the user had chosen it.
    connect(showGetStarted_, &QCheckBox::clicked, this, [this](bool on) { state_.setFirstRunPreviewEnabled(on); });
    return section;
}

void PreferencesView::sync() {
    // The position in the list is the segment to select: the third entry gives 2. An appearance
    // absent from the list would give the list's length, so the list has to hold each one.
    const auto appearance = std::find(allAppAppearances.begin(), allAppAppearances.end(), state_.appAppearance());
    color_->setSelectedIndex(static_cast<int>(appearance - allAppAppearances.begin()));
    // Silences the box until the end of the function, so setChecked does not emit `toggled` to a
    // listener either.
    const QSignalBlocker blocker(showGetStarted_);
    showGetStarted_->setChecked(state_.firstRunPreviewEnabled());
}

} // namespace pallinor
