/*
 * Exercises the section that lets a container launch use AWS credentials: its switch, profile
 * picker, region override and identity lookup. The section edits the options struct handed to it,
 * so the tests read the outcome from that struct as well as from the widgets. A lookup runs in the
 * background; tests start it with the button, call drainScreens() and then look at the grid, the
 * warning or the alert. The section refers to both the state and the struct, so each must outlive
 * it.
 */
#include "AWSScreensTest.h"

#include "app/ui/aws/AWSLaunchOptionsView.h"
#include "app/ui/aws/LabeledValueGrid.h"
#include "app/ui/kit/ValuePicker.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace pallinor::test {
namespace {

const char* const devIdentity = R"({"Account":"123456789012","Arn":"arn:aws:iam::123456789012:role/Dev"})";

class AWSLaunchOptionsViewTest : public AWSScreensTest {
protected:
    // The section works on the fixture's choice itself, not on a copy. A test that needs starting
    // values sets them before this call, because showing the section may already fill in a
    // profile.
    AWSLaunchOptionsView* openSection() {
        auto* section = new AWSLaunchOptionsView(*state, choice);
        QObject::connect(section, &AWSLaunchOptionsView::choiceEdited, [this] { ++edits; });
        show(section);
        return section;
    }
    // isVisible() is true only if the parents are visible too, so the window has to be on screen
    // before this says anything about a row.
    static bool shown(const QWidget* widget) { return widget->isVisible(); }

