/*
 * Shows the shared state's AWS profiles as a list beside the details of the selected one, and
 * starts tests and sign-ins for it. A click writes the selection to the state or starts a task,
 * and a change in the observed state leads to sync(), which updates the list, the detail column
 * and the helper entries. The page keeps copies of what the list and the helpers last showed, so
 * unchanged ones are left alone. The error text of a test is the page's own, tied to the selected
 * profile and cleared when the selection changes.
 */
#include "app/ui/aws/AWSProfilesView.h"

#include "app/base/UnicodeText.h"
#include "app/state/AppState.h"
#include "app/ui/aws/AWSCredentialsNewView.h"
#include "app/ui/aws/AWSProfileNewView.h"
#include "app/ui/aws/AWSProfileRowDelegate.h"
#include "app/ui/aws/LabeledValueGrid.h"
#include "app/ui/aws/UniformRowListWidget.h"
#include "app/ui/kit/AccessibilityIdentifier.h"
#include "app/ui/kit/BusyIndicator.h"
#include "app/ui/kit/Divider.h"
#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/kit/ScreenTasks.h"
#include "app/ui/kit/SheetBinding.h"
#include "app/ui/kit/StateObservation.h"
#include "app/ui/kit/SymbolRegistry.h"
#include "app/ui/kit/TextStyles.h"
#include "app/ui/kit/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace pallinor {

namespace {

// The values are row numbers in the summary and identity grids, so their order must match the
// label lists in makeDetailColumn().
enum SummaryRow { profileRow, typeRow, resolvedRegionRow, sourceRow };
enum IdentityRow { accountRow, labelRow, arnRow, regionRow };

const char* const separator = " \u00B7 ";

QLabel* secondaryText(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    applySecondaryTextColor(label);
    return label;
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// The region a launch would use: the profile's own, else the trimmed default, else none yet.
QString resolvedRegion(const AWSProfile& profile, const std::string& defaultRegion) {
    // A region set in the profile is shown as it stands. The default is trimmed, so " eu-west-1 "
    // becomes "eu-west-1" and a default of blanks counts as none.
    if (profile.region) {
        return toQString(*profile.region);
    }
    const std::string fallback = trimmingWhitespaceAndNewlines(defaultRegion);
    return fallback.empty() ? QStringLiteral("Choose before launch") : toQString(fallback);
}

QString rowCaption(const AWSProfile& profile) {
    return toQString(std::string(rawValue(profile.type)) + separator + profile.region.value_or("no region"));
}

// The test runs apart from the page: it reports its end only while the page remains.
QCoro::Task<> runProfileTest(AppState& state, QPointer<AWSProfilesView> page, AWSProfile profile,
                             std::function<void(const std::optional<std::string>&)> finished) {
    // The profile and the page pointer are parameters by value, so they live in the coroutine's
    // frame and stay usable when the list is replaced or the page is destroyed during the wait.
    // The state is a reference and must outlive the test.
    auto testing = state.testAWSProfile(std::move(profile));
    const std::optional<std::string> failure = co_await testing;
    if (page) {
        finished(failure);
    }
}

} // namespace

// makeDetailColumn() creates some of the buttons connected below, so the connections come after
// the layout. The first sync() comes last, when every widget it writes to exists.
AWSProfilesView::AWSProfilesView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , lastSelectedName_(state.selectedAWSProfileName())
    , addCredentials_(new QPushButton(QStringLiteral("Add Credentials"), this))
    , addProfile_(new QPushButton(QStringLiteral("Add Profile"), this))
    , proxyNotice_(secondaryText(QStringLiteral("AWS Credential Proxy is disabled in Preferences."), this))
    , list_(new UniformRowListWidget(this)) {
    setAccessibilityIdentifier(this, "awsProfiles.page");
    QVBoxLayout* layout = column(this, 16);
    layout->setContentsMargins(20, 20, 20, 20);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("AWS Profiles"), this);
    applyTextStyle(title, TextStyle::title2, {.weight = QFont::DemiBold});
    header->addWidget(title);
    header->addStretch(1);
    setSymbol(addCredentials_, "key");
    setSymbol(addProfile_, "plus.circle");
    header->addWidget(addCredentials_);
    header->addWidget(addProfile_);
    layout->addLayout(header);
    layout->addWidget(proxyNotice_);

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    list_->setMinimumWidth(260);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setItemDelegate(new AWSProfileRowDelegate(list_));
    list_->setAccessibleName(QStringLiteral("AWS profiles"));
    body->addWidget(list_, 0);
    body->addWidget(makeDetailColumn(), 1);
    layout->addLayout(body, 1);

