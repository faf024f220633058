/*
 * Lets the user edit the AWS choice of a container launch and shows the identity it resolves to.
 * Edits are written into choice_, and sync() carries choice_, the state and the resolve result
 * back into the widgets. A new profile or region goes through choiceChanged(), which raises
 * choiceGeneration_ and drops the shown identity. resolve() remembers the generation it started
 * with, so an answer that arrives for an earlier choice is discarded.
 */
#include "app/ui/aws/AWSLaunchOptionsView.h"

#include "app/state/AppState.h"
#include "app/ui/aws/LabeledValueGrid.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"
#include "app/ui/kit/ValuePicker.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace pallinor {

namespace {

// The values are row positions in identity_ and must follow the order of the labels given to it in
// the constructor.
enum LaunchIdentityRow { launchRegionRow, launchAccountRow, launchLabelRow, launchArnRow };

QLabel* captionNote(const QString& text, std::function<QColor(const QWidget*)> colour, QWidget* parent) {
    auto* note = new QLabel(text, parent);
    // Without this QLabel guesses the format and may read text that looks like markup as rich
    // text.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    applyTextStyle(note, TextStyle::caption);
    followTextColor(note, std::move(colour));
    return note;
}

// Runs apart from the section, which may go meanwhile: its alert is raised all the same.
QCoro::Task<> resolveIdentity(AppState& state, QPointer<AWSLaunchOptionsView> view, std::string profileName,
                              std::string regionOverride,
                              std::function<void(std::optional<AWSResolvedLaunchContext>)> finish) {
    // Either object can be destroyed during the await, so alive and view are both tested
    // afterwards. The plain reference state may be used after the await only while alive is set.
    QPointer<AppState> alive(&state);
    std::optional<AWSResolvedLaunchContext> context;
    std::string failure;
    try {
        auto resolving = state.resolveAWSLaunchContext(std::move(profileName), std::move(regionOverride));
        context = co_await resolving;
    } catch (const std::exception& error) {
        // The exception ends here as text, so the code below still runs and the view can leave its
        // busy state.
        failure = error.what();
    }
    if (!context && alive) {
        state.setActiveError(ErrorPresentation("AWS Identity Failed", failure));
    }
    // finish is called after success and failure alike, with an empty optional for a failure. It
    // dereferences its own pointer to the view untested, so this check has to stay in front of it.
    if (view) {
        finish(std::move(context));
    }
}

} // namespace

AWSLaunchOptionsView::AWSLaunchOptionsView(AppState& state, AWSContainerLaunchOptions& choice, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , choice_(choice)
    , enabled_(new QCheckBox(QStringLiteral("Enable AWS credentials"), this))
    , proxyNote_(captionNote(
          QStringLiteral("Enable AWS Credential Proxy in Preferences before granting credentials to a container."),
          &secondaryTextColor, this))
    , profileBlock_(new QWidget(this))
    , profile_(new ValuePicker(profileBlock_))
    , region_(new QLineEdit(profileBlock_))
    , resolve_(new QPushButton(profileBlock_))
    , identity_(new LabeledValueGrid({"Resolved region", "Account", "Label", "ARN"},
                                     {.style = TextStyle::caption, .rowSpacing = 6}, profileBlock_))
    , highRisk_(captionNote(
          QStringLiteral("This container will receive AWS credentials for a high-risk account."),
          [](const QWidget* note) { return statusTextColor(note, AccessibleStatus::warning); }, profileBlock_)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("AWS Credentials"), this);
    applyTextStyle(heading, TextStyle::headline);
    layout->addWidget(heading);
    auto* box = new QWidget(this);
    auto* rows = new QVBoxLayout(box);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(10);
    layout->addWidget(box);

    setAccessibilityIdentifier(enabled_, "awsLaunchOptions.toggle.enabled");
    rows->addWidget(enabled_);
    rows->addWidget(proxyNote_);
    auto* block = new QVBoxLayout(profileBlock_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);
    auto* picker = new QFormLayout;
    picker->setContentsMargins(0, 0, 0, 0);
    picker->addRow(QStringLiteral("Profile"), profile_);
    profile_->setAccessibleName(QStringLiteral("Profile"));
    block->addLayout(picker);
    region_->setPlaceholderText(QStringLiteral("Region override"));
    region_->setAccessibleName(QStringLiteral("Region override"));
    block->addWidget(region_);
    auto* buttonRow = new QHBoxLayout;
    setSymbol(resolve_, "person.text.rectangle");
    setAccessibilityIdentifier(resolve_, "awsLaunchOptions.resolveButton");
    buttonRow->addWidget(resolve_);
    buttonRow->addStretch(1);
    block->addLayout(buttonRow);
    identity_->makeSelectable(launchArnRow);
    block->addWidget(identity_);
    block->addWidget(highRisk_);
    rows->addWidget(profileBlock_);

    // Leaves the generation and the resolved identity alone, since neither the profile nor the
    // region changes. Switching off and on again shows the same identity.
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        choice_.enabled = on;
        sync();
        emit choiceEdited();
    });
    connect(profile_, &ValuePicker::valueChosen, this, [this](const QString& name) {
        choice_.profileName = name.toStdString();
        choiceChanged();
    });
    // textEdited reports typing but not setText, so the setText in sync() does not lead back here.
    connect(region_, &QLineEdit::textEdited, this, [this](const QString& text) {
        choice_.regionOverride = text.toStdString();
        choiceChanged();
    });
    connect(resolve_, &QPushButton::clicked, this, &AWSLaunchOptionsView::resolve);
    // The proxy setting and the profile list can change outside this section; such a change
    // redraws it without altering the choice.
    observeState(state_, this, {AppStateField::awsCredentialProxyEnabled, AppStateField::awsProfiles},
                 [this] { sync(); });
    sync();
}

void AWSLaunchOptionsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Only a show made by the program refreshes the profiles and picks a default.
    if (event->spontaneous()) {
        return;
    }
    state_.awsOperations().refreshAWSProfiles();
    // A profile already in the choice is kept. Otherwise the state's selected profile comes first,
    // then the first of the list: with no selection and the profiles dev and prod, dev is taken.
    // With neither, the name stays empty and no signal goes out.
    if (choice_.profileName.empty()) {
        const std::vector<AWSProfile>& profiles = state_.awsProfiles();
        if (const std::optional<std::string>& selected = state_.selectedAWSProfileName()) {
            choice_.profileName = *selected;
        } else if (!profiles.empty()) {
            choice_.profileName = profiles.front().name;
        }
        // A default goes the same way as a user's pick, so listeners to choiceEdited learn of it
        // too.
        if (!choice_.profileName.empty()) {
            choiceChanged();
        }
    }
}

// Has to be called after each write to the profile name or the region override. Raising the
// generation makes a running resolve stale, and the reset comes before sync() so that the old
// identity is hidden at once.
void AWSLaunchOptionsView::choiceChanged() {
    ++choiceGeneration_;
    resolvedContext_.reset();
    sync();
    emit choiceEdited();
}

// One resolve runs at a time: isResolving_ is set before the task starts and cleared in its
// callback. The profile name must not be empty, while an empty region override is passed on as it
// is.
void AWSLaunchOptionsView::resolve() {
    if (isResolving_ || choice_.profileName.empty()) {
        return;
    }
    isResolving_ = true;
    sync();
    // Taken before the task starts. If it is 3 here and the user then edits the region,
    // choiceGeneration_ becomes 4 and the answer for 3 is not stored.
    const std::uint64_t generation = choiceGeneration_;
    QPointer<AWSLaunchOptionsView> self(this);
    startScreenTask(resolveIdentity(state_, self, choice_.profileName, choice_.regionOverride,
                                    [self, generation](std::optional<AWSResolvedLaunchContext> context) {
                                        if (context && generation == self->choiceGeneration_) {
                                            self->resolvedContext_ = std::move(context);
                                        }
                                        // Done for a stale or failed answer too; otherwise the
                                        // button would stay disabled and read "Resolving...".
                                        self->isResolving_ = false;
                                        self->sync();
                                    }));
}

// Changes widgets only, never the choice or the result, so it can be repeated after any change.
// The early return near the end means that code for the case without an identity belongs above it.
void AWSLaunchOptionsView::sync() {
    const bool proxyOn = state_.awsCredentialProxyEnabled();
    enabled_->setEnabled(proxyOn);
    if (enabled_->isChecked() != choice_.enabled) {
        // setChecked emits toggled, and its handler would call sync() again and emit choiceEdited
        // for a change the user did not make here.
        const QSignalBlocker quiet(enabled_);
        enabled_->setChecked(choice_.enabled);
    }
    proxyNote_->setVisible(!proxyOn);
    // Switching the proxy off hides the block but leaves choice_ as it was, so the same profile
    // and region come back when the proxy is on again.
    profileBlock_->setVisible(proxyOn && choice_.enabled);
    std::vector<ValuePicker::Entry> profiles;
    for (const AWSProfile& profile : state_.awsProfiles()) {
        const QString name = QString::fromStdString(profile.name);
        // The entry's label adds the type in parentheses, while its value is the bare name, which
        // is what choice_.profileName stores and setValue below passes.
        profiles.push_back(
            {name + QStringLiteral(" (") + toQString(rawValue(profile.type)) + QStringLiteral(")"), name});
    }
    // The entries go in before the value, so the value is set against the current list.
    profile_->setEntries(std::move(profiles));
    profile_->setValue(QString::fromStdString(choice_.profileName));
    const QString region = QString::fromStdString(choice_.regionOverride);
    // setText moves the cursor to the end and clears the undo history. While the user types in the
    // middle of the text the two already match, and the field is left alone.
    if (region_->text() != region) {
        region_->setText(region);
    }
    resolve_->setText(isResolving_ ? QStringLiteral("Resolving...") : QStringLiteral("Resolve Identity"));
    resolve_->setEnabled(!isResolving_ && !choice_.profileName.empty());
    identity_->setVisible(resolvedContext_.has_value());
    highRisk_->setVisible(resolvedContext_ && resolvedContext_->isHighRisk());
    // The grid is hidden by now, so its rows can keep their old text until the next context
    // overwrites them.
    if (!resolvedContext_) {
        return;
    }
    const AWSResolvedLaunchContext& context = *resolvedContext_;
    const QString unknown = QStringLiteral("Unknown");
    identity_->setValue(launchRegionRow, toQString(context.region + " \u00B7 " + context.regionSource));
    // A context may lack an identity or an account label, each on its own, so a resolved region
    // can stand beside an "Unknown" account.
    identity_->setValue(launchAccountRow, context.identity ? toQString(context.identity->accountId) : unknown);
    identity_->setValue(launchLabelRow,
                        context.accountLabel ? toQString(context.accountLabel->label) : QStringLiteral("Unlabeled"));
    identity_->setValue(launchArnRow, context.identity ? toQString(context.identity->arn) : unknown);
}

} // namespace pallinor