    AWSContainerLaunchOptions choice;
    int edits = 0;
};

TEST_F(AWSLaunchOptionsViewTest, RowsFollowTheProxySwitchAndTheCheckbox) {
    makeAWSState();
    AWSLaunchOptionsView* section = openSection();
    EXPECT_FALSE(shown(section->profilePicker()));
    EXPECT_FALSE(shown(section->proxyNote()));
    section->enabledToggle()->click();
    EXPECT_TRUE(choice.enabled);
    // No profiles: an empty picker, the field, and nothing to resolve.
    EXPECT_TRUE(shown(section->profilePicker()));
    EXPECT_EQ(section->profilePicker()->count(), 0);
    EXPECT_TRUE(shown(section->regionField()));
    EXPECT_EQ(section->regionField()->placeholderText(), "Region override");
    EXPECT_FALSE(section->resolveButton()->isEnabled());
    EXPECT_EQ(section->resolveButton()->objectName(), "awsLaunchOptions.resolveButton");

    // Turning the proxy off locks the toggle but leaves it checked, so the choice is not lost; the
    // rows below give way to the note.
    state->setAWSCredentialProxyEnabled(false);
    EXPECT_FALSE(section->enabledToggle()->isEnabled());
    EXPECT_TRUE(section->enabledToggle()->isChecked());
    EXPECT_TRUE(shown(section->proxyNote()));
    EXPECT_FALSE(shown(section->profilePicker()));
    EXPECT_FALSE(shown(section->resolveButton()));
}

TEST_F(AWSLaunchOptionsViewTest, AnEmptyChoiceIsFilledWhenShownAndAChosenOneIsKept) {
    writeAWSFile("config", "[profile dev]\n[profile ops]\n");
    // One row sets the selected profile and the name already in the choice, and gives the name
    // expected once the section has been shown.
    struct FillCase {
        const char* name;
        std::optional<std::string> selected;
        std::string given;
        std::string expected;
    };
    const FillCase cases[] = {
        {"from_the_selection", "ops", "", "ops"},
        {"first_profile_without_a_selection", std::nullopt, "", "dev"},
        {"a_missing_name_is_kept", "ops", "gone", "gone"},
    };
    makeAWSState();
    for (const FillCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Without a selection the refresh on show selects the first profile, which the choice then takes.
        state->setSelectedAWSProfileName(row.selected);
        // The choice is set before the section is built, since the filling happens on show and
        // only for an empty name: "" with ops selected becomes "ops", whereas "gone" stays.
        choice = {.enabled = true, .profileName = row.given, .regionOverride = ""};
        // Replacing the window deletes the old one together with the section from the row before,
        // so only one section works on the choice when the new one is shown.
        window = std::make_unique<QWidget>();
        // A layout built with a widget as parent installs itself there, which is what makes
        // window->layout() usable two lines on.
        new QVBoxLayout(window.get());
        auto* section = new AWSLaunchOptionsView(*state, choice);
        window->layout()->addWidget(section);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_EQ(choice.profileName, row.expected);
        // A name with no matching profile leaves the picker without a current row (index -1)
        // instead of moving it to another profile.
        EXPECT_EQ(section->profilePicker()->currentIndex() >= 0, row.expected != "gone");
    }
}

TEST_F(AWSLaunchOptionsViewTest, AResolvedIdentityShowsUntilTheChoiceChangesAndALateResultIsDropped) {
    writeAWSFile("config", "[profile dev]\nregion = us-west-2\n");
    fakeAWS.reply({"sts", "get-caller-identity", "--profile", "dev"}, devIdentity, 0, "", 300);
    makeAWSState(fakeAWS.path());
    choice.enabled = true;
    AWSLaunchOptionsView* section = openSection();
    ASSERT_EQ(choice.profileName, "dev");
    EXPECT_EQ(section->profilePicker()->currentText(), "dev (profile)");

    // The blanks typed around the region are dropped: the grid shows "eu-west-1" and names the
    // container override as its source, ahead of the us-west-2 in the profile.
    QTest::keyClicks(section->regionField(), "  eu-west-1 ");
    section->resolveButton()->click();
    EXPECT_EQ(section->resolveButton()->text(), "Resolving...");
    EXPECT_FALSE(section->resolveButton()->isEnabled());
    drainScreens();
    EXPECT_EQ(section->resolveButton()->text(), "Resolve Identity");
    ASSERT_TRUE(shown(section->identityGrid()));
    EXPECT_EQ(section->identityGrid()->value(0), "eu-west-1 \u00B7 container override");
    EXPECT_EQ(section->identityGrid()->value(1), "123456789012");
    EXPECT_EQ(section->identityGrid()->value(2), "Unlabeled");
    EXPECT_FALSE(shown(section->highRiskWarning()));

    // Off and on again leaves profile and region as they were, so the resolved identity still fits
    // the choice.
    section->enabledToggle()->click();
    section->enabledToggle()->click();
    EXPECT_TRUE(shown(section->identityGrid())); // a toggle clears nothing

    // Edited while a resolve runs: its result belongs to the old choice.
    section->resolveButton()->click();
    // Selecting everything first makes the one Backspace a single edit that empties the override
    // while the lookup is still running.
    section->regionField()->selectAll();
    QTest::keyClick(section->regionField(), Qt::Key_Backspace);
    EXPECT_EQ(choice.regionOverride, "");
    EXPECT_FALSE(shown(section->identityGrid()));
    // This lets the lookup finish. Its answer was for eu-west-1, so it may set neither the context
    // nor the grid; only the next press, made with the empty override, yields the region of the
    // profile.
    drainScreens();
    EXPECT_FALSE(section->resolvedContext());
    EXPECT_FALSE(shown(section->identityGrid()));
    section->resolveButton()->click();
    drainScreens();
    EXPECT_EQ(section->identityGrid()->value(0), "us-west-2 \u00B7 profile dev");
}

TEST_F(AWSLaunchOptionsViewTest, AFailedResolveAlertsAndKeepsTheEarlierIdentity) {
    // The profile bare has no region, which makes the last lookup fail for a reason other than
    // missing credentials.
    writeAWSFile("config", "[profile dev]\nregion = us-west-2\n[profile bare]\n");
    fakeAWS.reply({"sts", "get-caller-identity", "--profile", "dev"}, devIdentity);
    makeAWSState(fakeAWS.path());
    choice = {.enabled = true, .profileName = "dev", .regionOverride = ""};
    AWSLaunchOptionsView* section = openSection();
    section->resolveButton()->click();
    drainScreens();
    ASSERT_TRUE(section->resolvedContext());
    state->setAWSCLIBinaryPath("/usr/bin/aws"); // the real one fails: no credentials for dev
    section->resolveButton()->click();
    drainScreens();
    EXPECT_EQ(takeAlert().rfind("AWS Identity Failed: ", 0), 0u);
    // The choice did not change between the two lookups, so the failed one leaves the earlier
    // identity in view.
    EXPECT_TRUE(shown(section->identityGrid()));

    // Picking another profile does change the choice. The grid is therefore hidden, and the
    // failure that follows has no earlier identity to keep.
    choose(section->profilePicker(), QStringLiteral("bare"));
    EXPECT_EQ(choice.profileName, "bare");
    section->resolveButton()->click();
    drainScreens();
    EXPECT_EQ(takeAlert(), "AWS Identity Failed: Choose a region before enabling AWS credentials for profile 'bare'.");
    EXPECT_FALSE(shown(section->identityGrid()));
}

TEST_F(AWSLaunchOptionsViewTest, TheHighRiskWarningNeedsALabelThatIsFlaggedSaysProdOrMeetsAnAdminRole) {
    // A row pairs an optional account label with the tail of the role ARN and says whether the
    // warning has to show.
    struct RiskCase {
        const char* name;
        std::optional<AWSAccountLabel> label;
        std::string arn;
        bool warns;
    };
    // An admin role warns only together with a label: Sandbox with role/Admin warns, while
    // role/admin without a label does not. A flagged label warns by itself, and "Production" does
    // so without the flag.
    const RiskCase cases[] = {
        {"production_label", AWSAccountLabel{UUID::random(), "123456789012", "Production", false}, "role/Dev", true},
        {"admin_role_with_label", AWSAccountLabel{UUID::random(), "123456789012", "Sandbox", false}, "role/Admin",
         true},
        {"flagged_label", AWSAccountLabel{UUID::random(), "123456789012", "Team", true}, "role/Dev", true},
        {"plain_label", AWSAccountLabel{UUID::random(), "123456789012", "Sandbox", false}, "role/Dev", false},
        {"no_label_admin_role", std::nullopt, "role/admin", false},
    };
    writeAWSFile("config", "[profile dev]\nregion = us-west-2\n");
    for (const RiskCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row has its own fake command, so the reply with this row's ARN cannot meet one left
        // from an earlier row.
        FakeAWSCommand aws;
        aws.reply({"sts", "get-caller-identity"},
                  R"({"Account":"123456789012","Arn":"arn:aws:iam::123456789012:)" + row.arn + "\"}");
        makeAWSState(aws.path());
        // The label carries the same account number as the reply, 123456789012; that is how the
        // resolved account finds its label for the grid and the warning.
        if (row.label) {
            state->setAWSAccountLabels({*row.label});
        }
        choice = {.enabled = true, .profileName = "dev", .regionOverride = ""};
        window = std::make_unique<QWidget>();
        new QVBoxLayout(window.get());
        AWSLaunchOptionsView* section = openSection();
        section->resolveButton()->click();
        drainScreens();
        ASSERT_TRUE(shown(section->identityGrid()));
        EXPECT_EQ(shown(section->highRiskWarning()), row.warns);
        EXPECT_EQ(section->identityGrid()->value(2),
                  row.label ? QString::fromStdString(row.label->label) : "Unlabeled");
        // The window goes first because its section still refers to the state. Swapping these two
        // lines would leave a live section with a dangling reference.
        window.reset();
        state.reset();
    }
}

} // namespace
} // namespace pallinor::test