    // Whether a sheet is wanted is held in a flag of the page; the binding gets one function to
    // read it, one to clear it and one to make the sheet. A button must set the flag before it
    // calls the binding's sync().
    addProfileSheet_ = new SheetBinding(
        this, [this] { return showAddProfile_; }, [this] { showAddProfile_ = false; },
        [this](QWidget* window) { return new AWSProfileNewView(state_, window); });
    addCredentialsSheet_ = new SheetBinding(
        this, [this] { return showAddCredentials_; }, [this] { showAddCredentials_ = false; },
        [this](QWidget* window) { return new AWSCredentialsNewView(state_, window); });
    connect(addProfile_, &QPushButton::clicked, this, [this] {
        showAddProfile_ = true;
        addProfileSheet_->sync();
    });
    connect(addCredentials_, &QPushButton::clicked, this, [this] {
        showAddCredentials_ = true;
        addCredentialsSheet_->sync();
    });
    connect(list_, &QListWidget::itemSelectionChanged, this, &AWSProfilesView::userSelected);
    connect(testProfile_, &QPushButton::clicked, this, &AWSProfilesView::testProfile);
    connect(ssoLogin_, &QPushButton::clicked, this, &AWSProfilesView::ssoLogin);
    // These are the state fields that sync() and the functions it calls read. A new one read there
    // must be added here, or the page will not follow its changes.
    observeState(state_, this,
                 {AppStateField::awsProfiles, AppStateField::selectedAWSProfileName,
                  AppStateField::awsCredentialProxyEnabled, AppStateField::awsDefaultRegion,
                  AppStateField::awsProfileTestResult, AppStateField::awsActiveHelpers,
                  AppStateField::awsProfilesUnderTest},
                 [this] { sync(); });
    sync();
}

QWidget* AWSProfilesView::makeDetailColumn() {
    auto* detail = new QWidget(this);
    QVBoxLayout* layout = column(detail, 12);

    profileDetail_ = new QWidget(detail);
    QVBoxLayout* profile = column(profileDetail_, 12);
    summary_ = new LabeledValueGrid({"Profile", "Type", "Resolved region", "Source"}, {}, profileDetail_);
    QFont name = summary_->valueLabel(profileRow)->font();
    name.setWeight(QFont::DemiBold);
    summary_->valueLabel(profileRow)->setFont(name);
    profile->addWidget(summary_);
    auto* actions = new QHBoxLayout;
    testProfile_ = new QPushButton(QStringLiteral("Test Profile"), profileDetail_);
    setSymbol(testProfile_, "checkmark.seal");
    ssoLogin_ = new QPushButton(QStringLiteral("AWS SSO Login"), profileDetail_);
    setSymbol(ssoLogin_, "person.badge.key");
    testRunning_ = new BusyIndicator(profileDetail_);
    testRunning_->setFixedSize(48, 12);
    testRunning_->setAccessibleName(QStringLiteral("Testing profile"));
    actions->addWidget(testProfile_);
    actions->addWidget(testRunning_);
    actions->addWidget(ssoLogin_);
    actions->addStretch(1);
    profile->addLayout(actions);
    testError_ = new InlineErrorLabel(profileDetail_);
    profile->addWidget(testError_);
    identitySection_ = new QWidget(profileDetail_);
    QVBoxLayout* identity = column(identitySection_, 12);
    identity->addWidget(new Divider(identitySection_));
    identity_ = new LabeledValueGrid({"Account", "Label", "ARN", "Region"}, {}, identitySection_);
    identity_->makeSelectable(arnRow);
    identity->addWidget(identity_);
    profile->addWidget(identitySection_);
    layout->addWidget(profileDetail_);

    noProfiles_ =
        secondaryText(QStringLiteral("No AWS profiles found in ~/.aws/config or ~/.aws/credentials."), detail);
    layout->addWidget(noProfiles_);

    helpersSection_ = new QWidget(detail);
    QVBoxLayout* helpers = column(helpersSection_, 12);
    helpers->addWidget(new Divider(helpersSection_));
    auto* entries = new QWidget(helpersSection_);
    helperEntries_ = column(entries, 8);
    auto* heading = new QLabel(QStringLiteral("Active Helpers"), entries);
    applyTextStyle(heading, TextStyle::headline);
    // The heading is item 0 of this layout. activeHelperEntries() and syncHelpers() count on that
    // and leave it out.
    helperEntries_->addWidget(heading);
    helpers->addWidget(entries);
    layout->addWidget(helpersSection_);
    layout->addStretch(1);
    return detail;
}

void AWSProfilesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // the profiles are reread only when the application itself shows the page.
    if (!event->spontaneous()) {
        state_.awsOperations().refreshAWSProfiles();
    }
}

// Reads the texts back from the widgets, so it tells what the page shows rather than what the
// state holds. Each entry has two direct child labels, found in the order syncHelpers() creates
// them: profile and region first, container and port second.
std::vector<std::pair<QString, QString>> AWSProfilesView::activeHelperEntries() const {
    std::vector<std::pair<QString, QString>> entries;
    for (int index = 1; index < helperEntries_->count(); ++index) {
        const QWidget* entry = helperEntries_->itemAt(index)->widget();
        const QList<QLabel*> lines = entry->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        entries.emplace_back(lines.at(0)->text(), lines.at(1)->text());
    }
    return entries;
}

void AWSProfilesView::testProfile() {
    // Names are wrapped in an optional to compare with the optional selection, so with nothing
    // selected no profile matches, not even one with an empty name.
    const auto found = std::ranges::find(state_.awsProfiles(), state_.selectedAWSProfileName(),
                                         [](const AWSProfile& profile) { return std::optional(profile.name); });
    if (found == state_.awsProfiles().end() || state_.awsProfilesUnderTest().contains(found->name)) {
        return;
    }
    // Copied, since the list that found points into may be replaced before the test ends.
    const std::string name = found->name;
    testProfileError_.clear();
    QPointer<AWSProfilesView> self(this);
    // runProfileTest() checks the page before it calls back, so self can be used here without
    // another test. If "dev" fails after the user has moved on to "prod", the names differ and the
    // message is dropped, but the sync() still runs.
    startScreenTask(runProfileTest(state_, self, *found, [self, name](const std::optional<std::string>& failure) {
        // The error line belongs to the selected profile: a failure of another one is not shown under it.
        if (self->state_.selectedAWSProfileName() == name) {
            self->testProfileError_ = failure.value_or("");
        }
        self->sync();
    }));
}

void AWSProfilesView::ssoLogin() {
    const auto found = std::ranges::find(state_.awsProfiles(), state_.selectedAWSProfileName(),
                                         [](const AWSProfile& profile) { return std::optional(profile.name); });
    if (found != state_.awsProfiles().end()) {
        startScreenTask(state_.runAWSSSOLogin(*found));
    }
}

// Runs for the user's changes of selection, since syncList() blocks the list's signals during its
// own. A row's text is the profile's name, so it serves as the key; an empty selection is passed
// on as no name.
void AWSProfilesView::userSelected() {
    const QList<QListWidgetItem*> rows = list_->selectedItems();
    std::optional<std::string> name;
    if (!rows.isEmpty()) {
        name = rows.first()->text().toStdString();
    }
    state_.setSelectedAWSProfileName(std::move(name));
}

void AWSProfilesView::sync() {
    const std::optional<std::string>& selectedName = state_.selectedAWSProfileName();
    // Must come before syncDetail(), which shows testProfileError_: otherwise the former profile's
    // error would appear under the new one.
    if (selectedName != lastSelectedName_) {
        lastSelectedName_ = selectedName;
        testProfileError_.clear();
    }
    proxyNotice_->setVisible(!state_.awsCredentialProxyEnabled());
    syncList();
    const std::vector<AWSProfile>& profiles = state_.awsProfiles();
    // A selected name that is not in the list is treated like no selection. The pointer handed on
    // goes into the state's own vector and is not kept after the call.
    const auto found = selectedName ? std::ranges::find(profiles, *selectedName, &AWSProfile::name) : profiles.end();
    syncDetail(found == profiles.end() ? nullptr : &*found);
    syncHelpers();
}

void AWSProfilesView::syncList() {
    // Without this, deselecting the old row below would call userSelected() with no row selected,
    // which would clear the selection in the state.
    const QSignalBlocker quiet(list_);
    const std::vector<AWSProfile>& profiles = state_.awsProfiles();
    // listed_ mirrors the rows: row n shows listed_[n]. It is updated after the loop, so inside
    // the loop it still tells what each row showed before.
    if (profiles != listed_) {
        // Rows are kept and retitled, and only rows whose profile changed are touched, so a refresh that changes
        // one profile repaints one row.
        while (list_->count() > static_cast<int>(profiles.size())) {
            delete list_->takeItem(list_->count() - 1);
        }
        for (std::size_t index = 0; index < profiles.size(); ++index) {
            // Compared by position: going from a, b to a, c, d skips row 0, retitles row 1 and
            // appends row 2.
            if (index < listed_.size() && profiles[index] == listed_[index]) {
                continue;
            }
            const int row = static_cast<int>(index);
            // An item built with the list as its parent appends itself. Rows are visited in order,
            // so it lands at index row.
            QListWidgetItem* item = row < list_->count() ? list_->item(row) : new QListWidgetItem(list_);
            const QString name = toQString(profiles[index].name);
            const QString caption = rowCaption(profiles[index]);
            if (item->text() != name) {
                item->setText(name);
            }
            if (item->data(AWSProfileRowDelegate::captionRole).toString() != caption) {
                item->setData(AWSProfileRowDelegate::captionRole, caption);
            }
        }
        listed_ = profiles;
    }
    // The rows stand in the order of listed_: the selected one is found by name, and only the rows whose
    // selection is wrong are touched.
    const std::optional<std::string>& selectedName = state_.selectedAWSProfileName();
    // The list keeps the selection with the row, not with the name: when a new profile comes in
    // before the selected one, the selected row gets another title, and the selection has to move
    // down a row.
    const auto found = selectedName ? std::ranges::find(listed_, *selectedName, &AWSProfile::name) : listed_.end();
    QListWidgetItem* wanted =
        found == listed_.end() ? nullptr : list_->item(static_cast<int>(std::distance(listed_.begin(), found)));
    for (QListWidgetItem* item : list_->selectedItems()) {
        if (item != wanted) {
            item->setSelected(false);
        }
    }
    if (wanted) {
        if (!wanted->isSelected()) {
            wanted->setSelected(true);
        }
        // NoUpdate moves the keyboard's current row without changing the selection set above.
        list_->setCurrentItem(wanted, QItemSelectionModel::NoUpdate);
    }
}

void AWSProfilesView::syncDetail(const AWSProfile* selected) {
    profileDetail_->setVisible(selected != nullptr);
    noProfiles_->setVisible(selected == nullptr);
    if (!selected) {
        return;
    }
    summary_->setValue(profileRow, toQString(selected->name));
    summary_->setValue(typeRow, toQString(rawValue(selected->type)));
    summary_->setValue(resolvedRegionRow, resolvedRegion(*selected, state_.awsDefaultRegion()));
    summary_->setValue(sourceRow, toQString(selected->source));
    const bool proxyOn = state_.awsCredentialProxyEnabled();
    const bool testing = state_.awsProfilesUnderTest().contains(selected->name);
    // Both actions need the proxy. A running test blocks another test of this profile, but not the
    // sign-in.
    testProfile_->setEnabled(proxyOn && !testing);
    testRunning_->setVisible(testing);
    ssoLogin_->setEnabled(proxyOn);
    ssoLogin_->setVisible(selected->isSSO);
    testError_->setMessage(testProfileError_);
    const std::optional<AWSProfileTestResult>& result = state_.awsProfileTestResult();
    // The state holds a single result, which may belong to another profile, so it is shown only
    // under the profile it names.
    const bool showsResult = result && result->profile == selected->name;
    identitySection_->setVisible(showsResult);
    if (showsResult) {
        identity_->setValue(accountRow, toQString(result->accountId));
        identity_->setValue(labelRow, toQString(result->accountLabel.value_or("Unlabeled")));
        identity_->setValue(arnRow, toQString(result->arn));
        identity_->setValue(regionRow, toQString(result->region.value_or("Unknown")));
    }
}

void AWSProfilesView::syncHelpers() {
    const std::vector<AWSCredentialProxyRecord>& records = state_.awsActiveHelpers();
    helpersSection_->setVisible(!records.empty());
    // An unchanged list keeps its widgets. helpersShown_ must match the entries in the layout, or
    // a needed rebuild would be skipped here.
    if (records == helpersShown_) {
        return;
    }
    // Drops the entries from the end down to the heading. takeAt() hands over the layout item,
    // which does not own its widget, so both are deleted.
    while (helperEntries_->count() > 1) {
        QLayoutItem* item = helperEntries_->takeAt(helperEntries_->count() - 1);
        delete item->widget();
        delete item;
    }
    QWidget* parent = helperEntries_->parentWidget();
    for (const AWSCredentialProxyRecord& record : records) {
        auto* entry = new QWidget(parent);
        QVBoxLayout* lines = column(entry, 4);
        auto* first = new QLabel(toQString(record.profile + separator + record.region), entry);
        applyTextStyle(first, TextStyle::body, {.weight = QFont::Medium});
        auto* second = new QLabel(
            toQString("Container " + record.containerID + separator + "127.0.0.1:" + std::to_string(record.port)),
            entry);
        applyTextStyle(second, TextStyle::caption);
        applySecondaryTextColor(second);
        for (QLabel* line : {first, second}) {
            line->setTextFormat(Qt::PlainText);
            lines->addWidget(line);
        }
        helperEntries_->addWidget(entry);
    }
    helpersShown_ = records;
}

} // namespace pallinor
